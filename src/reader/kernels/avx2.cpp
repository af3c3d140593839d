// The fast path with AVX2 and BMI: blocks classified 32 bytes at a time,
// tiny tokens converted eight at a time, and the others four at a time as
// the SSE4 kernel converts them.

#define TWO_LARGEST_KERNEL avx2
#define TWO_LARGEST_KERNEL_UNITS TWO_LARGEST_AVX2_UNITS
#include "reader/kernels/x86/begin.inl"

namespace {

// The 32-byte vectors' instructions that the tiny batches take, as
// sse_vectors (x86/batch_kernels.inl) names them, and the blocks' masks.
struct avx2_vectors {
  using vector = __m256i;
  static TWO_LARGEST_ALWAYS_INLINE vector tiny_lanes(const char* const* ends) {
    return _mm256_setr_epi32(bytes_before_tiny(ends[0]), bytes_before_tiny(ends[1]), bytes_before_tiny(ends[2]),
                             bytes_before_tiny(ends[3]), bytes_before_tiny(ends[4]), bytes_before_tiny(ends[5]),
                             bytes_before_tiny(ends[6]), bytes_before_tiny(ends[7]));
  }
  static TWO_LARGEST_ALWAYS_INLINE vector bytes_of(char c) { return _mm256_set1_epi8(c); }
  static TWO_LARGEST_ALWAYS_INLINE vector lanes_of(std::int32_t lane) { return _mm256_set1_epi32(lane); }
  static TWO_LARGEST_ALWAYS_INLINE vector zero() { return _mm256_setzero_si256(); }
  static TWO_LARGEST_ALWAYS_INLINE vector sub_bytes(vector a, vector b) { return _mm256_sub_epi8(a, b); }
  static TWO_LARGEST_ALWAYS_INLINE vector max_bytes(vector a, vector b) { return _mm256_max_epu8(a, b); }
  static TWO_LARGEST_ALWAYS_INLINE vector equal_bytes(vector a, vector b) { return _mm256_cmpeq_epi8(a, b); }
  static TWO_LARGEST_ALWAYS_INLINE vector equal_lanes(vector a, vector b) { return _mm256_cmpeq_epi32(a, b); }
  static TWO_LARGEST_ALWAYS_INLINE vector sub_lanes(vector a, vector b) { return _mm256_sub_epi32(a, b); }
  static TWO_LARGEST_ALWAYS_INLINE vector either(vector a, vector b) { return _mm256_or_si256(a, b); }
  static TWO_LARGEST_ALWAYS_INLINE vector both(vector a, vector b) { return _mm256_and_si256(a, b); }
  static TWO_LARGEST_ALWAYS_INLINE vector and_not(vector a, vector b) { return _mm256_andnot_si256(a, b); }
  static TWO_LARGEST_ALWAYS_INLINE vector exclusive_or(vector a, vector b) { return _mm256_xor_si256(a, b); }
  template <int bits>
  static TWO_LARGEST_ALWAYS_INLINE vector lanes_right(vector a) {
    return _mm256_srli_epi32(a, bits);
  }
  static TWO_LARGEST_ALWAYS_INLINE vector multiply_add_bytes(vector a, vector b) { return _mm256_maddubs_epi16(a, b); }
  static TWO_LARGEST_ALWAYS_INLINE vector multiply_add_words(vector a, vector b) { return _mm256_madd_epi16(a, b); }
  // Bit 7 of each of the 32 bytes, byte i in bit i.
  static TWO_LARGEST_ALWAYS_INLINE std::uint64_t top_bits(vector a) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(a));
  }
  static TWO_LARGEST_ALWAYS_INLINE void store(std::int32_t* values, vector a) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(values), a);
  }
};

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
      classes.spaces |= avx2_vectors::top_bits(space) << shift;
      classes.signs |= avx2_vectors::top_bits(sign) << shift;
      classes.others |= (avx2_vectors::top_bits(known) ^ 0xffffffffU) << shift;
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

using avx2 = batch_kernel<avx2_blocks, avx2_vectors>;
static_assert(block_loop_kernel<avx2>);

}  // namespace

read_whole_tokens_function* const read_whole_tokens = read_tokens_in_blocks<avx2>;
const kernel_stages stages = stages_of<avx2>();

#include "reader/kernels/block_loop/end.inl"
