#ifndef TWO_LARGEST_READER_READ_STATUS_HPP
#define TWO_LARGEST_READER_READ_STATUS_HPP

#include <cstddef>
#include <cstdint>

namespace two_largest_reader {

// How many of a failed token's first bytes a read keeps, to quote.
inline constexpr std::size_t quoted_token_bytes = 32;

// Why a read of one integer stopped, or ok.
enum class read_status : std::uint8_t {
  ok,
  not_a_number,  // no digit where the token should start
  out_of_range,  // the digits lie outside the 32-bit signed range
  end_of_input,  // the input ended before the token started
  read_error,    // the input could not be read
};

}  // namespace two_largest_reader

#endif
