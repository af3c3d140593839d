#include "reader/int_scan.hpp"

#include "reader/token_rules.hpp"

namespace two_largest_reader {

namespace {

// Past this every magnitude is out of range for either sign, so scanning can
// stop growing it and still tell in-range from out-of-range.
constexpr std::uint32_t magnitude_limit = (std::uint32_t{1} << 31) + 1;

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

read_status finish_int32(const int_scan& scan, std::int32_t& value) {
  if (!scan.has_digits) {
    return read_status::not_a_number;
  }
  if (!fits_int32(scan.magnitude, scan.negative)) {
    return read_status::out_of_range;
  }
  value = to_int32(scan.magnitude, scan.negative);
  return read_status::ok;
}

}  // namespace two_largest_reader
