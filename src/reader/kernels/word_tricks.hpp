#ifndef TWO_LARGEST_READER_KERNELS_WORD_TRICKS_HPP
#define TWO_LARGEST_READER_KERNELS_WORD_TRICKS_HPP

// Word-at-a-time tricks of the reader's fast path, one a function: classing
// the bytes of a word and converting runs of digits without a loop per byte
// (SIMD within a register, "SWAR"). Plain C++ for any host: the portable
// kernel's blocks and digits are made of them, at the end of this file.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "reader/kernels/kernel_contract.hpp"
#include "reader/token_rules.hpp"

namespace two_largest_reader {

constexpr std::uint64_t repeat_byte(std::uint8_t byte) { return 0x0101010101010101U * byte; }

constexpr std::uint64_t reverse_bytes(std::uint64_t word) {
  std::uint64_t reversed = 0;
  for (int i = 0; i < 8; ++i) {
    reversed = (reversed << 8) | (word & 0xff);
    word >>= 8;
  }
  return reversed;
}

// Eight bytes from p, the first in the lowest byte on any host.
inline std::uint64_t load_eight(const char* p) {
  std::uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    word = reverse_bytes(word);
  }
  return word;
}

// Bit 7 of every byte gathered into one bit a byte, byte j into bit j.
constexpr std::uint64_t gather_high_bits(std::uint64_t word) {
  // Bit 7 of byte j, times the magic, lands in bit 56 + j; no two of the
  // partial products meet, so nothing carries.
  return (((word & repeat_byte(0x80)) >> 7) * 0x0102040810204080U) >> 56;
}

// Bit 7 of each byte set where the byte equals `byte`, exactly: nothing
// carries from one byte into the next (the exact zero-byte test of Warren,
// Hacker's Delight, section 6-1, applied to the xor).
constexpr std::uint64_t bytes_equal(std::uint64_t word, std::uint8_t byte) {
  const std::uint64_t difference = word ^ repeat_byte(byte);
  return ~(((difference & repeat_byte(0x7f)) + repeat_byte(0x7f)) | difference) & repeat_byte(0x80);
}

// Bit 7 of each byte set where the byte is not '0' to '9': the xor with '0'
// leaves a digit at most 9, and adding 0x76 to the low seven bits sets bit 7
// from 10 up without carrying into the next byte.
constexpr std::uint64_t non_digit_bytes(std::uint64_t word) {
  const std::uint64_t digit_xor = word ^ repeat_byte('0');
  return (((digit_xor & repeat_byte(0x7f)) + repeat_byte(0x80 - 10)) | digit_xor) & repeat_byte(0x80);
}

// The classes of the eight bytes of a word: spaces and signs in the low 8
// bits, others as bit 7 of each byte.
constexpr block_classes classify_word(std::uint64_t word) {
  const std::uint64_t high = word & repeat_byte(0x80);
  const std::uint64_t low7 = word & repeat_byte(0x7f);
  // \t to \r: bit 7 clear, low7 at least 9 and below 14.
  const std::uint64_t control = (low7 + repeat_byte(0x80 - 9)) & ~(low7 + repeat_byte(0x80 - 14)) & ~high;
  const std::uint64_t spaces = control | bytes_equal(word, ' ');
  const std::uint64_t signs = bytes_equal(word, '-') | bytes_equal(word, '+');
  return {gather_high_bits(spaces), gather_high_bits(signs), non_digit_bytes(word) & ~spaces & ~signs};
}

// The number that eight digit values (0 to 9, one a byte) spell, the first
// byte the most significant digit: pairs by one multiply-and-shift, then
// fours and the eight by two multiplies whose partial products line up in
// the high half (the eight-digit conversion that Daniel Lemire describes,
// "Quickly parsing eight digits", 2018, and fast_float uses).
constexpr std::uint64_t eight_digits_value(std::uint64_t digit_values) {
  std::uint64_t values = digit_values * 10 + (digit_values >> 8);  // pairs of digits
  values = (((values & 0x000000ff000000ffU) * (100 + (1000000ULL << 32))) +
            (((values >> 16) & 0x000000ff000000ffU) * (1 + (10000ULL << 32)))) >>
           32;
  return values;
}

// The bytes of a word that hold the last `count` (0 to 8) bytes of a run
// loaded with load_eight: the highest ones.
constexpr std::uint64_t last_bytes_mask(int count) {
  return count <= 0 ? 0 : count >= 8 ? ~std::uint64_t{0} : ~std::uint64_t{0} << (8 * (8 - count));
}

// last_bytes_mask for the last eight of `count` (0 to hook_reach) digits,
// and for the ones before them, by table: the conversion's masks cost a load
// each.
struct digit_masks {
  std::uint64_t last_eight[hook_reach + 1];
  std::uint64_t before[hook_reach + 1];
};

constexpr digit_masks make_digit_masks() {
  digit_masks masks{};
  for (int count = 0; count <= hook_reach; ++count) {
    masks.last_eight[count] = last_bytes_mask(count);
    masks.before[count] = last_bytes_mask(count - 8);
  }
  return masks;
}

constexpr digit_masks digit_mask_table = make_digit_masks();

// The value of the last eight of the `digit_count` (0 to hook_reach) digits that
// end just before `end`, the whole value up to eight; reads the eight bytes
// before `end`, whatever lies before the digits.
inline std::uint64_t short_digits_value(const char* end, int digit_count) {
  const std::uint64_t mask = digit_mask_table.last_eight[static_cast<std::size_t>(digit_count)];
  return eight_digits_value((load_eight(end - 8) ^ repeat_byte('0')) & mask);
}

// Whether the `count` (0 to 8) bytes that end just before `end` are all '0'.
inline bool all_zero_digits(const char* end, int count) {
  return ((load_eight(end - 8) ^ repeat_byte('0')) & last_bytes_mask(count)) == 0;
}

// The tiny_reach bytes before `end`, in the host's order, for the vector
// kernels' tiny batches.
inline std::int32_t bytes_before_tiny(const char* end) {
  std::int32_t bytes = 0;
  std::memcpy(&bytes, end - tiny_reach, sizeof bytes);
  return bytes;
}

// The portable kernel's blocks, a word at a time. The CPUs this kernel is
// the best for (POWER, z, RISC-V with Zbb) count bits in one instruction,
// which std::popcount and std::countr_zero use; x86 has kernels of its own.
struct word_blocks {
  static block_classes classify_block(const char* block) {
    constexpr int word_bytes = sizeof(std::uint64_t);
    block_classes classes{0, 0, 0};
    for (int i = 0; i < block_bytes / word_bytes; ++i) {
      const block_classes word = classify_word(load_eight(block + std::ptrdiff_t{word_bytes} * i));
      classes.spaces |= word.spaces << (word_bytes * i);
      classes.signs |= word.signs << (word_bytes * i);
      classes.others |= word.others;
    }
    return classes;
  }
};

// The portable kernel's careful digits, a word at a time.
struct word_digits {
  // The last byte loaded is the highest, so its leading zero bits count
  // the digits from the end, eight bits a byte.
  static int trailing_digits(const char* end) {
    constexpr int word_bytes = sizeof(std::uint64_t);
    static_assert(hook_reach == 2 * word_bytes);
    const std::uint64_t last = non_digit_bytes(load_eight(end - word_bytes));
    if (last != 0) {
      return std::countl_zero(last) / 8;
    }
    const std::uint64_t before = non_digit_bytes(load_eight(end - hook_reach));
    return word_bytes + (before != 0 ? std::countl_zero(before) / 8 : word_bytes);
  }

  // Up to eight digits take one word; up to ten, the most a 32-bit value
  // needs without leading zeros, two bytes more.
  static std::uint64_t digits_value(const char* end, int digit_count) {
    const std::uint64_t low = short_digits_value(end, digit_count);
    if (digit_count <= 8) {
      return low;
    }
    const std::uint64_t high_values = (load_eight(end - hook_reach) ^ repeat_byte('0')) &
                                      digit_mask_table.before[static_cast<std::size_t>(digit_count)];
    if (digit_count <= 10) {
      // At most the two bytes before the last eight: the top two of the word.
      return ((high_values >> 48 & 0xff) * 10 + (high_values >> 56)) * ten_to_the_8 + low;
    }
    return eight_digits_value(high_values) * ten_to_the_8 + low;
  }
};

}  // namespace two_largest_reader

#endif
