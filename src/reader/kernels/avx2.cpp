// The fast path with AVX2 and BMI: blocks classified 32 bytes at a time,
// tiny tokens converted eight at a time, and the others four at a time as
// the SSE4 kernel converts them.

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

#define TWO_LARGEST_KERNEL_UNITS TWO_LARGEST_AVX2_UNITS
#include "reader/kernels/target_begin.inl"

#include "reader/kernels/block_loop.inl"
#include "reader/kernels/x86_kernel.inl"

namespace {

// The bytes of `bytes` that lie in [low, low + span], unsigned.
TWO_LARGEST_ALWAYS_INLINE __m256i in_span(__m256i bytes, char low, char span) {
  const __m256i offset = _mm256_sub_epi8(bytes, _mm256_set1_epi8(low));
  return _mm256_cmpeq_epi8(_mm256_min_epu8(offset, _mm256_set1_epi8(span)), offset);
}

// How the AVX2 kernel classifies blocks and counts bits.
struct avx2_blocks {
  // `others` a bit a byte.
  static TWO_LARGEST_ALWAYS_INLINE block_classes classify_block(const char* p) {
    const __m256i blanks =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(blank_of_nibble)));
    block_classes classes{0, 0, 0};
    for (int i = 0; i < block_bytes / 32; ++i) {
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + std::ptrdiff_t{32} * i));
      const __m256i space = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(blanks, bytes), bytes);
      const __m256i digit = in_span(bytes, '0', 9);
      const __m256i sign = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('-')),
                                           _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('+')));
      const __m256i known = _mm256_or_si256(_mm256_or_si256(space, digit), sign);
      const int shift = 32 * i;
      classes.spaces |= top_bits(space) << shift;
      classes.signs |= top_bits(sign) << shift;
      classes.others |= std::uint64_t{top_bits(known) ^ 0xffffffffU} << shift;
    }
    return classes;
  }

  // BMI's own instruction, which gives 64 for none; written so, GCC does not
  // branch on the bits running out. A 32-bit x86 has it for 32 bits only.
  static TWO_LARGEST_ALWAYS_INLINE std::ptrdiff_t lowest_bit_index(std::uint64_t bits) {
#if defined(__x86_64__) || defined(_M_X64)
    return static_cast<std::ptrdiff_t>(_tzcnt_u64(bits));
#else
    return std::countr_zero(bits);
#endif
  }
};

using avx2 = x86_kernel<avx2_blocks, 32, batches_of_four<x86_four_tokens>>;
static_assert(batch_kernel<avx2>);

}  // namespace

read_whole_tokens_function* const avx2_kernel::read_whole_tokens = read_tokens_in_blocks<avx2>;

#include "reader/kernels/target_end.inl"
