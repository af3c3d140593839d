// Tokens converted in 16-byte vectors, for every x86 kernel: the careful
// digits (x86_digits), and batches of four tokens, a 32-bit lane each
// (sse_four_tokens), which the SSE4 and AVX2 kernels take as they are (the AVX2
// kernel's own, two tokens to a 32-byte vector, cost as many instructions).
// x86/begin.inl includes it, inside the kernel's region.
//
// A token's digits go in fours, by multiply-adds of pairs of digits and
// then of pairs of pairs; the fours are joined into eights and the eights
// into its value.

namespace {

// The weights of the digits in a pair and of the pairs in a four, the more
// significant first, as multiply-add takes them: 16-bit lanes of bytes 10
// and 1, 32-bit lanes of 100 and 1 (little-endian, so the low half first);
// and of two fours in an eight, 10^4 and 1.
constexpr std::int32_t ten_one_pairs = 0x010a010a;
constexpr std::int32_t hundred_one = 0x00010064;
constexpr std::int32_t ten_thousand_one = 0x00012710;

// The movemask bits of byte `byte` of every 32-bit lane of a `width`-byte
// vector: 0x1111 for byte 0 of four lanes.
constexpr std::uint64_t byte_of_each_lane(int width, int byte) {
  std::uint64_t bits = 0;
  for (int lane = 0; lane < width / 4; ++lane) {
    bits |= std::uint64_t{1} << (4 * lane + byte);
  }
  return bits;
}

// The hook_reach bytes before `token_end`, less '0'.
TWO_LARGEST_ALWAYS_INLINE __m128i sixteen_before(const char* token_end) {
  static_assert(hook_reach == sizeof(__m128i));
  return _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(token_end - hook_reach)), _mm_set1_epi8('0'));
}

// How many of the sixteen bytes (less '0') are digits after the last that is
// not: 0 to 16. Adding 0x76 with unsigned saturation sets bit 7 of exactly
// the bytes past 9, which movemask gathers; above them a sentinel bit stands
// for a non-digit before all sixteen, so that the leading zeros count the
// digits.
TWO_LARGEST_ALWAYS_INLINE int trailing_digit_count(__m128i from_zero) {
  constexpr int spare_bits = 32 - static_cast<int>(sizeof(__m128i));
  const auto non_digits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_adds_epu8(from_zero, _mm_set1_epi8(0x76))));
  return std::countl_zero((non_digits << spare_bits) | (1U << (spare_bits - 1)));
}

// The last `digit_count` (0 to 16) of sixteen bytes less '0' as four groups
// of four digits, one a 32-bit lane, the first the most significant.
TWO_LARGEST_ALWAYS_INLINE __m128i digit_fours(__m128i from_zero, int digit_count) {
  const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep_last_bytes + digit_count));
  return _mm_madd_epi16(_mm_maddubs_epi16(_mm_and_si128(from_zero, keep), _mm_set1_epi32(ten_one_pairs)),
                        _mm_set1_epi32(hundred_one));
}

// Two tokens' fours, packed side by side and joined into eights: the first
// token's first eight digits, then its last eight, then the second's.
TWO_LARGEST_ALWAYS_INLINE __m128i two_eights(__m128i first_fours, __m128i second_fours) {
  return _mm_madd_epi16(_mm_packus_epi32(first_fours, second_fours), _mm_set1_epi32(ten_thousand_one));
}

// The careful digits of every x86 kernel.
struct x86_digits {
  static TWO_LARGEST_ALWAYS_INLINE int trailing_digits(const char* token_end) {
    return trailing_digit_count(sixteen_before(token_end));
  }

  static TWO_LARGEST_ALWAYS_INLINE std::uint64_t digits_value(const char* token_end, int digit_count) {
    const __m128i fours = digit_fours(sixteen_before(token_end), digit_count);
    const __m128i eights = two_eights(fours, fours);
    return std::uint64_t{static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights))} * ten_to_the_8 +
           static_cast<std::uint32_t>(_mm_extract_epi32(eights, 1));
  }
};

// Batches of four tokens in 16-byte vectors, one token a 32-bit lane, each
// magnitude joined as its digits before the last eight times 10^8 plus the
// last eight (token_rules.hpp says why the checks make that exact).
// Its measured choices: doc/performance.md, "The x86 batches of four".
struct sse_four_tokens {
  static constexpr std::size_t batch_size = 4;

  // A bit for each digit count met, and by lanes the largest digits before
  // each token's last eight and the largest magnitude plus one where
  // positive.
  struct batch_checks {
    std::uint32_t digit_counts;
    __m128i highest_eights;
    __m128i largest_magnitude_plus_positive;
  };

  // A token's digits as fours, and nonzero bytes where the byte just before
  // them is '-' (the block checks have left only a sign or a blank there).
  struct token_parts {
    __m128i fours;
    __m128i minus;
  };

  // The parts of the token that ends at `token_end`; its digit count goes
  // into `checks`, none (a sign alone) and sixteen (sixteen or more) being
  // counts that fail them.
  static TWO_LARGEST_ALWAYS_INLINE token_parts parts_of(const char* token_end, batch_checks& checks) {
    const __m128i from_zero = sixteen_before(token_end);
    const int digit_count = trailing_digit_count(from_zero);
    checks.digit_counts |= std::uint32_t{1} << digit_count;
    const __m128i minus =
        _mm_and_si128(_mm_cmpeq_epi8(from_zero, _mm_set1_epi8('-' - '0')),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep_last_bytes + digit_count + 1)));
    return {digit_fours(from_zero, digit_count), minus};
  }

  // Four tokens at once, from their ends alone. Each token's minus holds one
  // 0xff at most: packing with signed saturation keeps a lane's bytes
  // nonzero exactly when they were, so two packs leave one 32-bit lane a
  // token.
  static TWO_LARGEST_ALWAYS_INLINE void convert_batch(const char* const* token_ends, std::int32_t* values,
                                                      batch_checks& checks) {
    const token_parts a = parts_of(token_ends[0], checks);
    const token_parts b = parts_of(token_ends[1], checks);
    const token_parts c = parts_of(token_ends[2], checks);
    const token_parts d = parts_of(token_ends[3], checks);
    const __m128 ab = _mm_castsi128_ps(two_eights(a.fours, b.fours));
    const __m128 cd = _mm_castsi128_ps(two_eights(c.fours, d.fours));
    const __m128i high = _mm_castps_si128(_mm_shuffle_ps(ab, cd, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i low = _mm_castps_si128(_mm_shuffle_ps(ab, cd, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i magnitudes =
        _mm_add_epi32(_mm_mullo_epi32(high, _mm_set1_epi32(static_cast<int>(ten_to_the_8))), low);
    const __m128i minus = _mm_packs_epi16(_mm_packs_epi16(a.minus, b.minus), _mm_packs_epi16(c.minus, d.minus));
    const __m128i positive = _mm_cmpeq_epi32(minus, _mm_setzero_si128());
    checks.highest_eights = _mm_max_epu32(checks.highest_eights, high);
    // All ones is -1: the magnitude plus one where positive.
    checks.largest_magnitude_plus_positive =
        _mm_max_epu32(checks.largest_magnitude_plus_positive, _mm_sub_epi32(magnitudes, positive));
    // Positive: -1 - (magnitude ^ -1) is the magnitude; negative: 0 - the
    // magnitude.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values), _mm_sub_epi32(positive, _mm_xor_si128(magnitudes, positive)));
  }

  static TWO_LARGEST_ALWAYS_INLINE bool all_batches_taken(const batch_checks& checks) {
    const std::uint32_t failing_counts = (std::uint32_t{1} << 0) | (std::uint32_t{1} << hook_reach);
    return (checks.digit_counts & failing_counts) == 0 &&
           lanes_at_most(checks.highest_eights, most_before_last_eight_digits) &&
           lanes_at_most(checks.largest_magnitude_plus_positive, most_magnitude_plus_positive);
  }

  // Whether every 32-bit lane is at most `limit`, unsigned.
  static TWO_LARGEST_ALWAYS_INLINE bool lanes_at_most(__m128i lanes, std::uint32_t limit) {
    const __m128i limits = _mm_set1_epi32(static_cast<std::int32_t>(limit));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_max_epu32(lanes, limits), limits)) == 0xffff;
  }
};

}  // namespace
