// The fast path with SSSE3, SSE4.1 and POPCNT, which Intel's x86 CPUs have
// had since 2008 and AMD's since 2011, the ones without AVX2 among them:
// blocks classified 16 bytes at a time, digits converted by SSSE3's
// multiply-adds, four tokens at a time.

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <smmintrin.h>

#include "reader/kernels/blocks.hpp"
#include "reader/kernels/dispatch.hpp"
#include "reader/kernels/inlining.hpp"
#include "reader/kernels/keep_last_bytes.hpp"
#include "reader/kernels/word_tricks.hpp"
#include "reader/token_rules.hpp"

// Everything below is compiled for these units; the dispatch runs it only
// where the CPU has them.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("ssse3,sse4.1,popcnt"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("ssse3,sse4.1,popcnt")
#endif

namespace sse4_kernel {

#include "reader/kernels/block_loop.inl"

namespace {

TWO_LARGEST_ALWAYS_INLINE std::uint64_t bits_of(__m128i mask, int shift) {
  return std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(mask))} << shift;
}

// How many of the sixteen bytes (less '0') are digits after the last that is
// not: 0 to 16. Adding 0x76 with unsigned saturation sets bit 7 of exactly
// the bytes past 9, which movemask gathers; above them a sentinel bit stands
// for a non-digit before all sixteen, so that the leading zeros count the
// digits.
TWO_LARGEST_ALWAYS_INLINE int trailing_digit_count(__m128i from_zero) {
  const auto non_digits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_adds_epu8(from_zero, _mm_set1_epi8(0x76))));
  return std::countl_zero((non_digits << 16) | 0x8000U);
}

// White space by table: the byte at each low nibble is the one blank with
// that nibble (the others have bit 7 set, which no byte that looks them up
// can equal); a byte is white space when its lookup gives it back.
alignas(16) constexpr std::uint8_t blank_of_nibble[16] = {' ',  0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
                                                          0x88, '\t', '\n', '\v', '\f', '\r', 0x8e, 0x8f};

// The signs by the same kind of table.
alignas(16) constexpr std::uint8_t sign_of_nibble[16] = {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
                                                         0x88, 0x89, 0x8a, '+',  0x8c, '-',  0x8e, 0x8f};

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

// The sixteen bytes before `end`, less '0'.
TWO_LARGEST_ALWAYS_INLINE __m128i sixteen_before(const char* end) {
  return _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16)), _mm_set1_epi8('0'));
}

// The last `digit_count` (0 to 16) of sixteen bytes less '0' as four groups
// of four digits, one a 32-bit lane, the first the most significant: pairs,
// then fours, by multiply-adds.
TWO_LARGEST_ALWAYS_INLINE __m128i digit_fours(__m128i from_zero, int digit_count) {
  const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep_last_bytes + digit_count));
  const __m128i pairs = _mm_maddubs_epi16(_mm_and_si128(from_zero, keep), _mm_set1_epi16(0x010a));
  return _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));
}

// All ones in the 32-bit lanes of `values` that are at most `limit`, unsigned.
TWO_LARGEST_ALWAYS_INLINE __m128i at_most(__m128i values, std::uint32_t limit) {
  const __m128i limits = _mm_set1_epi32(static_cast<std::int32_t>(limit));
  return _mm_cmpeq_epi32(_mm_max_epu32(values, limits), limits);
}

// Two tokens' fours, packed side by side and joined into eights: the first
// token's first eight digits, then its last eight, then the second's.
TWO_LARGEST_ALWAYS_INLINE __m128i two_eights(__m128i first_fours, __m128i second_fours) {
  return _mm_madd_epi16(_mm_packus_epi32(first_fours, second_fours), _mm_set1_epi32(0x00012710));
}

struct sse4 {
  // What is neither blank, sign nor digit only matters as a whole: the
  // known bytes are ANDed over the block and gathered once.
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
    classes.others = static_cast<std::uint64_t>(_mm_movemask_epi8(all_known) ^ 0xffff);
    return classes;
  }

  // Without BMI, std::countr_zero branches on zero, which the ends past a
  // block's count meet at varying places; a top bit set spares the branch.
  static TWO_LARGEST_ALWAYS_INLINE std::ptrdiff_t lowest_bit_index(std::uint64_t bits) {
    return static_cast<unsigned>(std::countr_zero(bits | (std::uint64_t{1} << 63)));
  }

  static TWO_LARGEST_ALWAYS_INLINE int trailing_digits(const char* end) {
    return trailing_digit_count(sixteen_before(end));
  }

  static TWO_LARGEST_ALWAYS_INLINE std::uint64_t digits_value(const char* end, int digit_count) {
    const __m128i fours = digit_fours(sixteen_before(end), digit_count);
    const __m128i eights = two_eights(fours, fours);
    return std::uint64_t{static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights))} * 100'000'000U +
           static_cast<std::uint32_t>(_mm_extract_epi32(eights, 1));
  }

  // Four tiny tokens at once, one in each 32-bit lane: the four bytes before
  // each end hold its digits after the last byte that is not a digit, which
  // the block checks have shown to be its sign or a blank. False, with
  // nothing written, unless each token has one to three digits.
  static TWO_LARGEST_ALWAYS_INLINE bool convert_four_tiny(const char* const* ends, std::int32_t* values) {
    const auto four_before = [](const char* end) {
      std::int32_t bytes = 0;
      std::memcpy(&bytes, end - 4, sizeof bytes);
      return bytes;
    };
    const __m128i bytes =
        _mm_setr_epi32(four_before(ends[0]), four_before(ends[1]), four_before(ends[2]), four_before(ends[3]));
    const __m128i from_zero = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    // Each lane: the bytes up to its last non-digit.
    __m128i before_digits = _mm_cmpeq_epi8(_mm_max_epu8(from_zero, _mm_set1_epi8(10)), from_zero);
    before_digits = _mm_or_si128(before_digits, _mm_srli_epi32(before_digits, 8));
    before_digits = _mm_or_si128(before_digits, _mm_srli_epi32(before_digits, 16));
    const auto layout = static_cast<std::uint32_t>(_mm_movemask_epi8(before_digits));
    if (((layout & 0x8888U) | (~layout & 0x1111U)) != 0) {
      return false;
    }
    const __m128i last_non_digit = _mm_andnot_si128(_mm_srli_epi32(before_digits, 8), before_digits);
    const __m128i minus_byte = _mm_and_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('-')), last_non_digit);
    const __m128i negative = _mm_xor_si128(_mm_cmpeq_epi32(minus_byte, _mm_setzero_si128()), _mm_set1_epi8(-1));
    const __m128i digits = _mm_andnot_si128(before_digits, from_zero);
    const __m128i magnitudes =
        _mm_madd_epi16(_mm_maddubs_epi16(digits, _mm_set1_epi16(0x010a)), _mm_set1_epi32(0x00010064));
    const __m128i signed_values = _mm_sub_epi32(_mm_xor_si128(magnitudes, negative), negative);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values), signed_values);
    return true;
  }

  // What a pass's batches leave to check once at its end: a bit for each
  // digit count met, and, by lanes, the largest digits before each token's
  // last eight and the largest magnitude plus one where positive.
  struct batch_checks {
    std::uint32_t digit_counts;
    __m128i highest_eights;
    __m128i farthest;
  };

  // Whether every token of the batches had one to fifteen digits and a
  // value that fits.
  static TWO_LARGEST_ALWAYS_INLINE bool all_batches_taken(const batch_checks& checks) {
    const __m128i within = _mm_and_si128(at_most(checks.highest_eights, most_before_last_eight_digits),
                                         at_most(checks.farthest, most_magnitude_plus_positive));
    return batch_digit_counts_taken(checks.digit_counts) && _mm_movemask_epi8(within) == 0xffff;
  }

  // The minus before a token's digits, if it has one: the bytes (less '0')
  // that are '-' among the last `digit_count` and the one before them, where
  // the block checks have left only a sign or a blank.
  static TWO_LARGEST_ALWAYS_INLINE __m128i minus_before_digits(__m128i from_zero, int digit_count) {
    const __m128i minus = _mm_cmpeq_epi8(from_zero, _mm_set1_epi8('-' - '0'));
    return _mm_and_si128(minus, _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep_last_bytes + digit_count + 1)));
  }

  // What a batch needs of one token: its digits in fours, and its minus.
  struct token_parts {
    __m128i fours;
    __m128i minus;
  };

  // The parts of the token that ends at `end`; its digit count goes into
  // `checks`.
  static TWO_LARGEST_ALWAYS_INLINE token_parts parts_of(const char* end, batch_checks& checks) {
    const __m128i from_zero = sixteen_before(end);
    const int digit_count = trailing_digit_count(from_zero);
    checks.digit_counts |= digit_count_bit(digit_count);
    return {digit_fours(from_zero, digit_count), minus_before_digits(from_zero, digit_count)};
  }

  // The tokens of a batch, read by the block loop's template (which
  // cppcheck does not follow).
  // cppcheck-suppress unusedStructMember
  static constexpr int batch_size = 4;

  // Four tokens at once, from their ends alone, without a branch on what
  // they hold: their eights in 32-bit lanes, one token a lane, joined by a
  // 32-bit multiply that is exact for what all_batches_taken accepts; what
  // they need to be right goes into `checks`.
  static TWO_LARGEST_ALWAYS_INLINE void convert_batch(const char* const* ends, std::int32_t* values,
                                                      batch_checks& checks) {
    const token_parts a = parts_of(ends[0], checks);
    const token_parts b = parts_of(ends[1], checks);
    const token_parts c = parts_of(ends[2], checks);
    const token_parts d = parts_of(ends[3], checks);
    const __m128 ab_eights = _mm_castsi128_ps(two_eights(a.fours, b.fours));
    const __m128 cd_eights = _mm_castsi128_ps(two_eights(c.fours, d.fours));
    const __m128i high_eights = _mm_castps_si128(_mm_shuffle_ps(ab_eights, cd_eights, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i low_eights = _mm_castps_si128(_mm_shuffle_ps(ab_eights, cd_eights, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i magnitudes = _mm_add_epi32(_mm_mullo_epi32(high_eights, _mm_set1_epi32(100'000'000)), low_eights);
    // Each token's minus mask holds one 0xff at most: packing with signed
    // saturation keeps a lane's bytes nonzero exactly when they were, so
    // two packs leave one 32-bit lane a token.
    const __m128i minus = _mm_packs_epi16(_mm_packs_epi16(a.minus, b.minus), _mm_packs_epi16(c.minus, d.minus));
    const __m128i positive = _mm_cmpeq_epi32(minus, _mm_setzero_si128());
    checks.highest_eights = _mm_max_epu32(high_eights, checks.highest_eights);
    checks.farthest = _mm_max_epu32(_mm_sub_epi32(magnitudes, positive), checks.farthest);
    // Positive: -1 - (magnitude ^ -1) is the magnitude; negative: 0 - the
    // magnitude.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values), _mm_sub_epi32(positive, _mm_xor_si128(magnitudes, positive)));
  }

  // The pass by convert_tiny_fours_then_batches.
  // PERF NOTES (instructions an item on 10^6 random values, callgrind; the
  // whole program, the scan included)
  // - Four tokens a batch, joined in 32-bit lanes, against two in 64-bit
  //   ones: 75.0 against 80.2; the minus masks gathered by two packs, not by
  //   unpacks and a 64-bit compare; the digit counts checked by one bit set
  //   a token (73.8).
  // - Blocks classified by two lookups by low nibble (blanks, signs) and one
  //   signed compare (digits), not by four compares and an unsigned
  //   minimum: 70.2, and no spills.
  // - A token's non-digits found by one saturating add, not a minimum and a
  //   compare: 67.9.
  // - A digit count by movemask and bit scan, then a mask by table, costs
  //   fewer instructions than spreading the non-digits down the vector by
  //   shifts (eight), which the AVX2 kernel does two tokens at a time.
  static TWO_LARGEST_ALWAYS_INLINE int convert_tokens(const found_tokens& tokens, std::int32_t* values) {
    return convert_tiny_fours_then_batches<sse4>(tokens, values);
  }
};

}  // namespace

std::size_t read_whole_tokens(const char* buffer, std::size_t& begin, std::size_t end, std::int32_t* values,
                              std::size_t k, std::size_t count) {
  return read_tokens_in_blocks<sse4>(buffer, begin, end, values, k, count);
}

}  // namespace sse4_kernel

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif
