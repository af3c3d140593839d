#ifndef TWO_LARGEST_READER_KERNELS_BLOCK_LOOP_TOKEN_ENDS_HPP
#define TWO_LARGEST_READER_KERNELS_BLOCK_LOOP_TOKEN_ENDS_HPP

// Where the tokens of a block end, and the most that a block the fast path
// takes can hold: the bound that every array a pass fills is sized from,
// whatever the bytes.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "reader/kernels/kernel_contract.hpp"

namespace two_largest_reader {

// The ends of the tokens of a block of white space, signs and digits, bit i
// for byte i: each blank or sign after a sign or a digit, `blank_before`
// being 1 where the byte before the block counts as white space. A sign
// glued to the digits before it ends their token and starts its own, as
// extraction reads "12-34" (12, then -34).
constexpr std::uint64_t token_ends_in(std::uint64_t spaces, std::uint64_t signs, std::uint64_t blank_before) {
  return (spaces | signs) & ~((spaces << 1) | blank_before);
}

// Whether the fast path may take a block whose ends are `ends`: not where
// two lie side by side. The first of two such ends is a sign, which is all
// of the token that the second ends ("++", "+-", "1+ "): a token without
// digits, which extraction never takes, so that the block is the
// byte-at-a-time scan's, as one with any other byte is. Without this, a run
// of signs would end a token at every byte.
constexpr bool ends_apart(std::uint64_t ends) { return (ends & (ends << 1)) == 0; }

// The most tokens that end in a block that the fast path takes: its ends
// lie apart, so at most every other byte is one.
inline constexpr std::size_t most_tokens_a_block = block_bytes / 2;

// The lowest `count` of a block's ends `ends`: those still wanted, near the
// count.
constexpr std::uint64_t lowest_set_bits(std::uint64_t ends, std::size_t count) {
  std::uint64_t above = ends;
  for (std::size_t i = 0; i < count && above != 0; ++i) {
    above &= above - 1;
  }
  return ends & ~above;
}

// The ends that a block's classes `classes` give, `blank_before` being 1
// where the byte before the block counts as white space, and their count:
// none taken where a byte is neither a token's nor white space, or two ends
// lie side by side; `near_count`, only the lowest `still_wanted` of them.
struct block_ends {
  std::uint64_t ends;
  std::size_t count;
  bool taken;  // false: the block holds a token for the byte-at-a-time scan
};

template <bool near_count>
constexpr block_ends ends_of_block(const block_classes& classes, std::uint64_t blank_before, std::size_t still_wanted) {
  const std::uint64_t ends = token_ends_in(classes.spaces, classes.signs, blank_before);
  if (classes.others != 0 || !ends_apart(ends)) {
    return {0, 0, false};
  }
  const auto count = static_cast<std::size_t>(std::popcount(ends));
  if (near_count && still_wanted < count) {
    return {lowest_set_bits(ends, still_wanted), still_wanted, true};
  }
  return {ends, count, true};
}

// The densest blocks: signs alone, refused, and tokens of one digit (bytes
// "1 1 1 ...", or "1+1+..." glued), at the bound.
static_assert(!ends_apart(token_ends_in(0, ~std::uint64_t{0}, 0)));
static_assert(static_cast<std::size_t>(std::popcount(token_ends_in(0xaaaa'aaaa'aaaa'aaaa, 0, 0))) ==
              most_tokens_a_block);
static_assert(static_cast<std::size_t>(std::popcount(token_ends_in(0, 0xaaaa'aaaa'aaaa'aaaa, 0))) ==
              most_tokens_a_block);

}  // namespace two_largest_reader

#endif
