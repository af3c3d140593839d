// The integer reader: a kernel's fast path over what is buffered, the
// byte-at-a-time scan for whatever it leaves, and the refills between.

#include "reader/int_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/io.hpp"
#include "reader/int_scan.hpp"
#include "reader/token_rules.hpp"

namespace two_largest_reader {

namespace {

// The byte before the next one not yet read, white space before the first.
char byte_before_next(const int_reader& reader) {
  return reader.next_byte > 0 ? reader.buffer[reader.next_byte - 1] : reader.byte_before;
}

// Makes the next bytes of input available once everything buffered has been
// taken. Returns false at end of input or on a read error.
bool refill(int_reader& reader) {
  if (reader.at_eof || reader.read_errno != 0) {
    return false;
  }
  const char last_taken = byte_before_next(reader);
  const std::ptrdiff_t count = read_input(reader.fd, reader.buffer, reader.capacity);
  if (count < 0) {
    reader.read_errno = errno != 0 ? errno : EIO;
    return false;
  }
  if (count == 0) {
    reader.at_eof = true;
    return false;
  }
  reader.byte_before = last_taken;
  reader.next_byte = 0;
  reader.buffered = static_cast<std::size_t>(count);
  return true;
}

read_failure read_error_of(const int_reader& reader) {
  return {.status = read_status::read_error, .error_number = reader.read_errno};
}

// What a failed token looked like: the bytes already scanned and the rest of
// its run of non-blank bytes, up to a few dozen bytes.
read_failure failure_found(int_reader& reader, const int_scan& scan, read_status status) {
  read_failure failure{.status = status, .found_cut = scan.text_cut};
  std::copy_n(scan.text, scan.text_size, failure.found_bytes);
  failure.found_size = scan.text_size;
  while (!failure.found_cut) {
    while (reader.next_byte < reader.buffered) {
      const char c = reader.buffer[reader.next_byte];
      if (is_space(c)) {
        return failure;
      }
      if (failure.found_size == quoted_token_bytes) {
        failure.found_cut = true;
        return failure;
      }
      failure.found_bytes[failure.found_size++] = c;
      ++reader.next_byte;
    }
    if (!refill(reader)) {
      return failure;
    }
  }
  return failure;
}

// Reads one token whatever its length or place: across refills, to the end of
// input, and with what was found when it fails.
read_result read_one_token(int_reader& reader) {
  bool space_before = false;
  for (;;) {
    const char* data = reader.buffer;
    const std::size_t from = reader.next_byte;
    reader.next_byte = static_cast<std::size_t>(skip_space(data + reader.next_byte, data + reader.buffered) - data);
    space_before = space_before || reader.next_byte != from;
    if (reader.next_byte < reader.buffered) {
      break;
    }
    if (!refill(reader)) {
      if (reader.read_errno != 0) {
        return {0, read_error_of(reader)};
      }
      return {0, {.status = read_status::end_of_input}};
    }
  }
  const bool glued = !space_before && is_digit(byte_before_next(reader));
  int_scan scan{};
  for (;;) {
    const char* data = reader.buffer;
    reader.next_byte =
        static_cast<std::size_t>(scan_int32(scan, data + reader.next_byte, data + reader.buffered) - data);
    if (scan.finished) {
      break;
    }
    if (!refill(reader)) {
      if (reader.read_errno != 0) {
        return {0, read_error_of(reader)};
      }
      break;
    }
  }
  std::int32_t value = 0;
  const read_status status = finish_int32(scan, value);
  if (status != read_status::ok) {
    read_failure failure = failure_found(reader, scan, status);
    failure.glued = glued;
    return {0, failure};
  }
  return {value, {}};
}

}  // namespace

int_reader make_int_reader(int fd, char* buffer, std::size_t capacity, const reader_kernel& kernel) {
  return int_reader{.fd = fd, .buffer = buffer, .capacity = capacity, .kernel = &kernel};
}

void read_through(int_reader& reader, char* buffer, std::size_t capacity) {
  reader.byte_before = byte_before_next(reader);
  const std::size_t unread = reader.buffered - reader.next_byte;
  std::memmove(buffer, reader.buffer + reader.next_byte, unread);
  reader.buffer = buffer;
  reader.capacity = capacity;
  reader.next_byte = 0;
  reader.buffered = unread;
}

read_many_result read_int32s(int_reader& reader, std::int32_t* values, std::size_t count) {
  std::size_t values_read = 0;
  while (values_read < count) {
    const read_progress progress = reader.kernel->read_whole_tokens({reader.buffer, reader.buffered}, {values, count},
                                                                    {reader.next_byte, values_read});
    reader.next_byte = progress.next_byte;
    values_read = progress.values_read;
    if (values_read == count) {
      break;
    }
    const read_result one = read_one_token(reader);
    if (one.failure.status != read_status::ok) {
      return {values_read, one.failure};
    }
    values[values_read++] = one.value;
  }
  return {count, {}};
}

std::string_view glued_after(const int_reader& reader) {
  const char* const first = reader.buffer + reader.next_byte;
  const char* const last = reader.buffer + std::min(reader.buffered, reader.next_byte + quoted_token_bytes);
  const char* const glued_end = std::find_if(first, last, is_space);
  return {first, static_cast<std::size_t>(glued_end - first)};
}

read_result read_int32(int_reader& reader) {
  std::int32_t value = 0;
  const read_many_result result = read_int32s(reader, &value, 1);
  return {value, result.failure};
}

}  // namespace two_largest_reader
