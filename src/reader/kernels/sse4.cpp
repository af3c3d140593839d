// The fast path with SSSE3, SSE4.1 and POPCNT, which Intel's x86 CPUs have
// had since 2008 and AMD's since 2011, the ones without AVX2 among them:
// blocks classified 16 bytes at a time, digits converted by SSSE3's
// multiply-adds, four tokens at a time.

#define TWO_LARGEST_KERNEL sse4
#define TWO_LARGEST_KERNEL_UNITS TWO_LARGEST_SSE4_UNITS
#include "reader/kernels/x86/begin.inl"

namespace {

// Where a block's tokens are.
// Its measured choices: doc/performance.md, "The SSE4 kernel".
struct sse4_blocks {
  // The bytes that look themselves up in `table`.
  static TWO_LARGEST_ALWAYS_INLINE __m128i found_in(const std::uint8_t* table, __m128i bytes) {
    return _mm_cmpeq_epi8(_mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(table)), bytes), bytes);
  }

  // The digits by one signed compare: adding 0x46 takes '0' to '9' to 0x76
  // to 0x7f, the largest positive bytes, and every other byte below them or
  // to the negatives.
  static TWO_LARGEST_ALWAYS_INLINE __m128i digits_in(__m128i bytes) {
    return _mm_cmpgt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(0x46)), _mm_set1_epi8(0x75));
  }

  // What is neither blank, sign nor digit only matters as a whole: the
  // known bytes are ANDed over the block and gathered once, so `others` is
  // a bit a 16 bytes.
  static TWO_LARGEST_ALWAYS_INLINE block_classes classify_block(const char* block) {
    constexpr int vector_bytes = sizeof(__m128i);
    block_classes classes{0, 0, 0};
    __m128i all_known = _mm_set1_epi8(-1);
    for (int i = 0; i < block_bytes / vector_bytes; ++i) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + std::ptrdiff_t{vector_bytes} * i));
      const __m128i space = found_in(blank_of_nibble, bytes);
      const __m128i sign = found_in(sign_of_nibble, bytes);
      all_known = _mm_and_si128(all_known, _mm_or_si128(_mm_or_si128(space, sign), digits_in(bytes)));
      const int shift = vector_bytes * i;
      classes.spaces |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(space))} << shift;
      classes.signs |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(sign))} << shift;
    }
    classes.others = static_cast<std::uint32_t>(_mm_movemask_epi8(all_known)) ^ 0xffffU;
    return classes;
  }

  // Without BMI, std::countr_zero branches on zero, which the ends past a
  // block's count meet at varying places; a top bit set spares the branch.
  static TWO_LARGEST_ALWAYS_INLINE std::ptrdiff_t lowest_bit_index(std::uint64_t bits) {
    return static_cast<unsigned>(std::countr_zero(bits | (std::uint64_t{1} << (block_bytes - 1))));
  }
};

using sse4 = batch_kernel<sse4_blocks, sse_vectors>;
static_assert(block_loop_kernel<sse4>);

}  // namespace

read_whole_tokens_function* const read_whole_tokens = read_tokens_in_blocks<sse4>;
const kernel_stages stages = stages_of<sse4>();

#include "reader/kernels/block_loop/end.inl"
