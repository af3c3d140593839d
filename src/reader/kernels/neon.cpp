// The fast path with AArch64's Advanced SIMD (NEON), which every AArch64 CPU
// has: blocks classified 16 bytes at a time, digits converted by widening
// pairwise adds, four tokens at a time.

#include <arm_neon.h>

#include <array>

#include "reader/kernels/keep_last_bytes.hpp"

#define TWO_LARGEST_KERNEL neon
#include "reader/kernels/block_loop/begin.inl"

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

// Where a block's tokens are.
struct neon_blocks {
  // A byte's class is the AND of two table lookups, by its low and by its
  // high nibble (the way simdjson classifies JSON's bytes: Langdale and
  // Lemire, "Parsing Gigabytes of JSON per Second", 2019): each class bit
  // stands for one set of high nibbles times one set of low ones, so it is
  // exact. No class at all is a byte of another kind; `others` is one bit
  // for the block.
  static TWO_LARGEST_ALWAYS_INLINE block_classes classify_block(const char* block) {
    constexpr int vector_bytes = sizeof(uint8x16_t);
    const uint8x16_t by_low = vld1q_u8(class_of_low_nibble.data());
    const uint8x16_t by_high = vld1q_u8(class_of_high_nibble.data());
    uint8x16_t spaces[block_bytes / vector_bytes];
    uint8x16_t signs[block_bytes / vector_bytes];
    uint8x16_t least_class = vdupq_n_u8(0xff);
    for (int i = 0; i < block_bytes / vector_bytes; ++i) {
      const uint8x16_t bytes =
          vld1q_u8(reinterpret_cast<const std::uint8_t*>(block) + std::ptrdiff_t{vector_bytes} * i);
      const uint8x16_t classes =
          vandq_u8(vqtbl1q_u8(by_low, vandq_u8(bytes, vdupq_n_u8(0x0f))), vqtbl1q_u8(by_high, vshrq_n_u8(bytes, 4)));
      spaces[i] = vtstq_u8(classes, vdupq_n_u8(control_blank | blank));
      signs[i] = vtstq_u8(classes, vdupq_n_u8(sign));
      least_class = vminq_u8(least_class, classes);
    }
    return {gather_bits(spaces), gather_bits(signs), static_cast<std::uint64_t>(vminvq_u8(least_class) == 0)};
  }
};

// The weights of the digits in a pair, of the pairs in a four and of the
// fours in an eight, the more significant first.
alignas(16) constexpr std::uint8_t ten_one[16] = {10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1};
alignas(16) constexpr std::uint16_t hundred_one[8] = {100, 1, 100, 1, 100, 1, 100, 1};
alignas(16) constexpr std::uint32_t ten_thousand_one[4] = {10000, 1, 10000, 1};
alignas(16) constexpr std::uint16_t ten_thousand_one_16[8] = {10000, 1, 10000, 1, 10000, 1, 10000, 1};

// Tiny tokens four at a time, a 32-bit lane each.
struct neon_tiny_batches {
  static constexpr std::size_t tiny_batch_size = sizeof(uint8x16_t) / tiny_reach;

  static TWO_LARGEST_ALWAYS_INLINE bool convert_tiny_batch(const char* const* token_ends, std::int32_t* values) {
    const std::int32_t words[tiny_batch_size] = {bytes_before_tiny(token_ends[0]), bytes_before_tiny(token_ends[1]),
                                                 bytes_before_tiny(token_ends[2]), bytes_before_tiny(token_ends[3])};
    const uint8x16_t bytes = vreinterpretq_u8_s32(vld1q_s32(words));
    // All ones in each lane's bytes up to its last that is not a digit.
    uint32x4_t before = vreinterpretq_u32_u8(vcgtq_u8(vsubq_u8(bytes, vdupq_n_u8('0')), vdupq_n_u8(9)));
    before = vorrq_u32(before, vshrq_n_u32(before, 8));
    before = vorrq_u32(before, vshrq_n_u32(before, 16));
    // One to three digits: each lane's first byte among those, its last not.
    const uint32x4_t misplaced = vandq_u32(veorq_u32(before, vdupq_n_u32(0xff)), vdupq_n_u32(0xff0000ff));
    if (vmaxvq_u32(misplaced) != 0) {
      return false;
    }
    const uint32x4_t last_non_digit = vbicq_u32(before, vshrq_n_u32(before, 8));
    const uint32x4_t minus = vandq_u32(vreinterpretq_u32_u8(vceqq_u8(bytes, vdupq_n_u8('-'))), last_non_digit);
    const uint32x4_t negative = vtstq_u32(minus, minus);
    const uint8x16_t digits = vbicq_u8(vsubq_u8(bytes, vdupq_n_u8('0')), vreinterpretq_u8_u32(before));
    const uint16x8_t pairs = vpaddlq_u8(vmulq_u8(digits, vld1q_u8(ten_one)));
    const uint32x4_t magnitudes = vpaddlq_u16(vmulq_u16(pairs, vld1q_u16(hundred_one)));
    vst1q_s32(values, vreinterpretq_s32_u32(vsubq_u32(veorq_u32(magnitudes, negative), negative)));
    return true;
  }
};

// The hook_reach bytes before `token_end`, less '0'.
TWO_LARGEST_ALWAYS_INLINE uint8x16_t sixteen_before(const char* token_end) {
  static_assert(hook_reach == sizeof(uint8x16_t));
  return vsubq_u8(vld1q_u8(reinterpret_cast<const std::uint8_t*>(token_end - hook_reach)), vdupq_n_u8('0'));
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

// Batches of four tokens, one a 32-bit lane, each magnitude joined as its
// digits before the last eight times 10^8 plus the last eight
// (token_rules.hpp says why the checks make that exact).
// Its measured choices: doc/performance.md, "The NEON kernel".
struct neon_four_tokens {
  static constexpr std::size_t batch_size = 4;

  // A bit for each digit count met, and by lanes the largest digits before
  // each token's last eight and the largest magnitude plus one where
  // positive.
  struct batch_checks {
    std::uint32_t digit_counts;
    uint32x4_t highest_eights;
    uint32x4_t largest_magnitude_plus_positive;
  };

  // A token's pairs of digits, weighted so that adjacent ones add up to
  // fours, and nonzero bytes where the byte just before its digits is '-'
  // (the block checks have left only a sign or a blank there).
  struct token_parts {
    uint16x8_t pairs;
    uint8x16_t minus;
  };

  // The parts of the token that ends at `token_end`; its digit count goes
  // into `checks`, none (a sign alone) and sixteen (sixteen or more) being
  // counts that fail them.
  static TWO_LARGEST_ALWAYS_INLINE token_parts parts_of(const char* token_end, batch_checks& checks) {
    const uint8x16_t from_zero = sixteen_before(token_end);
    const int digit_count = trailing_digit_count(from_zero);
    checks.digit_counts |= std::uint32_t{1} << digit_count;
    const uint8x16_t minus = vandq_u8(vceqq_u8(from_zero, vdupq_n_u8(static_cast<std::uint8_t>('-' - '0'))),
                                      vld1q_u8(keep_last_bytes + digit_count + 1));
    return {vmulq_u16(digit_pairs(from_zero, digit_count), vld1q_u16(hundred_one)), minus};
  }

  // Two tokens' eights by pairwise adds across both: one umull pair and one
  // addp make both numbers.
  static TWO_LARGEST_ALWAYS_INLINE uint32x4_t two_eights(uint16x8_t first, uint16x8_t second) {
    const uint16x8_t fours = vpaddq_u16(first, second);
    const uint16x8_t ten_thousands = vld1q_u16(ten_thousand_one_16);
    return vpaddq_u32(vmull_u16(vget_low_u16(fours), vget_low_u16(ten_thousands)),
                      vmull_high_u16(fours, ten_thousands));
  }

  // Four tokens at once, from their ends alone. Pairwise maxima keep a
  // group's bytes nonzero exactly when they were, so two rounds of them
  // leave one 32-bit lane a token's minus.
  static TWO_LARGEST_ALWAYS_INLINE void convert_batch(const char* const* token_ends, std::int32_t* values,
                                                      batch_checks& checks) {
    const token_parts a = parts_of(token_ends[0], checks);
    const token_parts b = parts_of(token_ends[1], checks);
    const token_parts c = parts_of(token_ends[2], checks);
    const token_parts d = parts_of(token_ends[3], checks);
    const uint32x4_t ab = two_eights(a.pairs, b.pairs);
    const uint32x4_t cd = two_eights(c.pairs, d.pairs);
    const uint32x4_t high = vuzp1q_u32(ab, cd);
    const uint32x4_t magnitudes = vmlaq_n_u32(vuzp2q_u32(ab, cd), high, ten_to_the_8);
    const uint32x4_t positive =
        vceqzq_u32(vreinterpretq_u32_u8(vpmaxq_u8(vpmaxq_u8(a.minus, b.minus), vpmaxq_u8(c.minus, d.minus))));
    checks.highest_eights = vmaxq_u32(checks.highest_eights, high);
    // All ones is -1: the magnitude plus one where positive.
    checks.largest_magnitude_plus_positive =
        vmaxq_u32(checks.largest_magnitude_plus_positive, vsubq_u32(magnitudes, positive));
    // Positive: -1 - (magnitude ^ -1) is the magnitude; negative: 0 - the
    // magnitude.
    vst1q_s32(values, vreinterpretq_s32_u32(vsubq_u32(positive, veorq_u32(magnitudes, positive))));
  }

  static TWO_LARGEST_ALWAYS_INLINE bool all_batches_taken(const batch_checks& checks) {
    const std::uint32_t failing_counts = (std::uint32_t{1} << 0) | (std::uint32_t{1} << hook_reach);
    return (checks.digit_counts & failing_counts) == 0 &&
           vmaxvq_u32(checks.highest_eights) <= most_before_last_eight_digits &&
           vmaxvq_u32(checks.largest_magnitude_plus_positive) <= most_magnitude_plus_positive;
  }
};

// The careful digits: the pairs multiplied by their weights and summed
// pairwise into fours and the two eights, whose products never leave their
// lanes.
struct neon_digits {
  static TWO_LARGEST_ALWAYS_INLINE int trailing_digits(const char* token_end) {
    return trailing_digit_count(sixteen_before(token_end));
  }

  static TWO_LARGEST_ALWAYS_INLINE std::uint64_t digits_value(const char* token_end, int digit_count) {
    const uint16x8_t pairs = digit_pairs(sixteen_before(token_end), digit_count);
    const uint32x4_t fours = vpaddlq_u16(vmulq_u16(pairs, vld1q_u16(hundred_one)));
    const uint64x2_t eights = vpaddlq_u32(vmulq_u32(fours, vld1q_u32(ten_thousand_one)));
    return vgetq_lane_u64(eights, 0) * ten_to_the_8 + vgetq_lane_u64(eights, 1);
  }
};

struct neon {
  using blocks = neon_blocks;
  using tiny_batches = neon_tiny_batches;
  using batches = neon_four_tokens;
  using digits = neon_digits;
  static constexpr optional_hooks brings{.batches = true};
};
static_assert(block_loop_kernel<neon>);

}  // namespace

read_whole_tokens_function* const read_whole_tokens = read_tokens_in_blocks<neon>;
const kernel_stages stages = stages_of<neon>();

#include "reader/kernels/block_loop/end.inl"
