// What the SSE4 and AVX2 kernels share, one kernel at two widths: their
// tiny batches, the tiny_reach bytes before each of a vector's worth of
// ends, a 32-bit lane each, converted at once; and their struct, which
// names those, the 16-byte batches and the careful digits beside the
// kernel's blocks. `vectors` names a vector and the instructions that the
// tiny batch takes of it, a line each (sse_vectors below, avx2.cpp's
// avx2_vectors). x86/begin.inl includes it, inside the kernel's region.

namespace {

template <class vectors>
struct tiny_batches_in {
  using vector = typename vectors::vector;
  static constexpr std::size_t tiny_batch_size = sizeof(vector) / tiny_reach;

  static TWO_LARGEST_ALWAYS_INLINE bool convert_tiny_batch(const char* const* token_ends, std::int32_t* values) {
    using v = vectors;
    const vector bytes = v::tiny_lanes(token_ends);
    const vector from_zero = v::sub_bytes(bytes, v::bytes_of('0'));
    // All ones in each lane's bytes up to its last that is not a digit.
    const vector non_digits = v::equal_bytes(v::max_bytes(from_zero, v::bytes_of(10)), from_zero);
    const vector spread = v::either(non_digits, v::template lanes_right<8>(non_digits));
    const vector before_digits = v::either(spread, v::template lanes_right<16>(spread));
    // One to three digits: each lane's first byte among those, its last not.
    const auto layout = v::top_bits(before_digits);
    constexpr int width = sizeof(vector);
    if (((layout & byte_of_each_lane(width, tiny_reach - 1)) | (~layout & byte_of_each_lane(width, 0))) != 0) {
      return false;
    }
    const vector last_non_digit = v::and_not(v::template lanes_right<8>(before_digits), before_digits);
    const vector minus = v::both(v::equal_bytes(bytes, v::bytes_of('-')), last_non_digit);
    const vector positive = v::equal_lanes(minus, v::zero());
    const vector digits = v::and_not(before_digits, from_zero);
    const vector magnitudes =
        v::multiply_add_words(v::multiply_add_bytes(digits, v::lanes_of(ten_one_pairs)), v::lanes_of(hundred_one));
    // Positive: -1 - (magnitude ^ -1) is the magnitude; negative: 0 - the
    // magnitude.
    v::store(values, v::sub_lanes(positive, v::exclusive_or(magnitudes, positive)));
    return true;
  }
};

// The 16-byte vectors' instructions, for the SSE4 kernel's tiny batches.
struct sse_vectors {
  using vector = __m128i;
  static TWO_LARGEST_ALWAYS_INLINE vector tiny_lanes(const char* const* ends) {
    return _mm_setr_epi32(bytes_before_tiny(ends[0]), bytes_before_tiny(ends[1]), bytes_before_tiny(ends[2]),
                          bytes_before_tiny(ends[3]));
  }
  static TWO_LARGEST_ALWAYS_INLINE vector bytes_of(char c) { return _mm_set1_epi8(c); }
  static TWO_LARGEST_ALWAYS_INLINE vector lanes_of(std::int32_t lane) { return _mm_set1_epi32(lane); }
  static TWO_LARGEST_ALWAYS_INLINE vector zero() { return _mm_setzero_si128(); }
  static TWO_LARGEST_ALWAYS_INLINE vector sub_bytes(vector a, vector b) { return _mm_sub_epi8(a, b); }
  static TWO_LARGEST_ALWAYS_INLINE vector max_bytes(vector a, vector b) { return _mm_max_epu8(a, b); }
  static TWO_LARGEST_ALWAYS_INLINE vector equal_bytes(vector a, vector b) { return _mm_cmpeq_epi8(a, b); }
  static TWO_LARGEST_ALWAYS_INLINE vector equal_lanes(vector a, vector b) { return _mm_cmpeq_epi32(a, b); }
  static TWO_LARGEST_ALWAYS_INLINE vector sub_lanes(vector a, vector b) { return _mm_sub_epi32(a, b); }
  static TWO_LARGEST_ALWAYS_INLINE vector either(vector a, vector b) { return _mm_or_si128(a, b); }
  static TWO_LARGEST_ALWAYS_INLINE vector both(vector a, vector b) { return _mm_and_si128(a, b); }
  static TWO_LARGEST_ALWAYS_INLINE vector and_not(vector a, vector b) { return _mm_andnot_si128(a, b); }
  static TWO_LARGEST_ALWAYS_INLINE vector exclusive_or(vector a, vector b) { return _mm_xor_si128(a, b); }
  template <int bits>
  static TWO_LARGEST_ALWAYS_INLINE vector lanes_right(vector a) {
    return _mm_srli_epi32(a, bits);
  }
  static TWO_LARGEST_ALWAYS_INLINE vector multiply_add_bytes(vector a, vector b) { return _mm_maddubs_epi16(a, b); }
  static TWO_LARGEST_ALWAYS_INLINE vector multiply_add_words(vector a, vector b) { return _mm_madd_epi16(a, b); }
  static TWO_LARGEST_ALWAYS_INLINE std::uint32_t top_bits(vector a) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(a));
  }
  static TWO_LARGEST_ALWAYS_INLINE void store(std::int32_t* values, vector a) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values), a);
  }
};

// A kernel of 16-byte batches over `unit_blocks`, its tiny batches in the
// vectors of `vectors`.
template <class unit_blocks, class vectors>
struct batch_kernel {
  using blocks = unit_blocks;
  using tiny_batches = tiny_batches_in<vectors>;
  using batches = sse_four_tokens;
  using digits = x86_digits;
  static constexpr optional_hooks brings{.lowest_bit_index = true, .batches = true};
};

}  // namespace
