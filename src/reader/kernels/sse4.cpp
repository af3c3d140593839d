// The fast path with SSSE3, SSE4.1 and POPCNT, which Intel's x86 CPUs have
// had since 2008 and AMD's since 2011, the ones without AVX2 among them:
// blocks classified 16 bytes at a time, digits converted by SSSE3's
// multiply-adds, four tokens at a time.

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

#include "reader/kernels/inlining.hpp"
#include "reader/kernels/keep_last_bytes.hpp"
#include "reader/kernels/kernel_contract.hpp"
#include "reader/kernels/kernel_entries.hpp"
#include "reader/kernels/kernel_units.hpp"
#include "reader/kernels/word_tricks.hpp"
#include "reader/token_rules.hpp"

#define TWO_LARGEST_KERNEL_UNITS TWO_LARGEST_SSE4_UNITS
#include "reader/kernels/target_begin.inl"

#include "reader/kernels/block_loop.inl"
#include "reader/kernels/x86_kernel.inl"

namespace {

TWO_LARGEST_ALWAYS_INLINE std::uint64_t bits_of(__m128i mask, int shift) { return top_bits(mask) << shift; }

// The bytes that look themselves up in `table`.
TWO_LARGEST_ALWAYS_INLINE __m128i found_in(const std::uint8_t* table, __m128i bytes) {
  return _mm_cmpeq_epi8(_mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(table)), bytes), bytes);
}

// The digits by one signed compare: adding 0x46 takes '0' to '9' to 0x76 to
// 0x7f, the largest positive bytes, and every other byte below them or to
// the negatives.
TWO_LARGEST_ALWAYS_INLINE __m128i digits_in(__m128i bytes) {
  return _mm_cmpgt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(0x46)), _mm_set1_epi8(0x75));
}

// How the SSE4 kernel classifies blocks and counts bits.
struct sse4_blocks {
  // What is neither blank, sign nor digit only matters as a whole: the
  // known bytes are ANDed over the block and gathered once, so `others` is
  // a bit a 16 bytes.
  static TWO_LARGEST_ALWAYS_INLINE block_classes classify_block(const char* p) {
    block_classes classes{0, 0, 0};
    __m128i all_known = _mm_set1_epi8(-1);
    for (int i = 0; i < block_bytes / 16; ++i) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + std::ptrdiff_t{16} * i));
      const __m128i space = found_in(blank_of_nibble, bytes);
      const __m128i sign = found_in(sign_of_nibble, bytes);
      all_known = _mm_and_si128(all_known, _mm_or_si128(_mm_or_si128(space, sign), digits_in(bytes)));
      const int shift = 16 * i;
      classes.spaces |= bits_of(space, shift);
      classes.signs |= bits_of(sign, shift);
    }
    classes.others = top_bits(all_known) ^ 0xffff;
    return classes;
  }

  // Without BMI, std::countr_zero branches on zero, which the ends past a
  // block's count meet at varying places; a top bit set spares the branch.
  static TWO_LARGEST_ALWAYS_INLINE std::ptrdiff_t lowest_bit_index(std::uint64_t bits) {
    return static_cast<unsigned>(std::countr_zero(bits | (std::uint64_t{1} << 63)));
  }
};

// Its measured choices: doc/performance.md, "The SSE4 kernel".
using sse4 = x86_kernel<sse4_blocks, 16, batches_of_four<x86_four_tokens>>;
static_assert(batch_kernel<sse4>);

}  // namespace

read_whole_tokens_function* const sse4_kernel::read_whole_tokens = read_tokens_in_blocks<sse4>;

#include "reader/kernels/target_end.inl"
