// The fast path with AVX2 and BMI: blocks classified 32 bytes at a time,
// tiny tokens converted eight at a time, and the others four at a time as
// the SSE4 kernel converts them.

#define TWO_LARGEST_KERNEL avx2
#define TWO_LARGEST_KERNEL_UNITS TWO_LARGEST_AVX2_UNITS
#include "reader/kernels/x86/begin.inl"

namespace {

// Bit 7 of each of the 32 bytes, byte i in bit i.
TWO_LARGEST_ALWAYS_INLINE std::uint64_t top_bits(__m256i bytes) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

// Where a block's tokens are.
struct avx2_blocks {
  // The bytes of `bytes` that lie in [low, low + span], unsigned.
  static TWO_LARGEST_ALWAYS_INLINE __m256i in_span(__m256i bytes, char low, char span) {
    const __m256i offset = _mm256_sub_epi8(bytes, _mm256_set1_epi8(low));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(offset, _mm256_set1_epi8(span)), offset);
  }

  // `others` a bit a byte.
  static TWO_LARGEST_ALWAYS_INLINE block_classes classify_block(const char* block) {
    constexpr int vector_bytes = sizeof(__m256i);
    const __m256i blanks =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(blank_of_nibble)));
    block_classes classes{0, 0, 0};
    for (int i = 0; i < block_bytes / vector_bytes; ++i) {
      const __m256i bytes =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + std::ptrdiff_t{vector_bytes} * i));
      const __m256i space = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(blanks, bytes), bytes);
      const __m256i digit = in_span(bytes, '0', 9);
      const __m256i sign = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('-')),
                                           _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('+')));
      const __m256i known = _mm256_or_si256(_mm256_or_si256(space, digit), sign);
      const int shift = vector_bytes * i;
      classes.spaces |= top_bits(space) << shift;
      classes.signs |= top_bits(sign) << shift;
      classes.others |= (top_bits(known) ^ 0xffffffffU) << shift;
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

// Tiny tokens eight at a time, a 32-bit lane each.
struct avx2_tiny_batches {
  static constexpr std::size_t tiny_batch_size = sizeof(__m256i) / tiny_reach;

  static TWO_LARGEST_ALWAYS_INLINE bool convert_tiny_batch(const char* const* token_ends, std::int32_t* values) {
    const __m256i bytes = _mm256_setr_epi32(bytes_before_tiny(token_ends[0]), bytes_before_tiny(token_ends[1]),
                                            bytes_before_tiny(token_ends[2]), bytes_before_tiny(token_ends[3]),
                                            bytes_before_tiny(token_ends[4]), bytes_before_tiny(token_ends[5]),
                                            bytes_before_tiny(token_ends[6]), bytes_before_tiny(token_ends[7]));
    const __m256i from_zero = _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'));
    // All ones in each lane's bytes up to its last that is not a digit.
    const __m256i non_digits = _mm256_cmpeq_epi8(_mm256_max_epu8(from_zero, _mm256_set1_epi8(10)), from_zero);
    const __m256i spread = _mm256_or_si256(non_digits, _mm256_srli_epi32(non_digits, 8));
    const __m256i before_digits = _mm256_or_si256(spread, _mm256_srli_epi32(spread, 16));
    // One to three digits: each lane's first byte among those, its last not.
    const std::uint64_t layout = top_bits(before_digits);
    constexpr int width = sizeof(__m256i);
    if (((layout & byte_of_each_lane(width, tiny_reach - 1)) | (~layout & byte_of_each_lane(width, 0))) != 0) {
      return false;
    }
    const __m256i last_non_digit = _mm256_andnot_si256(_mm256_srli_epi32(before_digits, 8), before_digits);
    const __m256i minus = _mm256_and_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('-')), last_non_digit);
    const __m256i positive = _mm256_cmpeq_epi32(minus, _mm256_setzero_si256());
    const __m256i digits = _mm256_andnot_si256(before_digits, from_zero);
    const __m256i magnitudes = _mm256_madd_epi16(_mm256_maddubs_epi16(digits, _mm256_set1_epi32(ten_one_pairs)),
                                                 _mm256_set1_epi32(hundred_one));
    // Positive: -1 - (magnitude ^ -1) is the magnitude; negative: 0 - the
    // magnitude.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(values),
                        _mm256_sub_epi32(positive, _mm256_xor_si256(magnitudes, positive)));
    return true;
  }
};

struct avx2 {
  using blocks = avx2_blocks;
  using tiny_batches = avx2_tiny_batches;
  using batches = sse_four_tokens;
  using digits = x86_digits;
  static constexpr optional_hooks brings{.lowest_bit_index = true, .batches = true};
};
static_assert(block_loop_kernel<avx2>);

}  // namespace

read_whole_tokens_function* const read_whole_tokens = read_tokens_in_blocks<avx2>;
const kernel_stages stages = stages_of<avx2>();

#include "reader/kernels/block_loop/end.inl"
