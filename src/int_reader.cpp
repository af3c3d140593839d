#include "int_reader.hpp"

#include <cerrno>

#include "platform.hpp"

namespace {

// Past this every magnitude is out of range for either sign, so scanning can
// stop growing it and still tell in-range from out-of-range.
constexpr std::uint32_t magnitude_limit = (std::uint32_t{1} << 31) + 1;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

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
  return int_reader{fd, buffer, capacity, 0, 0, false, 0, {}, false};
}

read_result read_int32(int_reader& reader) {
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
