#include "int_reader.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>

#include "byte_blocks.hpp"
#include "platform.hpp"

namespace {

// Past this every magnitude is out of range for either sign, so scanning can
// stop growing it and still tell in-range from out-of-range.
constexpr std::uint32_t magnitude_limit = (std::uint32_t{1} << 31) + 1;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Tokens are found from the classes of two blocks, the one they start in and
// the next, where they may end.
constexpr std::ptrdiff_t window_bytes = std::ptrdiff_t{2} * block_bytes;

// The reads of common_magnitude reach this far before a token's end.
constexpr std::ptrdiff_t common_token_reach = 10;

// Past the magnitude of every 32-bit value: says a token is not common.
constexpr std::uint64_t not_common = std::uint64_t{1} << 32;

// The magnitude of the `digit_count` digits that end at `token_end`, when
// they are one to ten; otherwise not_common. Reads the common_token_reach
// bytes before token_end. The digit count varies from token to token, so it
// is not branched on.
std::uint64_t common_magnitude(const char* token_end, int digit_count) {
  // For each digit count, which bytes of the last eight and of the two
  // before them are digits: the digits lie right-aligned, the other bytes
  // are cleared to zero digits.
  static constexpr std::uint64_t low_masks[] = {
      0,
      0xff00000000000000U,
      0xffff000000000000U,
      0xffffff0000000000U,
      0xffffffff00000000U,
      0xffffffffff000000U,
      0xffffffffffff0000U,
      0xffffffffffffff00U,
      0xffffffffffffffffU,
      0xffffffffffffffffU,
      0xffffffffffffffffU,
  };
  static constexpr std::uint32_t high_masks[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff00U, 0xffffU};
  if (digit_count < 1 || digit_count > 10) {
    return not_common;
  }
  const auto index = static_cast<std::size_t>(digit_count);
  const std::uint64_t low_values = (load_eight(token_end - 8) ^ repeat_byte('0')) & low_masks[index];
  const auto high_bytes = static_cast<std::uint32_t>(load_eight(token_end - 10) & 0xffffU);
  const std::uint32_t high_values = (high_bytes ^ 0x3030U) & high_masks[index];
  const std::uint64_t high_value = (high_values & 0xffU) * 10 + (high_values >> 8);
  return high_value * 100000000U + eight_digits_value(low_values);
}

// The bits below the lowest set bit of `bits`; all of them when none is set.
std::uint64_t below_lowest(std::uint64_t bits) { return (bits - 1) & ~bits; }

// The lowest set bit of `bits` and every bit above it.
std::uint64_t from_lowest(std::uint64_t bits) { return 0 - (bits & (0 - bits)); }

}  // namespace

const char* skip_space(const char* first, const char* last) {
  while (first != last && is_space(*first)) {
    ++first;
  }
  return first;
}

const char* scan_int32(int_scan& scan, const char* first, const char* last) {
  for (; first != last; ++first) {
    const char c = *first;
    if (!scan.started) {
      scan.started = true;
      if (c == '+' || c == '-') {
        scan.negative = c == '-';
        scan.text[scan.text_size++] = c;
        continue;
      }
    }
    if (!is_digit(c)) {
      scan.finished = true;
      return first;
    }
    scan.has_digits = true;
    const std::uint64_t grown = std::uint64_t{scan.magnitude} * 10 + static_cast<std::uint64_t>(c - '0');
    scan.magnitude = grown < magnitude_limit ? static_cast<std::uint32_t>(grown) : magnitude_limit;
    if (scan.text_size < int_scan::text_capacity) {
      scan.text[scan.text_size++] = c;
    } else {
      scan.text_cut = true;
    }
  }
  return first;
}

read_result finish_int32(const int_scan& scan) {
  if (!scan.has_digits) {
    return {read_status::not_a_number, 0};
  }
  const std::uint32_t max_magnitude = scan.negative ? std::uint32_t{1} << 31 : (std::uint32_t{1} << 31) - 1;
  if (scan.magnitude > max_magnitude) {
    return {read_status::out_of_range, 0};
  }
  // Two's complement conversion: exact for 2^31 negated as well.
  const std::uint32_t bits = scan.negative ? 0U - scan.magnitude : scan.magnitude;
  return {read_status::ok, static_cast<std::int32_t>(bits)};
}

int_reader make_int_reader(int fd, char* buffer, std::size_t capacity) {
  return int_reader{.fd = fd, .buffer = buffer, .capacity = capacity};
}

namespace {

// Makes the next bytes of input available once everything buffered has been
// taken. Returns false at end of input or on a read error.
bool refill(int_reader& reader) {
  if (reader.at_eof || reader.read_errno != 0) {
    return false;
  }
  const std::ptrdiff_t count = read_input(reader.fd, reader.buffer, reader.capacity);
  if (count < 0) {
    reader.read_errno = errno != 0 ? errno : EIO;
    return false;
  }
  if (count == 0) {
    reader.at_eof = true;
    return false;
  }
  reader.begin = 0;
  reader.end = static_cast<std::size_t>(count);
  return true;
}

// Records what a failed token looked like: the bytes already scanned and the
// rest of its run of non-blank bytes, up to a few dozen bytes.
void record_found(int_reader& reader, const int_scan& scan) {
  reader.found.assign(scan.text, scan.text_size);
  reader.found_truncated = scan.text_cut;
  while (!reader.found_truncated) {
    while (reader.begin < reader.end) {
      const char c = reader.buffer[reader.begin];
      if (is_space(c)) {
        return;
      }
      if (reader.found.size() == int_scan::text_capacity) {
        reader.found_truncated = true;
        return;
      }
      reader.found.push_back(c);
      ++reader.begin;
    }
    if (!refill(reader)) {
      return;
    }
  }
}

// Reads one token whatever its length or place: across refills, to the end of
// input, and with a record of what was found when it fails.
read_result read_int32_general(int_reader& reader) {
  for (;;) {
    const char* data = reader.buffer;
    reader.begin = static_cast<std::size_t>(skip_space(data + reader.begin, data + reader.end) - data);
    if (reader.begin < reader.end) {
      break;
    }
    if (!refill(reader)) {
      return {reader.read_errno != 0 ? read_status::read_error : read_status::end_of_input, 0};
    }
  }
  int_scan scan{};
  for (;;) {
    const char* data = reader.buffer;
    reader.begin = static_cast<std::size_t>(scan_int32(scan, data + reader.begin, data + reader.end) - data);
    if (scan.finished) {
      break;
    }
    if (!refill(reader)) {
      if (reader.read_errno != 0) {
        return {read_status::read_error, 0};
      }
      break;
    }
  }
  const read_result result = finish_int32(scan);
  if (result.status != read_status::ok) {
    record_found(reader, scan);
  }
  return result;
}

// Reads values[k ..] from the common tokens that lie whole inside the
// buffer, and returns the new k. Leaves reader.begin at the first byte not
// taken: white space, or a token for the general scan.
//
// A block's tokens are found from bit masks of its white space and of its
// other non-digits, and taken in order: a token starts at a non-blank after
// a blank and ends at the next blank, in its block or in the next one.
std::size_t read_buffered(int_reader& reader, std::int32_t* values, std::size_t k, std::size_t count) {
  const char* const end = reader.buffer + reader.end;
  const char* block = reader.buffer + reader.begin;
  // Where the last token taken ended; may lie past the block being looked at.
  const char* taken = block;
  if (end - block < window_bytes || block - reader.buffer < common_token_reach) {
    return k;
  }
  // 1 where the byte before the block counts as white space; at the first
  // block it does, since what came before it has been taken.
  std::uint64_t blank_before = 1;
  block_classes current = classify_block(block);
  while (end - block >= window_bytes) {
    const block_classes next = classify_block(block + block_bytes);
    const std::uint64_t after_blank = (current.spaces << 1) | blank_before;
    std::uint64_t starts = ~current.spaces & after_blank;
    // Ends before the first start belong to a token taken with the block
    // before.
    std::uint64_t ends = current.spaces & ~after_blank & from_lowest(starts);
    const std::uint64_t next_ends = next.spaces & ~((next.spaces << 1) | (current.spaces >> 63));
    // Uncommon tokens ("12abc", "+-5", "3-4"), here or where the last token
    // runs on into the next block, are the general scan's, which splits
    // them as extraction does.
    const std::uint64_t odd_here = (current.others | (current.signs & ~starts)) & from_lowest(starts);
    const std::uint64_t odd_next = (next.others | next.signs) & below_lowest(next_ends);
    if ((odd_here | odd_next) != 0) {
      break;
    }
    const int next_first_end = block_bytes + std::countr_zero(next_ends);
    while (starts != 0) {
      const int s = std::countr_zero(starts);
      starts &= starts - 1;
      const int e = ends != 0 ? std::countr_zero(ends) : next_first_end;
      ends &= ends - 1;
      const auto has_sign = static_cast<int>((current.signs >> s) & 1);
      const auto negative = static_cast<std::uint32_t>((current.minus >> s) & 1);
      const std::uint64_t magnitude = common_magnitude(block + e, e - s - has_sign);
      if (magnitude > (std::uint64_t{1} << 31) - 1 + negative) {
        reader.begin = static_cast<std::size_t>(s + (block - reader.buffer));
        return k;
      }
      // Two's complement negation without a branch: flip the bits, add one.
      values[k++] = static_cast<std::int32_t>((static_cast<std::uint32_t>(magnitude) ^ (0U - negative)) + negative);
      taken = block + e;
      if (k == count) {
        reader.begin = static_cast<std::size_t>(taken - reader.buffer);
        return k;
      }
    }
    blank_before = current.spaces >> 63;
    current = next;
    block += block_bytes;
  }
  // The rest is left to the general scan: the last bytes of the buffer, or a
  // block with an uncommon token.
  reader.begin = static_cast<std::size_t>(std::max(block, taken) - reader.buffer);
  return k;
}

}  // namespace

read_many_result read_int32s(int_reader& reader, std::int32_t* values, std::size_t count) {
  std::size_t k = 0;
  while (k < count) {
    k = read_buffered(reader, values, k, count);
    if (k == count) {
      break;
    }
    const read_result result = read_int32_general(reader);
    if (result.status != read_status::ok) {
      return {k, result.status};
    }
    values[k++] = result.value;
  }
  return {count, read_status::ok};
}

read_result read_int32(int_reader& reader) {
  std::int32_t value = 0;
  const read_many_result result = read_int32s(reader, &value, 1);
  return {result.status, value};
}
