// What the x86 kernels (SSE4, AVX2, AVX-512) share, written once for all of
// them: tiny batches at the width of each kernel's vectors; batches of four
// in SSE4's 16-byte vectors, which the AVX2 kernel takes as they are (its
// own, two tokens to a 32-byte vector, cost as many instructions); the
// digits' hooks; and x86_kernel, a kernel made of
// these and its own blocks and batches. A kernel's source includes it after
// block_loop.inl, inside its region, so that it compiles for the kernel's
// units, and SSSE3 and SSE4.1 are among them.

namespace {

// White space and signs by table, for a byte shuffle by each byte's low
// nibble: the byte at each low nibble is the one blank or sign with that
// nibble (the others have bit 7 set, which no byte that looks them up can
// equal); a byte is of the class when its lookup gives it back.
alignas(16) constexpr std::uint8_t blank_of_nibble[16] = {' ',  0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
                                                          0x88, '\t', '\n', '\v', '\f', '\r', 0x8e, 0x8f};
alignas(16) constexpr std::uint8_t sign_of_nibble[16] = {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
                                                         0x88, 0x89, 0x8a, '+',  0x8c, '-',  0x8e, 0x8f};

// The vector of `width` bytes: 16 for SSE, 32 for AVX2, 64 for AVX-512.
template <int width>
struct x86_vector;
template <>
struct x86_vector<16> {
  using type = __m128i;
};
template <>
struct x86_vector<32> {
  using type = __m256i;
};
template <>
struct x86_vector<64> {
  using type = __m512i;
};

// The operations of tiny batches at the width of their operands, each by
// its name in SSE (16 bytes), AVX2 (32) and AVX-512 (64); a kernel
// instantiates only the widths its units have. AVX-512 compares into mask
// registers, which movm spreads back into bytes.
#define TWO_LARGEST_BY_WIDTH(vector, sse, avx2, avx512) \
  if constexpr (sizeof(vector) == 16) {                 \
    return sse;                                         \
  } else if constexpr (sizeof(vector) == 32) {          \
    return avx2;                                        \
  } else {                                              \
    return avx512;                                      \
  }

template <class vector>
TWO_LARGEST_ALWAYS_INLINE vector repeated_byte(char byte) {
  TWO_LARGEST_BY_WIDTH(vector, _mm_set1_epi8(byte), _mm256_set1_epi8(byte), _mm512_set1_epi8(byte))
}

template <class vector>
TWO_LARGEST_ALWAYS_INLINE vector repeated_word(std::int32_t word) {
  TWO_LARGEST_BY_WIDTH(vector, _mm_set1_epi32(word), _mm256_set1_epi32(word), _mm512_set1_epi32(word))
}

template <class vector>
TWO_LARGEST_ALWAYS_INLINE vector bytes_difference(vector a, vector b) {
  TWO_LARGEST_BY_WIDTH(vector, _mm_sub_epi8(a, b), _mm256_sub_epi8(a, b), _mm512_sub_epi8(a, b))
}

template <class vector>
TWO_LARGEST_ALWAYS_INLINE vector bytes_less(vector bytes, char byte) {
  return bytes_difference(bytes, repeated_byte<vector>(byte));
}

// All ones in the bytes of `a` that equal those of `b`.
template <class vector>
TWO_LARGEST_ALWAYS_INLINE vector bytes_equal(vector a, vector b) {
  TWO_LARGEST_BY_WIDTH(vector, _mm_cmpeq_epi8(a, b), _mm256_cmpeq_epi8(a, b),
                       _mm512_movm_epi8(_mm512_cmpeq_epi8_mask(a, b)))
}

// All ones in the bytes above 9, unsigned.
template <class vector>
TWO_LARGEST_ALWAYS_INLINE vector bytes_above_nine(vector bytes) {
  TWO_LARGEST_BY_WIDTH(vector, _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(10)), bytes),
                       _mm256_cmpeq_epi8(_mm256_max_epu8(bytes, _mm256_set1_epi8(10)), bytes),
                       _mm512_movm_epi8(_mm512_cmpgt_epu8_mask(bytes, _mm512_set1_epi8(9))))
}

// Each 32-bit lane shifted towards its low byte by `bits`.
template <class vector>
TWO_LARGEST_ALWAYS_INLINE vector lanes_shifted_down(vector lanes, int bits) {
  TWO_LARGEST_BY_WIDTH(vector, _mm_srli_epi32(lanes, bits), _mm256_srli_epi32(lanes, bits),
                       _mm512_srli_epi32(lanes, static_cast<unsigned>(bits)))
}

template <class vector>
TWO_LARGEST_ALWAYS_INLINE vector either(vector a, vector b) {
  TWO_LARGEST_BY_WIDTH(vector, _mm_or_si128(a, b), _mm256_or_si256(a, b), _mm512_or_si512(a, b))
}

// The bits of `b` that are clear in `a`.
template <class vector>
TWO_LARGEST_ALWAYS_INLINE vector and_not(vector a, vector b) {
  TWO_LARGEST_BY_WIDTH(vector, _mm_andnot_si128(a, b), _mm256_andnot_si256(a, b), _mm512_andnot_si512(a, b))
}

template <class vector>
TWO_LARGEST_ALWAYS_INLINE vector both(vector a, vector b) {
  TWO_LARGEST_BY_WIDTH(vector, _mm_and_si128(a, b), _mm256_and_si256(a, b), _mm512_and_si512(a, b))
}

template <class vector>
TWO_LARGEST_ALWAYS_INLINE vector differing(vector a, vector b) {
  TWO_LARGEST_BY_WIDTH(vector, _mm_xor_si128(a, b), _mm256_xor_si256(a, b), _mm512_xor_si512(a, b))
}

// All ones in the 32-bit lanes that are zero.
template <class vector>
TWO_LARGEST_ALWAYS_INLINE vector zero_lanes(vector lanes) {
  TWO_LARGEST_BY_WIDTH(vector, _mm_cmpeq_epi32(lanes, _mm_setzero_si128()),
                       _mm256_cmpeq_epi32(lanes, _mm256_setzero_si256()),
                       _mm512_maskz_set1_epi32(_mm512_cmpeq_epi32_mask(lanes, _mm512_setzero_si512()), -1))
}

template <class vector>
TWO_LARGEST_ALWAYS_INLINE vector lanes_difference(vector a, vector b) {
  TWO_LARGEST_BY_WIDTH(vector, _mm_sub_epi32(a, b), _mm256_sub_epi32(a, b), _mm512_sub_epi32(a, b))
}

// Bit 7 of each byte, byte i in bit i.
template <class vector>
TWO_LARGEST_ALWAYS_INLINE std::uint64_t top_bits(vector bytes) {
  TWO_LARGEST_BY_WIDTH(vector, static_cast<std::uint32_t>(_mm_movemask_epi8(bytes)),
                       static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes)), _mm512_movepi8_mask(bytes))
}

// The unsigned bytes times the signed ones, adjacent products added into
// 16-bit lanes; then adjacent 16-bit products added into 32-bit lanes.
template <class vector>
TWO_LARGEST_ALWAYS_INLINE vector pair_sums(vector bytes, vector weights) {
  TWO_LARGEST_BY_WIDTH(vector, _mm_maddubs_epi16(bytes, weights), _mm256_maddubs_epi16(bytes, weights),
                       _mm512_maddubs_epi16(bytes, weights))
}

template <class vector>
TWO_LARGEST_ALWAYS_INLINE vector quad_sums(vector pairs, vector weights) {
  TWO_LARGEST_BY_WIDTH(vector, _mm_madd_epi16(pairs, weights), _mm256_madd_epi16(pairs, weights),
                       _mm512_madd_epi16(pairs, weights))
}

template <class vector>
TWO_LARGEST_ALWAYS_INLINE void store_lanes(std::int32_t* values, vector lanes) {
  TWO_LARGEST_BY_WIDTH(vector, _mm_storeu_si128(reinterpret_cast<__m128i*>(values), lanes),
                       _mm256_storeu_si256(reinterpret_cast<__m256i*>(values), lanes),
                       _mm512_storeu_si512(values, lanes))
}

#undef TWO_LARGEST_BY_WIDTH

// The weights of the digits in a pair and of the pairs in a four, the more
// significant first, as multiply-add takes them: 16-bit lanes of bytes 10
// and 1, 32-bit lanes of 100 and 1 (little-endian, so the low half first);
// and of two fours in an eight, 10^4 and 1.
constexpr std::int32_t ten_one_pairs = 0x010a010a;
constexpr std::int32_t hundred_one = 0x00010064;
constexpr std::int32_t ten_thousand_one = 0x00012710;

// The number that spreads a bit pattern of one 32-bit lane to every lane of
// a movemask of `width` bytes: 0x1111 for four lanes.
constexpr std::uint64_t each_lane(int width) {
  std::uint64_t repeated = 0;
  for (int lane = 0; lane < width / 4; ++lane) {
    repeated |= std::uint64_t{1} << (4 * lane);
  }
  return repeated;
}

// The tiny batches of a kernel whose vectors are `width` bytes wide.
template <int width>
struct x86_tiny_batches {
  using tiny_lanes = typename x86_vector<width>::type;

  static constexpr std::size_t tiny_batch_size = width / 4;

  static TWO_LARGEST_ALWAYS_INLINE tiny_lanes four_before_each(const char* const* token_ends) {
    return four_before_each_of(token_ends, std::make_index_sequence<tiny_batch_size>());
  }

  static TWO_LARGEST_ALWAYS_INLINE tiny_lanes bytes_before_digits(tiny_lanes bytes) {
    const tiny_lanes non_digits = bytes_above_nine(bytes_less(bytes, '0'));
    const tiny_lanes spread = either(non_digits, lanes_shifted_down(non_digits, 8));
    return either(spread, lanes_shifted_down(spread, 16));
  }

  // Of each lane's four bytes in the mask, the last (bit 3) must be clear
  // and the first (bit 0) set.
  static TWO_LARGEST_ALWAYS_INLINE bool one_to_three_digits_each(tiny_lanes before_digits) {
    const std::uint64_t layout = top_bits(before_digits);
    return ((layout & (each_lane(width) << 3)) | (~layout & each_lane(width))) == 0;
  }

  static TWO_LARGEST_ALWAYS_INLINE void write_tiny_values(std::int32_t* values, tiny_lanes bytes,
                                                          tiny_lanes before_digits) {
    const tiny_lanes last_non_digit = and_not(lanes_shifted_down(before_digits, 8), before_digits);
    const tiny_lanes minus = both(bytes_equal(bytes, repeated_byte<tiny_lanes>('-')), last_non_digit);
    const tiny_lanes positive = zero_lanes(minus);
    const tiny_lanes digits = and_not(before_digits, bytes_less(bytes, '0'));
    const tiny_lanes magnitudes =
        quad_sums(pair_sums(digits, repeated_word<tiny_lanes>(ten_one_pairs)), repeated_word<tiny_lanes>(hundred_one));
    // Positive: -1 - (magnitude ^ -1) is the magnitude; negative: 0 - the
    // magnitude.
    store_lanes(values, lanes_difference(positive, differing(magnitudes, positive)));
  }

 private:
  // The four bytes before each end, a 32-bit lane each.
  template <std::size_t... lane>
  static TWO_LARGEST_ALWAYS_INLINE tiny_lanes four_before_each_of(const char* const* token_ends,
                                                                  std::index_sequence<lane...> /*lanes*/) {
    const auto four_before = [](const char* token_end) {
      std::int32_t bytes = 0;
      std::memcpy(&bytes, token_end - 4, sizeof bytes);
      return bytes;
    };
    if constexpr (width == 16) {
      return _mm_setr_epi32(four_before(token_ends[lane])...);
    } else if constexpr (width == 32) {
      return _mm256_setr_epi32(four_before(token_ends[lane])...);
    } else {
      // GCC's _mm512_setr_epi32 is a macro, which takes no pack: the lanes
      // from the last.
      return _mm512_set_epi32(four_before(token_ends[tiny_batch_size - 1 - lane])...);
    }
  }
};

// How many of the sixteen bytes (less '0') are digits after the last that is
// not: 0 to 16. Adding 0x76 with unsigned saturation sets bit 7 of exactly
// the bytes past 9, which movemask gathers; above them a sentinel bit stands
// for a non-digit before all sixteen, so that the leading zeros count the
// digits.
TWO_LARGEST_ALWAYS_INLINE int trailing_digit_count_x86(__m128i from_zero) {
  const auto non_digits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_adds_epu8(from_zero, _mm_set1_epi8(0x76))));
  return std::countl_zero((non_digits << 16) | 0x8000U);
}

// The sixteen bytes before `token_end`, less '0'.
TWO_LARGEST_ALWAYS_INLINE __m128i sixteen_before_x86(const char* token_end) {
  return _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(token_end - 16)), _mm_set1_epi8('0'));
}

// The last `digit_count` (0 to 16) of sixteen bytes less '0' as four groups
// of four digits, one a 32-bit lane, the first the most significant: pairs,
// then fours, by multiply-adds.
TWO_LARGEST_ALWAYS_INLINE __m128i digit_fours(__m128i from_zero, int digit_count) {
  const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep_last_bytes + digit_count));
  return quad_sums(pair_sums(_mm_and_si128(from_zero, keep), _mm_set1_epi32(ten_one_pairs)),
                   _mm_set1_epi32(hundred_one));
}

// Two tokens' fours, packed side by side and joined into eights: the first
// token's first eight digits, then its last eight, then the second's.
TWO_LARGEST_ALWAYS_INLINE __m128i two_eights_x86(__m128i first_fours, __m128i second_fours) {
  return _mm_madd_epi16(_mm_packus_epi32(first_fours, second_fours), _mm_set1_epi32(ten_thousand_one));
}

// Batches of four in 16-byte vectors, one token a 32-bit lane.
//
// Its measured choices: doc/performance.md, "The x86 batches of four".
struct x86_four_tokens {
  using bytes = __m128i;
  using digit_groups = __m128i;  // four groups of four digits
  using eights = __m128i;
  using lanes = __m128i;

  static TWO_LARGEST_ALWAYS_INLINE bytes sixteen_before(const char* token_end) { return sixteen_before_x86(token_end); }

  static TWO_LARGEST_ALWAYS_INLINE int trailing_digit_count(bytes from_zero) {
    return trailing_digit_count_x86(from_zero);
  }

  static TWO_LARGEST_ALWAYS_INLINE digit_groups group_digits(bytes from_zero, int digit_count) {
    return digit_fours(from_zero, digit_count);
  }

  // The bytes (less '0') that are '-' among the last `digit_count` and the
  // one before them, where the block checks have left only a sign or a
  // blank.
  static TWO_LARGEST_ALWAYS_INLINE bytes minus_before_digits(bytes from_zero, int digit_count) {
    const __m128i minus = _mm_cmpeq_epi8(from_zero, _mm_set1_epi8('-' - '0'));
    return _mm_and_si128(minus, _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep_last_bytes + digit_count + 1)));
  }

  static TWO_LARGEST_ALWAYS_INLINE eights two_eights(digit_groups first, digit_groups second) {
    return two_eights_x86(first, second);
  }

  static TWO_LARGEST_ALWAYS_INLINE lanes high_eights(eights ab, eights cd) {
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(ab), _mm_castsi128_ps(cd), _MM_SHUFFLE(2, 0, 2, 0)));
  }

  static TWO_LARGEST_ALWAYS_INLINE lanes low_eights(eights ab, eights cd) {
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(ab), _mm_castsi128_ps(cd), _MM_SHUFFLE(3, 1, 3, 1)));
  }

  static TWO_LARGEST_ALWAYS_INLINE lanes join_eights(lanes high, lanes low) {
    return _mm_add_epi32(_mm_mullo_epi32(high, _mm_set1_epi32(100'000'000)), low);
  }

  // Each token's minus mask holds one 0xff at most: packing with signed
  // saturation keeps a lane's bytes nonzero exactly when they were, so two
  // packs leave one 32-bit lane a token.
  static TWO_LARGEST_ALWAYS_INLINE lanes positive_lanes(bytes a, bytes b, bytes c, bytes d) {
    return zero_lanes(_mm_packs_epi16(_mm_packs_epi16(a, b), _mm_packs_epi16(c, d)));
  }

  static TWO_LARGEST_ALWAYS_INLINE lanes lane_max(lanes a, lanes b) { return _mm_max_epu32(a, b); }

  static TWO_LARGEST_ALWAYS_INLINE lanes lane_difference(lanes a, lanes b) { return _mm_sub_epi32(a, b); }

  // Positive: -1 - (magnitude ^ -1) is the magnitude; negative: 0 - the
  // magnitude.
  static TWO_LARGEST_ALWAYS_INLINE void write_values(std::int32_t* values, lanes magnitudes, lanes positive) {
    store_lanes(values, _mm_sub_epi32(positive, _mm_xor_si128(magnitudes, positive)));
  }

  static TWO_LARGEST_ALWAYS_INLINE bool lanes_at_most(lanes values, std::uint32_t limit) {
    const __m128i limits = _mm_set1_epi32(static_cast<std::int32_t>(limit));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_max_epu32(values, limits), limits)) == 0xffff;
  }
};

// The digits of a token, for every x86 kernel: in 16-byte vectors.
struct x86_digits {
  static TWO_LARGEST_ALWAYS_INLINE int trailing_digits(const char* token_end) {
    return trailing_digit_count_x86(sixteen_before_x86(token_end));
  }

  static TWO_LARGEST_ALWAYS_INLINE std::uint64_t digits_value(const char* token_end, int digit_count) {
    const __m128i fours = digit_fours(sixteen_before_x86(token_end), digit_count);
    const __m128i eights = two_eights_x86(fours, fours);
    return std::uint64_t{static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights))} * 100'000'000U +
           static_cast<std::uint32_t>(_mm_extract_epi32(eights, 1));
  }
};

// An x86 kernel: its own `blocks`, the x86 digits, the x86 tiny batches of
// tiny_width bytes and the batches for the rest that `batch_kind` names.
template <class block_unit_of_kernel, int tiny_width, class batch_kind>
struct x86_kernel {
  using blocks = block_unit_of_kernel;
  using digits = x86_digits;
  using tiny_batches = x86_tiny_batches<tiny_width>;
  using batches = batch_kind;
};

}  // namespace
