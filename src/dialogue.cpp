#include "dialogue.hpp"

#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "platform/io.hpp"
#include "two_largest.hpp"

namespace {

// The streams of one run, and whether it has failed: a run reports at most
// one failure, the first.
struct dialogue {
  int out;
  int err;
  bool failed;
};

// Writes "two_largest: `message`" as one line on the error stream, unless an
// earlier failure has been reported. Returns false, so that a step can end
// with `return fail(...)`.
bool fail(dialogue& run, const std::string& message) {
  if (!run.failed) {
    run.failed = true;
    write_output(run.err, "two_largest: " + message + "\n");
  }
  return false;
}

// Writes `text` and ends the line, in one write, so that the line is out
// as soon as it ends; false, with the write error reported, if the output
// could not take it.
bool write_line(dialogue& run, const std::string& text) {
  if (!write_output(run.out, text + "\n")) {
    return fail(run, "write error: " + describe_error(errno != 0 ? errno : EIO));
  }
  return true;
}

bool write_report_line(dialogue& run, const char* label, std::int32_t value, std::int32_t index) {
  return write_line(run, label + std::to_string(value) + " and the index is " + std::to_string(index));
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

// Reports the failed read of `what` ("length", "item 3").
bool fail_read(dialogue& run, const std::string& what, const read_failure& failure) {
  switch (failure.status) {
    case read_status::not_a_number:
      return fail(run,
                  what + ": expected a decimal integer, found " + quote_for_terminal(failure.found, failure.found_cut));
    case read_status::out_of_range:
      return fail(run, what + ": expected an integer from " + std::to_string(INT32_MIN) + " to " +
                           std::to_string(INT32_MAX) + ", found " +
                           quote_for_terminal(failure.found, failure.found_cut));
    case read_status::read_error:
      return fail(run, "read error: " + describe_error(failure.error_number));
    case read_status::end_of_input:
    case read_status::ok:  // not a failure; never passed
      break;
  }
  return fail(run, what + ": expected a decimal integer, found end of input");
}

using item_array = std::unique_ptr<std::int32_t[], filled_release>;

// Room for `length` items, to be filled in order; null when there is none,
// including when the bytes could not even be addressed (a 32-bit build).
item_array allocate_items(std::int32_t length) {
  const auto count = static_cast<std::size_t>(length);
  // No more bytes than ptrdiff_t can count, so that pointers into the items
  // can be subtracted.
  if (count > static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(std::int32_t)) {
    return item_array(nullptr, filled_release{0});
  }
  // Not zero-filled: a huge mistyped length costs address space only until
  // the items actually arrive.
  const std::size_t size = count * sizeof(std::int32_t);
  return item_array(static_cast<std::int32_t*>(allocate_to_fill(size)), filled_release{size});
}

// The exchange, step by step; true once the report has been written.
bool converse(int_reader& input, dialogue& run) {
  if (!write_line(run, "enter lenght of your array")) {
    return false;
  }
  const read_result length_read = read_int32(input);
  if (length_read.failure.status != read_status::ok) {
    return fail_read(run, "length", length_read.failure);
  }
  const std::int32_t length = length_read.value;
  if (length < 2) {
    return fail(run, "length: expected at least 2, found " + std::to_string(length));
  }
  const item_array items = allocate_items(length);
  if (!items) {
    return fail(run, "length: cannot allocate memory for " + std::to_string(length) + " items");
  }
  if (!write_line(run, "enter items of your array")) {
    return false;
  }
  const read_many_result items_read = read_int32s(input, items.get(), static_cast<std::size_t>(length));
  if (items_read.failure.status != read_status::ok) {
    return fail_read(run, "item " + std::to_string(items_read.count), items_read.failure);
  }
  if (!write_line(run, "")) {
    return false;
  }
  const two_largest result = find_two_largest(items.get(), length);
  return write_report_line(run, "first max= ", result.first_max, result.first_index) &&
         write_report_line(run, "and second max= ", result.second_max, result.second_index);
}

}  // namespace

int run_dialogue(int_reader& input, int out, int err) {
  dialogue run{out, err, false};
  return converse(input, run) ? 0 : 1;
}
