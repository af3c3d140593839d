#include "dialogue.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>

#include "platform/io.hpp"
#include "two_largest.hpp"

using two_largest_reader::int_reader;
using two_largest_reader::quoted_token_bytes;
using two_largest_reader::read_failure;
using two_largest_reader::read_many_result;
using two_largest_reader::read_result;
using two_largest_reader::read_status;

namespace {

// The fewest items that have a second largest.
constexpr std::int32_t smallest_length = 2;

// The streams of one run, the size of a read of its items, and whether it
// has failed: a run reports at most one failure, the first.
struct dialogue {
  std::size_t items_read_bytes;
  int out;
  int err;
  bool failed;
};

// A line of text built in place, with no allocation: every line the
// dialogue writes is far shorter than its room, and what would pass the
// room is cut (operator<<).
struct line {
  char bytes[512];
  std::size_t size;

  std::string_view text() const { return {bytes, size}; }
};

// A quoted token, every byte escaped (\xNN), its quotes and its cut
// ("..."), takes under half a line, which leaves the rest of a message
// room; and a write past the room is cut, never made.
static_assert(4 * quoted_token_bytes + 5 < sizeof line{}.bytes / 2);

line& operator<<(line& to, std::string_view text) {
  to.size += text.copy(to.bytes + to.size, sizeof to.bytes - to.size);
  return to;
}

line& operator<<(line& to, char c) { return to << std::string_view(&c, 1); }

// In plain decimal, a '-' before negative values.
line& operator<<(line& to, std::int64_t value) {
  if (value < 0) {
    to << '-';
  }
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  // The digits from the last.
  char digits[std::numeric_limits<std::uint64_t>::digits10 + 1];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count != 0) {
    to << digits[--count];
  }
  return to;
}

// Writes "two_largest: `message`" as one line on the error stream, unless an
// earlier failure has been reported. Returns false, so that a step can end
// with `return fail(...)`.
bool fail(dialogue& run, const line& message) {
  if (!run.failed) {
    run.failed = true;
    line whole{};
    whole << "two_largest: " << message.text() << '\n';
    write_output(run.err, whole.text());
  }
  return false;
}

// Writes `text` and ends the line, in one write, so that the line is out
// as soon as it ends; false, with the write error reported, if the output
// could not take it.
bool write_line(dialogue& run, const line& text) {
  line whole{};
  whole << text.text() << '\n';
  if (!write_output(run.out, whole.text())) {
    line message{};
    message << "write error: " << describe_error(errno != 0 ? errno : EIO);
    return fail(run, message);
  }
  return true;
}

bool write_line(dialogue& run, std::string_view text) {
  line whole{};
  whole << text;
  return write_line(run, whole);
}

bool write_report_line(dialogue& run, std::string_view label, std::int32_t value, std::int32_t index) {
  line text{};
  text << label << std::int64_t{value} << " and the index is " << std::int64_t{index};
  return write_line(run, text);
}

// `bytes` in double quotes, safe to show on a terminal: quotes, backslashes
// and bytes outside printable ASCII are escaped; "..." marks a cut.
line& quote_for_terminal(line& to, std::string_view bytes, bool truncated) {
  static constexpr char hex_digits[] = "0123456789abcdef";
  to << '"';
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      to << '\\' << c;
    } else if (byte >= 0x20 && byte < 0x7f) {
      to << c;
    } else {
      to << "\\x" << hex_digits[byte >> 4] << hex_digits[byte & 0xf];
    }
  }
  if (truncated) {
    to << "...";
  }
  return to << '"';
}

// What a read that failed was of: the length, or the item at `index` of
// `count`, the value taken just before it being `before`.
struct read_subject {
  bool is_length;
  std::size_t index;
  std::size_t count;
  std::int64_t before;
};

// What a read was of, as a person counts it, an item's index as the report
// gives it: "length", "item 3 (counted from 0)".
line& operator<<(line& to, const read_subject& subject) {
  if (subject.is_length) {
    return to << "length";
  }
  return to << "item " << static_cast<std::int64_t>(subject.index) << " (counted from 0)";
}

// Where a token was glued to the value before it ("4o", "1.5"), that
// value: what was taken of the bytes a person sees as one.
line& glued_to(line& to, const read_subject& subject, const read_failure& failure) {
  if (!failure.glued || subject.is_length) {
    return to;
  }
  to << ", just after the " << subject.before << " taken as ";
  if (subject.index == 0) {
    return to << "the length";
  }
  return to << "item " << static_cast<std::int64_t>(subject.index - 1);
}

// Reports the failed read of `subject`.
bool fail_read(dialogue& run, const read_subject& subject, const read_failure& failure) {
  line message{};
  if (failure.status == read_status::read_error) {
    message << "read error: " << describe_error(failure.error_number);
    return fail(run, message);
  }
  message << subject << ": ";
  switch (failure.status) {
    case read_status::not_a_number:
      message << "expected a decimal integer, found ";
      return fail(run, glued_to(quote_for_terminal(message, failure.found(), failure.found_cut), subject, failure));
    case read_status::out_of_range:
      if (subject.is_length) {
        message << "expected a length from " << std::int64_t{smallest_length} << " to " << std::int64_t{INT32_MAX};
      } else {
        message << "expected an integer from " << std::int64_t{INT32_MIN} << " to " << std::int64_t{INT32_MAX};
      }
      message << ", found ";
      return fail(run, glued_to(quote_for_terminal(message, failure.found(), failure.found_cut), subject, failure));
    case read_status::end_of_input:
    case read_status::read_error:  // reported above
    case read_status::ok:          // not a failure; never passed
      break;
  }
  message << "expected a decimal integer, found end of input";
  if (!subject.is_length) {
    message << " after " << static_cast<std::int64_t>(subject.index) << " of "
            << static_cast<std::int64_t>(subject.count) << " items";
  }
  return fail(run, message);
}

using item_array = std::unique_ptr<std::int32_t[], filled_release>;

// Room for `length` items, to be filled in order, and past them
// `read_bytes` through which the reader reads them: one allocation, so
// that where the items take large pages, the reads do too, and a run of
// many items takes a page fault every few megabytes. Null when there is
// none, including when the bytes could not even be addressed (a 32-bit
// build).
item_array allocate_items(std::int32_t length, std::size_t read_bytes) {
  const auto count = static_cast<std::size_t>(length);
  // No more bytes than ptrdiff_t can count, so that pointers into them can
  // be subtracted.
  constexpr auto most_bytes = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());
  if (count > (most_bytes - read_bytes) / sizeof(std::int32_t)) {
    return item_array(nullptr, filled_release{0});
  }
  // Not zero-filled: a huge mistyped length costs address space only until
  // the items actually arrive.
  const std::size_t size = count * sizeof(std::int32_t) + read_bytes;
  return item_array(static_cast<std::int32_t*>(allocate_to_fill(size)), filled_release{size});
}

// The exchange, step by step; true once the report has been written.
bool converse(int_reader& input, dialogue& run) {
  if (!write_line(run, "enter lenght of your array")) {
    return false;
  }
  const read_result length_read = two_largest_reader::read_int32(input);
  if (length_read.failure.status != read_status::ok) {
    return fail_read(run, {.is_length = true, .index = 0, .count = 0, .before = 0}, length_read.failure);
  }
  const std::int32_t length = length_read.value;
  if (length < smallest_length) {
    line message{};
    message << "length: expected at least " << std::int64_t{smallest_length} << ", found " << std::int64_t{length};
    // A typo glued to it ("1.5"): what a person sees as the length.
    if (const std::string_view glued = two_largest_reader::glued_after(input); !glued.empty()) {
      quote_for_terminal(message << ", just before ", glued, false) << " glued to it";
    }
    return fail(run, message);
  }
  const item_array items = allocate_items(length, run.items_read_bytes);
  if (!items) {
    line message{};
    message << "length: cannot allocate memory for " << std::int64_t{length} << " items";
    return fail(run, message);
  }
  two_largest_reader::read_through(input, reinterpret_cast<char*>(items.get() + length), run.items_read_bytes);
  if (!write_line(run, "enter items of your array")) {
    return false;
  }
  const read_many_result items_read =
      two_largest_reader::read_int32s(input, items.get(), static_cast<std::size_t>(length));
  if (items_read.failure.status != read_status::ok) {
    const std::size_t index = items_read.count;
    const std::int64_t before = index == 0 ? length : items[index - 1];
    return fail_read(run,
                     {.is_length = false, .index = index, .count = static_cast<std::size_t>(length), .before = before},
                     items_read.failure);
  }
  if (!write_line(run, "")) {
    return false;
  }
  const two_largest result = find_two_largest(items.get(), length);
  return write_report_line(run, "first max= ", result.first_max, result.first_index) &&
         write_report_line(run, "and second max= ", result.second_max, result.second_index);
}

}  // namespace

int run_dialogue(int_reader& input, std::size_t items_read_bytes, int out, int err) {
  dialogue run{items_read_bytes, out, err, false};
  return converse(input, run) ? 0 : 1;
}
