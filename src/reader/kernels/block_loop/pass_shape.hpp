#ifndef TWO_LARGEST_READER_KERNELS_BLOCK_LOOP_PASS_SHAPE_HPP
#define TWO_LARGEST_READER_KERNELS_BLOCK_LOOP_PASS_SHAPE_HPP

// The shape of the block loop's passes: the loop's own, and the tests'
// that put tokens across their edges.

#include <cstddef>

#include "reader/kernels/block_loop/token_ends.hpp"
#include "reader/kernels/kernel_contract.hpp"

namespace two_largest_reader {

// The blocks a pass looks at before its tokens are converted.
inline constexpr std::ptrdiff_t blocks_a_pass = 64;

// The most tokens that end in a pass, whatever its bytes.
inline constexpr std::size_t most_tokens_a_pass = blocks_a_pass * most_tokens_a_block;
inline constexpr std::size_t pass_bytes = blocks_a_pass * block_bytes;

}  // namespace two_largest_reader

#endif
