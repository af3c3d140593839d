#ifndef TWO_LARGEST_READER_TOKEN_RULES_HPP
#define TWO_LARGEST_READER_TOKEN_RULES_HPP

// What a token of formatted extraction into a 32-bit int is, written once for
// every path of the reader: the byte-at-a-time scan and the kernels.

#include <cstdint>

namespace two_largest_reader {

// Whether `c` is white space in the "C" locale: blank, \t, \n, \v, \f, \r.
constexpr bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether a sign and a magnitude spell a 32-bit signed value.
constexpr bool fits_int32(std::uint64_t magnitude, bool negative) {
  return magnitude <= (std::uint64_t{1} << 31) - 1 + static_cast<std::uint64_t>(negative);
}

// The value that a sign and a magnitude below 2^63 spell, in 64 bits. Two's
// complement negation without a branch (flip the bits, add one), which the
// signs of random input would mispredict half the time.
constexpr std::int64_t signed_value(std::uint64_t magnitude, bool negative) {
  const auto minus = static_cast<std::uint64_t>(negative);
  return static_cast<std::int64_t>((magnitude ^ (0 - minus)) + minus);
}

// The value that a sign and a magnitude spell; requires fits_int32.
constexpr std::int32_t to_int32(std::uint64_t magnitude, bool negative) {
  return static_cast<std::int32_t>(signed_value(magnitude, negative));
}

// A magnitude is joined from its digits in groups of eight, the last eight
// and those before them, which count ten_to_the_8 times as much.
constexpr std::uint32_t ten_to_the_8 = 100'000'000;

// fits_int32 for a batch of magnitudes in 32-bit lanes, each made as its
// digits before the last eight times 10^8 plus the last eight, and checked
// once for all of it: such a magnitude is exact while those first digits are
// at most 21, as in every 32-bit value, and then fits when, plus one if
// positive, it is at most 2^31. A kernel keeps the largest of each.
constexpr std::uint32_t most_before_last_eight_digits = 21;
constexpr std::uint32_t most_magnitude_plus_positive = std::uint32_t{1} << 31;

}  // namespace two_largest_reader

#endif
