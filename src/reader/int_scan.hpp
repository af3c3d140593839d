#ifndef TWO_LARGEST_READER_INT_SCAN_HPP
#define TWO_LARGEST_READER_INT_SCAN_HPP

// The integer reader's byte-at-a-time scan, which takes any token in any
// place: across refills, to the end of input.

#include <cstddef>
#include <cstdint>

#include "reader/read_status.hpp"

namespace two_largest_reader {

// The state of one extraction, carried from buffer to buffer while a token
// straddles refills. Starts value-initialised.
struct int_scan {
  static constexpr std::size_t text_capacity = quoted_token_bytes;

  bool started;  // the optional sign has been looked at
  bool negative;
  bool has_digits;
  bool finished;            // a byte that cannot continue the token has been met
  bool text_cut;            // the token had more bytes than text holds
  std::uint32_t magnitude;  // saturates just above 2^31
  std::uint8_t text_size;
  char text[text_capacity];  // the token's first bytes, to quote on failure
};

// Returns the first byte of [first, last) that is not white space, or last.
const char* skip_space(const char* first, const char* last);

// Takes the bytes of one token from [first, last) into `scan` and returns the
// first byte not taken. Sets scan.finished when that byte ends the token;
// otherwise every byte was taken and the token may go on in the next buffer.
const char* scan_int32(int_scan& scan, const char* first, const char* last);

// The status of a scanned token (ok, not_a_number or out_of_range), and its
// value when ok.
read_status finish_int32(const int_scan& scan, std::int32_t& value);

}  // namespace two_largest_reader

#endif
