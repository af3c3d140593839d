#ifndef TWO_LARGEST_READER_INT_READER_HPP
#define TWO_LARGEST_READER_INT_READER_HPP

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "reader/kernels/dispatch.hpp"
#include "reader/read_status.hpp"

namespace two_largest_reader {

// Why a read stopped, with what the caller needs to report it; status ok
// when it did not.
struct read_failure {
  read_status status = read_status::ok;
  int error_number = 0;  // read_error: the errno of the failed read
  // not_a_number, out_of_range: the token's first bytes, and whether they
  // are only the start of a longer token.
  char found_bytes[quoted_token_bytes] = {};
  std::uint8_t found_size = 0;
  static_assert(quoted_token_bytes <= UINT8_MAX, "found_size counts them");
  bool found_cut = false;
  // not_a_number, out_of_range: the token began right after a digit, with
  // no white space between ("4o", "1.5"): glued to the value before it.
  bool glued = false;

  std::string_view found() const { return {found_bytes, found_size}; }
};

struct read_result {
  std::int32_t value;  // when failure.status is ok
  read_failure failure;
};

struct read_many_result {
  std::size_t count;     // how many values were read
  read_failure failure;  // ok, or why value [count] could not be read
};

// Reads decimal integers from a file descriptor through a caller's buffer,
// with the meaning of formatted extraction into a 32-bit int: white space
// skipped, one optional sign, base ten, the first non-digit left unread.
// It never reads ahead once a whole token is buffered, so at a terminal each
// value is available as soon as its line has been entered.
struct int_reader {
  int fd;
  char* buffer;
  std::size_t capacity;
  const reader_kernel* kernel;  // its fast path
  std::size_t next_byte = 0;    // the offset of the first byte not yet read
  std::size_t buffered = 0;     // how many bytes of the buffer hold input
  char byte_before = ' ';       // the byte before the buffer's first, once read: white space at the start
  bool at_eof = false;
  int read_errno = 0;
};

// A reader of `fd` through `buffer`, with the best kernel this CPU runs
// unless told another (tests and benchmarks compare them).
int_reader make_int_reader(int fd, char* buffer, std::size_t capacity, const reader_kernel& kernel = best_kernel());

// Reads on through `buffer`, of `capacity` bytes, from here: the bytes
// buffered and not yet taken move to its start, which `capacity` must hold.
void read_through(int_reader& reader, char* buffer, std::size_t capacity);

// Reads the next integer. After a failure the reader is not to be read again.
read_result read_int32(int_reader& reader);

// The bytes buffered right after the last value read, up to white space or
// quoted_token_bytes of them, where they follow its digits with no white
// space between: what a typo glued to that value left unread (".5" after
// the 1 of "1.5"). Empty where white space follows, or nothing is buffered.
// Reads nothing.
std::string_view glued_after(const int_reader& reader);

// Reads `count` integers into `values`, stopping at the first failure.
read_many_result read_int32s(int_reader& reader, std::int32_t* values, std::size_t count);

}  // namespace two_largest_reader

#endif
