#ifndef TWO_LARGEST_INT_READER_HPP
#define TWO_LARGEST_INT_READER_HPP

#include <cstddef>
#include <cstdint>
#include <string>

enum class read_status : std::uint8_t {
  ok,
  not_a_number,  // no digit where the token should start
  out_of_range,  // the digits lie outside the 32-bit signed range
  end_of_input,  // the input ended before the token started
  read_error,    // the input could not be read; int_reader::read_errno says why
};

struct read_result {
  read_status status;
  std::int32_t value;  // set only when status is ok
};

// The state of one extraction, carried from buffer to buffer while a token
// straddles refills. Starts value-initialised.
struct int_scan {
  static constexpr std::size_t text_capacity = 32;

  bool started;  // the optional sign has been looked at
  bool negative;
  bool has_digits;
  bool finished;            // a byte that cannot continue the token has been met
  bool text_cut;            // the token had more bytes than text holds
  std::uint32_t magnitude;  // saturates just above 2^31
  std::uint8_t text_size;
  char text[text_capacity];  // the token's first bytes, to quote on failure
};

// Returns the first byte of [first, last) that is not white space in the
// "C" locale (blank, \t, \n, \v, \f, \r), or last.
const char* skip_space(const char* first, const char* last);

// Takes the bytes of one token from [first, last) into `scan` and returns the
// first byte not taken. Sets scan.finished when that byte ends the token;
// otherwise every byte was taken and the token may go on in the next buffer.
const char* scan_int32(int_scan& scan, const char* first, const char* last);

// The value of a scanned token, or why it is not a 32-bit integer.
read_result finish_int32(const int_scan& scan);

// Reads decimal integers from a file descriptor through a caller's buffer,
// with the meaning of formatted extraction into a 32-bit int: white space
// skipped, one optional sign, base ten, the first non-digit left unread.
// It never reads ahead once a whole token is buffered, so at a terminal each
// value is available as soon as its line has been entered.
struct int_reader {
  int fd;
  char* buffer;
  std::size_t capacity;
  std::size_t begin = 0;  // first unread byte
  std::size_t end = 0;    // one past the last buffered byte
  bool at_eof = false;
  int read_errno = 0;
  // After a failure: the start of the offending run of non-blank bytes.
  std::string found = {};
  bool found_truncated = false;
};

int_reader make_int_reader(int fd, char* buffer, std::size_t capacity);

// Reads the next integer. After a failure the reader is not to be read again.
read_result read_int32(int_reader& reader);

struct read_many_result {
  std::size_t count;   // how many values were read
  read_status status;  // ok, or why the next one could not be read
};

// Reads `count` integers into `values`, stopping at the first failure.
read_many_result read_int32s(int_reader& reader, std::int32_t* values, std::size_t count);

#endif
