// The fast path with AArch64's Advanced SIMD (NEON), which every AArch64 CPU
// has: blocks classified 16 bytes at a time, digits converted by widening
// pairwise adds, four tokens at a time.

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <arm_neon.h>

#include "reader/kernels/blocks.hpp"
#include "reader/kernels/dispatch.hpp"
#include "reader/kernels/inlining.hpp"
#include "reader/kernels/keep_last_bytes.hpp"
#include "reader/kernels/word_tricks.hpp"
#include "reader/token_rules.hpp"

namespace neon_kernel {

#include "reader/kernels/block_loop.inl"

namespace {

// NEON has no byte mask instruction of its own: each byte of a mask keeps
// its bit of the lane's eight, and three pairwise additions sum a block's
// 64 into one word, byte i into bit i.
alignas(16) constexpr std::uint8_t bit_of_byte[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};

TWO_LARGEST_ALWAYS_INLINE std::uint64_t gather_bits(const uint8x16_t (&masks)[4]) {
  const uint8x16_t bits = vld1q_u8(bit_of_byte);
  const uint8x16_t low = vpaddq_u8(vandq_u8(masks[0], bits), vandq_u8(masks[1], bits));
  const uint8x16_t high = vpaddq_u8(vandq_u8(masks[2], bits), vandq_u8(masks[3], bits));
  const uint8x16_t quarter = vpaddq_u8(low, high);
  return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(quarter, quarter)), 0);
}

// The class bits of classify_block, and its tables: \t to \r (high nibble
// 0, low 9 to 13), the blank (2, 0), '+' and '-' (2, 11 and 13), the digits
// (3, 0 to 9).
constexpr std::uint8_t control_blank = 1;
constexpr std::uint8_t blank = 2;
constexpr std::uint8_t sign = 4;
constexpr std::uint8_t digit = 8;

// By low nibble and by high nibble, the classes whose bytes have it.
alignas(16) constexpr std::array<std::uint8_t, 16> class_of_low_nibble = [] {
  std::array<std::uint8_t, 16> classes{};
  for (int nibble = 0; nibble < 16; ++nibble) {
    classes[static_cast<std::size_t>(nibble)] =
        static_cast<std::uint8_t>((nibble >= 9 && nibble <= 13 ? control_blank : 0) | (nibble == 0 ? blank : 0) |
                                  (nibble == 11 || nibble == 13 ? sign : 0) | (nibble <= 9 ? digit : 0));
  }
  return classes;
}();
alignas(16) constexpr std::array<std::uint8_t, 16> class_of_high_nibble = {control_blank, 0, blank | sign, digit};

// The weights of the digits in a pair, of the pairs in a four and of the
// fours in an eight, the more significant first.
alignas(16) constexpr std::uint8_t ten_one[16] = {10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1};
alignas(16) constexpr std::uint16_t hundred_one[8] = {100, 1, 100, 1, 100, 1, 100, 1};
alignas(16) constexpr std::uint32_t ten_thousand_one[4] = {10000, 1, 10000, 1};
alignas(16) constexpr std::uint16_t ten_thousand_one_16[8] = {10000, 1, 10000, 1, 10000, 1, 10000, 1};

// The sixteen bytes before `end`, less '0'.
TWO_LARGEST_ALWAYS_INLINE uint8x16_t sixteen_before(const char* end) {
  return vsubq_u8(vld1q_u8(reinterpret_cast<const std::uint8_t*>(end - 16)), vdupq_n_u8('0'));
}

// How many of the sixteen bytes (less '0') are digits after the last that is
// not: 0 to 16. The other bytes' mask narrowed to four bits a byte by one
// shift (the way Danila Kutenin gives NEON a movemask: "Porting x86 vector
// bitmask optimizations to Arm NEON", 2022), the last byte highest, so that
// the leading zeros count the digits (AArch64's clz gives 64 for none).
TWO_LARGEST_ALWAYS_INLINE int trailing_digit_count(uint8x16_t from_zero) {
  const uint8x16_t others = vcgtq_u8(from_zero, vdupq_n_u8(9));
  const uint8x8_t nibbles = vshrn_n_u16(vreinterpretq_u16_u8(others), 4);
  return std::countl_zero(vget_lane_u64(vreinterpret_u64_u8(nibbles), 0)) / 4;
}

// The last `digit_count` (0 to 16) of sixteen bytes less '0', as the
// values of their eight pairs of digits, the first the most significant.
TWO_LARGEST_ALWAYS_INLINE uint16x8_t digit_pairs(uint8x16_t from_zero, int digit_count) {
  const uint8x16_t digits = vandq_u8(from_zero, vld1q_u8(keep_last_bytes + digit_count));
  return vpaddlq_u8(vmulq_u8(digits, vld1q_u8(ten_one)));
}

struct neon {
  // A byte's class is the AND of two table lookups, by its low and by its
  // high nibble (the way simdjson classifies JSON's bytes: Langdale and
  // Lemire, "Parsing Gigabytes of JSON per Second", 2019): each class bit
  // stands for one set of high nibbles times one set of low ones, so it is
  // exact. No class at all is a byte of another kind.
  static TWO_LARGEST_ALWAYS_INLINE block_classes classify_block(const char* p) {
    const uint8x16_t by_low = vld1q_u8(class_of_low_nibble.data());
    const uint8x16_t by_high = vld1q_u8(class_of_high_nibble.data());
    uint8x16_t spaces[4];
    uint8x16_t signs[4];
    uint8x16_t least_class = vdupq_n_u8(0xff);
    for (int i = 0; i < 4; ++i) {
      const uint8x16_t bytes = vld1q_u8(reinterpret_cast<const std::uint8_t*>(p) + std::ptrdiff_t{16} * i);
      const uint8x16_t classes =
          vandq_u8(vqtbl1q_u8(by_low, vandq_u8(bytes, vdupq_n_u8(0x0f))), vqtbl1q_u8(by_high, vshrq_n_u8(bytes, 4)));
      spaces[i] = vtstq_u8(classes, vdupq_n_u8(control_blank | blank));
      signs[i] = vtstq_u8(classes, vdupq_n_u8(sign));
      least_class = vminq_u8(least_class, classes);
    }
    return {gather_bits(spaces), gather_bits(signs), static_cast<std::uint64_t>(vminvq_u8(least_class) == 0)};
  }

  static TWO_LARGEST_ALWAYS_INLINE int trailing_digits(const char* end) {
    return trailing_digit_count(sixteen_before(end));
  }

  // The pairs multiplied by their weights and summed pairwise into fours and
  // the two eights, whose products never leave their lanes.
  static TWO_LARGEST_ALWAYS_INLINE std::uint64_t digits_value(const char* end, int digit_count) {
    const uint16x8_t pairs = digit_pairs(sixteen_before(end), digit_count);
    const uint32x4_t fours = vpaddlq_u16(vmulq_u16(pairs, vld1q_u16(hundred_one)));
    const uint64x2_t eights = vpaddlq_u32(vmulq_u32(fours, vld1q_u32(ten_thousand_one)));
    return vgetq_lane_u64(eights, 0) * 100'000'000U + vgetq_lane_u64(eights, 1);
  }

  // Four tiny tokens at once, one in each 32-bit lane: the four bytes before
  // each end hold its digits after the last byte that is not a digit, which
  // the block checks have shown to be its sign or a blank. False, with
  // nothing written, unless each token has one to three digits.
  static TWO_LARGEST_ALWAYS_INLINE bool convert_four_tiny(const char* const* ends, std::int32_t* values) {
    std::uint32_t words[4];
    for (int i = 0; i < 4; ++i) {
      std::memcpy(&words[i], ends[i] - 4, sizeof words[i]);
    }
    const uint8x16_t bytes = vreinterpretq_u8_u32(vld1q_u32(words));
    const uint8x16_t from_zero = vsubq_u8(bytes, vdupq_n_u8('0'));
    // Each lane: the bytes up to its last non-digit; its first byte must be
    // one of them, and its last must not.
    uint32x4_t before_digits = vreinterpretq_u32_u8(vcgtq_u8(from_zero, vdupq_n_u8(9)));
    before_digits = vorrq_u32(before_digits, vshrq_n_u32(before_digits, 8));
    before_digits = vorrq_u32(before_digits, vshrq_n_u32(before_digits, 16));
    const uint32x4_t misplaced = vandq_u32(veorq_u32(before_digits, vdupq_n_u32(0xff)), vdupq_n_u32(0xff0000ff));
    if (vmaxvq_u32(misplaced) != 0) {
      return false;
    }
    const uint32x4_t last_non_digit = vbicq_u32(before_digits, vshrq_n_u32(before_digits, 8));
    const uint32x4_t minus = vandq_u32(vreinterpretq_u32_u8(vceqq_u8(bytes, vdupq_n_u8('-'))), last_non_digit);
    const uint32x4_t negative = vtstq_u32(minus, minus);
    const uint8x16_t digits = vbicq_u8(from_zero, vreinterpretq_u8_u32(before_digits));
    const uint16x8_t pairs = vpaddlq_u8(vmulq_u8(digits, vld1q_u8(ten_one)));
    const uint32x4_t magnitudes = vpaddlq_u16(vmulq_u16(pairs, vld1q_u16(hundred_one)));
    const uint32x4_t signed_values = vsubq_u32(veorq_u32(magnitudes, negative), negative);
    vst1q_s32(values, vreinterpretq_s32_u32(signed_values));
    return true;
  }

  // What a pass's batches leave to check once at its end: a bit for each
  // digit count met, and, by lanes, the largest digits before each token's
  // last eight and the largest magnitude plus one where positive.
  struct batch_checks {
    std::uint32_t digit_counts;
    uint32x4_t highest_eights;
    uint32x4_t farthest;
  };

  // Whether every token of the batches had one to fifteen digits and a
  // value that fits.
  static TWO_LARGEST_ALWAYS_INLINE bool all_batches_taken(const batch_checks& checks) {
    return batch_digit_counts_taken(checks.digit_counts) &&
           vmaxvq_u32(checks.highest_eights) <= most_before_last_eight_digits &&
           vmaxvq_u32(checks.farthest) <= most_magnitude_plus_positive;
  }

  // What a batch needs of one token: its pairs of digits, weighted so that
  // adjacent ones add up to its fours, and its minus.
  struct token_parts {
    uint16x8_t weighted_pairs;
    uint8x16_t minus;
  };

  // The parts of the token that ends at `end`; its minus is among the bytes
  // (less '0') that are '-' the last digit_count and the one before them,
  // where the block checks have left only a sign or a blank.
  static TWO_LARGEST_ALWAYS_INLINE token_parts parts_of(const char* end, batch_checks& checks) {
    const uint8x16_t from_zero = sixteen_before(end);
    const int digit_count = trailing_digit_count(from_zero);
    checks.digit_counts |= digit_count_bit(digit_count);
    const uint8x16_t minus = vandq_u8(vceqq_u8(from_zero, vdupq_n_u8(static_cast<std::uint8_t>('-' - '0'))),
                                      vld1q_u8(keep_last_bytes + digit_count + 1));
    return {vmulq_u16(digit_pairs(from_zero, digit_count), vld1q_u16(hundred_one)), minus};
  }

  // Two tokens' eights: the first token's first eight digits, then its last
  // eight, then the second's, by pairwise adds across the two.
  static TWO_LARGEST_ALWAYS_INLINE uint32x4_t two_eights(const token_parts& first, const token_parts& second) {
    const uint16x8_t fours = vpaddq_u16(first.weighted_pairs, second.weighted_pairs);
    const uint16x8_t ten_thousands = vld1q_u16(ten_thousand_one_16);
    return vpaddq_u32(vmull_u16(vget_low_u16(fours), vget_low_u16(ten_thousands)),
                      vmull_high_u16(fours, ten_thousands));
  }

  // The tokens of a batch, read by the block loop's template (which
  // cppcheck does not follow).
  // cppcheck-suppress unusedStructMember
  static constexpr int batch_size = 4;

  // Four tokens at once, from their ends alone, without a branch on what
  // they hold: their eights in 32-bit lanes, one token a lane, joined by a
  // 32-bit multiply-add that is exact for what all_batches_taken accepts;
  // what they need to be right goes into `checks`.
  static TWO_LARGEST_ALWAYS_INLINE void convert_batch(const char* const* ends, std::int32_t* values,
                                                      batch_checks& checks) {
    const token_parts a = parts_of(ends[0], checks);
    const token_parts b = parts_of(ends[1], checks);
    const token_parts c = parts_of(ends[2], checks);
    const token_parts d = parts_of(ends[3], checks);
    const uint32x4_t ab_eights = two_eights(a, b);
    const uint32x4_t cd_eights = two_eights(c, d);
    const uint32x4_t high_eights = vuzp1q_u32(ab_eights, cd_eights);
    const uint32x4_t magnitudes = vmlaq_n_u32(vuzp2q_u32(ab_eights, cd_eights), high_eights, 100'000'000U);
    // Each token's minus mask holds one 0xff at most: pairwise maxima keep a
    // group's bytes nonzero exactly when they were, so two rounds leave one
    // 32-bit lane a token.
    const uint8x16_t minus = vpmaxq_u8(vpmaxq_u8(a.minus, b.minus), vpmaxq_u8(c.minus, d.minus));
    const uint32x4_t positive = vceqzq_u32(vreinterpretq_u32_u8(minus));
    checks.highest_eights = vmaxq_u32(checks.highest_eights, high_eights);
    checks.farthest = vmaxq_u32(checks.farthest, vsubq_u32(magnitudes, positive));
    // Positive: -1 - (magnitude ^ -1) is the magnitude; negative: 0 - the
    // magnitude.
    vst1q_s32(values, vreinterpretq_s32_u32(vsubq_u32(positive, veorq_u32(magnitudes, positive))));
  }

  // The pass by convert_tiny_fours_then_batches.
  // PERF NOTES (instructions an item on random, under qemu)
  // - Two tokens share the multiplies from their fours on: vpaddq adds
  //   across both vectors, so that one umull pair and one addp make both
  //   numbers (69 against 74 a token at a time).
  // - Four tokens a batch, joined in 32-bit lanes by one multiply-add, their
  //   minus masks by pairwise maxima and their digit counts by one bit set a
  //   token, against two joined in 64-bit lanes and signed in scalar code:
  //   58.5 against 65.9.
  static TWO_LARGEST_ALWAYS_INLINE int convert_tokens(const found_tokens& tokens, std::int32_t* values) {
    return convert_tiny_fours_then_batches<neon>(tokens, values);
  }
};

}  // namespace

std::size_t read_whole_tokens(const char* buffer, std::size_t& begin, std::size_t end, std::int32_t* values,
                              std::size_t k, std::size_t count) {
  return read_tokens_in_blocks<neon>(buffer, begin, end, values, k, count);
}

}  // namespace neon_kernel
