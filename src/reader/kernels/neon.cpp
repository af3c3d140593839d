// The fast path with AArch64's Advanced SIMD (NEON), which every AArch64 CPU
// has: blocks classified 16 bytes at a time, digits converted by widening
// pairwise adds, four tokens at a time.

#include <arm_neon.h>

#include <algorithm>
#include <array>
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
#include "reader/kernels/word_tricks.hpp"
#include "reader/token_rules.hpp"

#include "reader/kernels/target_begin.inl"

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

// The sixteen bytes before `token_end`, less '0'.
TWO_LARGEST_ALWAYS_INLINE uint8x16_t sixteen_before_neon(const char* token_end) {
  return vsubq_u8(vld1q_u8(reinterpret_cast<const std::uint8_t*>(token_end - 16)), vdupq_n_u8('0'));
}

// How many of the sixteen bytes (less '0') are digits after the last that is
// not: 0 to 16. The other bytes' mask narrowed to four bits a byte by one
// shift (the way Danila Kutenin gives NEON a movemask: "Porting x86 vector
// bitmask optimizations to Arm NEON", 2022), the last byte highest, so that
// the leading zeros count the digits (AArch64's clz gives 64 for none).
TWO_LARGEST_ALWAYS_INLINE int trailing_digit_count_neon(uint8x16_t from_zero) {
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

// The tiny batches and the batches of four.
struct neon_batches {
  using tiny_lanes = uint8x16_t;
  using bytes = uint8x16_t;
  using digit_groups = uint16x8_t;  // pairs of digits, weighted so that adjacent ones add up to fours
  using eights = uint32x4_t;
  using lanes = uint32x4_t;

  static constexpr std::size_t tiny_batch_size = 4;

  static TWO_LARGEST_ALWAYS_INLINE tiny_lanes four_before_each(const char* const* token_ends) {
    std::uint32_t words[4];
    for (std::size_t i = 0; i < 4; ++i) {
      std::memcpy(&words[i], token_ends[i] - 4, sizeof words[i]);
    }
    return vreinterpretq_u8_u32(vld1q_u32(words));
  }

  static TWO_LARGEST_ALWAYS_INLINE tiny_lanes bytes_before_digits(tiny_lanes bytes) {
    uint32x4_t before_digits = vreinterpretq_u32_u8(vcgtq_u8(vsubq_u8(bytes, vdupq_n_u8('0')), vdupq_n_u8(9)));
    before_digits = vorrq_u32(before_digits, vshrq_n_u32(before_digits, 8));
    return vreinterpretq_u8_u32(vorrq_u32(before_digits, vshrq_n_u32(before_digits, 16)));
  }

  // Each lane's first byte must be among them, and its last must not.
  static TWO_LARGEST_ALWAYS_INLINE bool one_to_three_digits_each(tiny_lanes before_digits) {
    const uint32x4_t misplaced =
        vandq_u32(veorq_u32(vreinterpretq_u32_u8(before_digits), vdupq_n_u32(0xff)), vdupq_n_u32(0xff0000ff));
    return vmaxvq_u32(misplaced) == 0;
  }

  static TWO_LARGEST_ALWAYS_INLINE void write_tiny_values(std::int32_t* values, tiny_lanes bytes,
                                                          tiny_lanes before_digits) {
    const uint32x4_t before = vreinterpretq_u32_u8(before_digits);
    const uint32x4_t last_non_digit = vbicq_u32(before, vshrq_n_u32(before, 8));
    const uint32x4_t minus = vandq_u32(vreinterpretq_u32_u8(vceqq_u8(bytes, vdupq_n_u8('-'))), last_non_digit);
    const uint32x4_t negative = vtstq_u32(minus, minus);
    const uint8x16_t digits = vbicq_u8(vsubq_u8(bytes, vdupq_n_u8('0')), before_digits);
    const uint16x8_t pairs = vpaddlq_u8(vmulq_u8(digits, vld1q_u8(ten_one)));
    const uint32x4_t magnitudes = vpaddlq_u16(vmulq_u16(pairs, vld1q_u16(hundred_one)));
    vst1q_s32(values, vreinterpretq_s32_u32(vsubq_u32(veorq_u32(magnitudes, negative), negative)));
  }

  static TWO_LARGEST_ALWAYS_INLINE bytes sixteen_before(const char* token_end) {
    return sixteen_before_neon(token_end);
  }

  static TWO_LARGEST_ALWAYS_INLINE int trailing_digit_count(bytes from_zero) {
    return trailing_digit_count_neon(from_zero);
  }

  static TWO_LARGEST_ALWAYS_INLINE digit_groups group_digits(bytes from_zero, int digit_count) {
    return vmulq_u16(digit_pairs(from_zero, digit_count), vld1q_u16(hundred_one));
  }

  static TWO_LARGEST_ALWAYS_INLINE bytes minus_before_digits(bytes from_zero, int digit_count) {
    return vandq_u8(vceqq_u8(from_zero, vdupq_n_u8(static_cast<std::uint8_t>('-' - '0'))),
                    vld1q_u8(keep_last_bytes + digit_count + 1));
  }

  // By pairwise adds across the two tokens.
  static TWO_LARGEST_ALWAYS_INLINE eights two_eights(digit_groups first, digit_groups second) {
    const uint16x8_t fours = vpaddq_u16(first, second);
    const uint16x8_t ten_thousands = vld1q_u16(ten_thousand_one_16);
    return vpaddq_u32(vmull_u16(vget_low_u16(fours), vget_low_u16(ten_thousands)),
                      vmull_high_u16(fours, ten_thousands));
  }

  static TWO_LARGEST_ALWAYS_INLINE lanes high_eights(eights ab, eights cd) { return vuzp1q_u32(ab, cd); }

  static TWO_LARGEST_ALWAYS_INLINE lanes low_eights(eights ab, eights cd) { return vuzp2q_u32(ab, cd); }

  static TWO_LARGEST_ALWAYS_INLINE lanes join_eights(lanes high, lanes low) {
    return vmlaq_n_u32(low, high, 100'000'000U);
  }

  // Pairwise maxima keep a group's bytes nonzero exactly when they were, so
  // two rounds leave one 32-bit lane a token.
  static TWO_LARGEST_ALWAYS_INLINE lanes positive_lanes(bytes a, bytes b, bytes c, bytes d) {
    return vceqzq_u32(vreinterpretq_u32_u8(vpmaxq_u8(vpmaxq_u8(a, b), vpmaxq_u8(c, d))));
  }

  static TWO_LARGEST_ALWAYS_INLINE lanes lane_max(lanes a, lanes b) { return vmaxq_u32(a, b); }

  static TWO_LARGEST_ALWAYS_INLINE lanes lane_difference(lanes a, lanes b) { return vsubq_u32(a, b); }

  // Positive: -1 - (magnitude ^ -1) is the magnitude; negative: 0 - the
  // magnitude.
  static TWO_LARGEST_ALWAYS_INLINE void write_values(std::int32_t* values, lanes magnitudes, lanes positive) {
    vst1q_s32(values, vreinterpretq_s32_u32(vsubq_u32(positive, veorq_u32(magnitudes, positive))));
  }

  static TWO_LARGEST_ALWAYS_INLINE bool lanes_at_most(lanes values, std::uint32_t limit) {
    return vmaxvq_u32(values) <= limit;
  }
};

struct neon_blocks {
  // A byte's class is the AND of two table lookups, by its low and by its
  // high nibble (the way simdjson classifies JSON's bytes: Langdale and
  // Lemire, "Parsing Gigabytes of JSON per Second", 2019): each class bit
  // stands for one set of high nibbles times one set of low ones, so it is
  // exact. No class at all is a byte of another kind; `others` is one bit
  // for the block.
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

  // AArch64's rbit and clz.
  static TWO_LARGEST_ALWAYS_INLINE std::ptrdiff_t lowest_bit_index(std::uint64_t bits) {
    return std::countr_zero(bits);
  }
};

struct neon_digits {
  static TWO_LARGEST_ALWAYS_INLINE int trailing_digits(const char* token_end) {
    return trailing_digit_count_neon(sixteen_before_neon(token_end));
  }

  // The pairs multiplied by their weights and summed pairwise into fours and
  // the two eights, whose products never leave their lanes.
  static TWO_LARGEST_ALWAYS_INLINE std::uint64_t digits_value(const char* token_end, int digit_count) {
    const uint16x8_t pairs = digit_pairs(sixteen_before_neon(token_end), digit_count);
    const uint32x4_t fours = vpaddlq_u16(vmulq_u16(pairs, vld1q_u16(hundred_one)));
    const uint64x2_t eights = vpaddlq_u32(vmulq_u32(fours, vld1q_u32(ten_thousand_one)));
    return vgetq_lane_u64(eights, 0) * 100'000'000U + vgetq_lane_u64(eights, 1);
  }
};

struct neon {
  using blocks = neon_blocks;
  using digits = neon_digits;
  using tiny_batches = neon_batches;
  using batches = batches_of_four<neon_batches>;
  // Its measured choices: doc/performance.md, "The NEON kernel".
};
static_assert(batch_kernel<neon>);

}  // namespace

read_whole_tokens_function* const neon_kernel::read_whole_tokens = read_tokens_in_blocks<neon>;

#include "reader/kernels/target_end.inl"
