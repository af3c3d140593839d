#ifndef TWO_LARGEST_BYTE_BLOCKS_HPP
#define TWO_LARGEST_BYTE_BLOCKS_HPP

// Word-at-a-time helpers of the integer reader's fast path: classifying
// blocks of bytes and converting runs of digits without a loop per byte.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// SSE2 is part of every x86-64 processor; MSVC says so with _M_X64 or
// _M_IX86_FP rather than __SSE2__.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define TWO_LARGEST_HAS_SSE2 1
#include <emmintrin.h>
#endif

inline constexpr int block_bytes = 64;

// Bit i stands for byte i of a block of block_bytes bytes.
struct block_classes {
  std::uint64_t spaces;  // white space in the "C" locale: blank, \t \n \v \f \r
  std::uint64_t signs;   // '+' and '-'
  std::uint64_t minus;   // '-'
  std::uint64_t others;  // anything else but '0' to '9'
};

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
// carries from one byte into the next.
constexpr std::uint64_t bytes_equal(std::uint64_t word, std::uint8_t byte) {
  const std::uint64_t difference = word ^ repeat_byte(byte);
  return ~(((difference & repeat_byte(0x7f)) + repeat_byte(0x7f)) | difference) & repeat_byte(0x80);
}

// The classes of the eight bytes of a word, in the low 8 bits of each field.
constexpr block_classes classify_word(std::uint64_t word) {
  const std::uint64_t high = word & repeat_byte(0x80);
  const std::uint64_t low7 = word & repeat_byte(0x7f);
  // \t to \r: bit 7 clear, low7 at least 9 and below 14.
  const std::uint64_t control = (low7 + repeat_byte(0x80 - 9)) & ~(low7 + repeat_byte(0x80 - 14)) & ~high;
  const std::uint64_t spaces = control | bytes_equal(word, ' ');
  const std::uint64_t minus = bytes_equal(word, '-');
  const std::uint64_t signs = minus | bytes_equal(word, '+');
  // A digit: the xor with '0' leaves a value of at most 9.
  const std::uint64_t digit_xor = word ^ repeat_byte('0');
  const std::uint64_t non_digits = ((digit_xor & repeat_byte(0x7f)) + repeat_byte(0x80 - 10)) | digit_xor;
  return {gather_high_bits(spaces), gather_high_bits(signs), gather_high_bits(minus),
          gather_high_bits(non_digits & ~spaces & ~signs)};
}

// classify_block for any host, a word at a time.
inline block_classes classify_block_portable(const char* p) {
  block_classes classes{0, 0, 0, 0};
  for (int i = 0; i < block_bytes / 8; ++i) {
    const block_classes word = classify_word(load_eight(p + std::ptrdiff_t{8} * i));
    classes.spaces |= word.spaces << (8 * i);
    classes.signs |= word.signs << (8 * i);
    classes.minus |= word.minus << (8 * i);
    classes.others |= word.others << (8 * i);
  }
  return classes;
}

// The classes of the block_bytes bytes at p.
inline block_classes classify_block(const char* p) {
#if defined(TWO_LARGEST_HAS_SSE2)
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i control_span = _mm_set1_epi8('\r' - '\t');
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i zero = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i plus_sign = _mm_set1_epi8('+');
  const __m128i minus_sign = _mm_set1_epi8('-');
  block_classes classes{0, 0, 0, 0};
  for (int i = 0; i < block_bytes / 16; ++i) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + std::ptrdiff_t{16} * i));
    // In a span of byte values, unsigned: the minimum with the span's width
    // leaves the offset from its start as it is.
    const __m128i from_tab = _mm_sub_epi8(bytes, tab);
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(from_tab, control_span), from_tab);
    const __m128i space = _mm_or_si128(control, _mm_cmpeq_epi8(bytes, blank));
    const __m128i from_zero = _mm_sub_epi8(bytes, zero);
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(from_zero, nine), from_zero);
    const __m128i minus = _mm_cmpeq_epi8(bytes, minus_sign);
    const __m128i sign = _mm_or_si128(minus, _mm_cmpeq_epi8(bytes, plus_sign));
    const __m128i known = _mm_or_si128(_mm_or_si128(space, digit), sign);
    const auto shift = 16 * i;
    classes.spaces |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(space))} << shift;
    classes.signs |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(sign))} << shift;
    classes.minus |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(minus))} << shift;
    classes.others |= std::uint64_t{static_cast<std::uint16_t>(~_mm_movemask_epi8(known))} << shift;
  }
  return classes;
#else
  return classify_block_portable(p);
#endif
}

// The number that eight digit values (0 to 9, one a byte) spell, the first
// byte the most significant digit.
constexpr std::uint64_t eight_digits_value(std::uint64_t digit_values) {
  std::uint64_t values = digit_values * 10 + (digit_values >> 8);  // pairs of digits
  values = (((values & 0x000000ff000000ffU) * (100 + (1000000ULL << 32))) +
            (((values >> 16) & 0x000000ff000000ffU) * (1 + (10000ULL << 32)))) >>
           32;
  return values;
}

#endif
