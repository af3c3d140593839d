#include "dialogue.hpp"

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "platform.hpp"
#include "two_largest.hpp"

namespace {

// Standard output as the dialogue uses it: text, then the line ended with a
// flush; the first failure is kept for one check at the end.
struct console_out {
  std::FILE* stream;
  int write_errno;
};

void end_line(console_out& out) {
  if (std::fputc('\n', out.stream) == EOF || std::fflush(out.stream) != 0) {
    if (out.write_errno == 0) {
      out.write_errno = errno != 0 ? errno : EIO;
    }
  }
}

void write_line(console_out& out, const char* text) {
  std::fputs(text, out.stream);
  end_line(out);
}

void write_report_line(console_out& out, const char* label, std::int32_t value, std::int32_t index) {
  std::fprintf(out.stream, "%s%" PRId32 " and the index is %" PRId32, label, value, index);
  end_line(out);
}

// `bytes` in double quotes, safe to show on a terminal: quotes, backslashes
// and bytes outside printable ASCII are escaped; "..." marks a cut.
std::string quote_for_terminal(std::string_view bytes, bool truncated) {
  static constexpr char hex_digits[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte >= 0x20 && byte < 0x7f) {
      quoted += c;
    } else {
      quoted += "\\x";
      quoted += hex_digits[byte >> 4];
      quoted += hex_digits[byte & 0xf];
    }
  }
  if (truncated) {
    quoted += "...";
  }
  quoted += '"';
  return quoted;
}

// Reports a failed read of `what` ("length", "item 3") on `err`; returns 1.
int report_read_failure(std::FILE* err, const std::string& what, const int_reader& input, read_status status) {
  switch (status) {
    case read_status::ok:
      break;
    case read_status::not_a_number:
      std::fprintf(err, "two_largest: %s: expected a decimal integer, found %s\n", what.c_str(),
                   quote_for_terminal(input.found, input.found_truncated).c_str());
      break;
    case read_status::out_of_range:
      std::fprintf(err, "two_largest: %s: expected an integer from %" PRId32 " to %" PRId32 ", found %s\n",
                   what.c_str(), INT32_MIN, INT32_MAX, quote_for_terminal(input.found, input.found_truncated).c_str());
      break;
    case read_status::end_of_input:
      std::fprintf(err, "two_largest: %s: expected a decimal integer, found end of input\n", what.c_str());
      break;
    case read_status::read_error:
      std::fprintf(err, "two_largest: read error: %s\n", std::strerror(input.read_errno));
      break;
  }
  return 1;
}

int converse(int_reader& input, console_out& out, std::FILE* err) {
  write_line(out, "enter lenght of your array");
  const read_result length_read = read_int32(input);
  if (length_read.status != read_status::ok) {
    return report_read_failure(err, "length", input, length_read.status);
  }
  const std::int32_t length = length_read.value;
  if (length < 2) {
    std::fprintf(err, "two_largest: length: expected at least 2, found %" PRId32 "\n", length);
    return 1;
  }
  // Default-initialised, not zero-filled: a huge mistyped length costs
  // address space only until the items actually arrive.
  const std::unique_ptr<std::int32_t[]> items(new (std::nothrow) std::int32_t[static_cast<std::size_t>(length)]);
  if (!items) {
    std::fprintf(err, "two_largest: length: cannot allocate memory for %" PRId32 " items\n", length);
    return 1;
  }
  advise_filled_in_full(items.get(), static_cast<std::size_t>(length) * sizeof(std::int32_t));
  write_line(out, "enter items of your array");
  const read_many_result items_read = read_int32s(input, items.get(), static_cast<std::size_t>(length));
  if (items_read.status != read_status::ok) {
    return report_read_failure(err, "item " + std::to_string(items_read.count), input, items_read.status);
  }
  end_line(out);
  const two_largest result = find_two_largest(items.get(), length);
  write_report_line(out, "first max= ", result.first_max, result.first_index);
  write_report_line(out, "and second max= ", result.second_max, result.second_index);
  return 0;
}

}  // namespace

int run_dialogue(int_reader& input, std::FILE* out, std::FILE* err) {
  console_out console{out, 0};
  const int status = converse(input, console, err);
  if (console.write_errno != 0) {
    std::fprintf(err, "two_largest: write error: %s\n", std::strerror(console.write_errno));
    return 1;
  }
  return status;
}
