// The fast path with SSE2, which every x86-64 CPU has: blocks classified 16
// bytes at a time, digits converted a word at a time.

#include <bit>
#include <cstddef>
#include <cstdint>

#include <emmintrin.h>

#include "byte_blocks.hpp"
#include "int_scan.hpp"
#include "reader_kernels.hpp"

// Everything below is compiled for SSE2, whatever the build's baseline (a
// 32-bit x86 build may have none); the dispatch runs it only where the CPU
// has it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse2"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("sse2")
#endif

namespace sse2_kernel {
namespace {

// The bytes of `bytes` that lie in [low, low + span], unsigned: the minimum
// with the span leaves the offset from low as it is.
__m128i in_span(__m128i bytes, char low, char span) {
  const __m128i offset = _mm_sub_epi8(bytes, _mm_set1_epi8(low));
  return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(span)), offset);
}

std::uint64_t bits_of(__m128i mask, int shift) {
  return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(mask))} << shift;
}

TWO_LARGEST_ALWAYS_INLINE block_classes classify_block(const char* p) {
  block_classes classes{0, 0, 0};
  for (int i = 0; i < block_bytes / 16; ++i) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + std::ptrdiff_t{16} * i));
    const __m128i space = _mm_or_si128(in_span(bytes, '\t', '\r' - '\t'), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
    const __m128i digit = in_span(bytes, '0', 9);
    const __m128i sign =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('-')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('+')));
    const __m128i known = _mm_or_si128(_mm_or_si128(space, digit), sign);
    const int shift = 16 * i;
    classes.spaces |= bits_of(space, shift);
    classes.signs |= bits_of(sign, shift);
    classes.others |= bits_of(known, shift) ^ (std::uint64_t{0xffff} << shift);
  }
  return classes;
}

TWO_LARGEST_ALWAYS_INLINE std::uint64_t digits_value(const char* end, int digit_count) {
  return digits_value_portable(end, digit_count);
}

// SSE2 CPUs may have no population-count instruction, and a library call a
// block costs more than these few shifts and one multiply.
TWO_LARGEST_ALWAYS_INLINE int count_bits(std::uint64_t bits) { return count_bits_portable(bits); }

// Converted from the digits' start, whose length a word at a time cannot
// find for itself.
constexpr bool finds_digit_starts = true;

int convert_tokens(const found_tokens& tokens, std::int32_t* values);

}  // namespace

#include "reader_kernel_generic.inl"

namespace {

int convert_tokens(const found_tokens& tokens, std::int32_t* values) { return convert_tokens_singly(tokens, values); }

}  // namespace

}  // namespace sse2_kernel

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif
