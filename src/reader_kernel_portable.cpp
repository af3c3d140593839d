// The fast path on any CPU: blocks classified and digits converted a word
// at a time.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "byte_blocks.hpp"
#include "int_scan.hpp"
#include "reader_kernels.hpp"

namespace portable_kernel {
namespace {

TWO_LARGEST_ALWAYS_INLINE block_classes classify_block(const char* p) { return classify_block_portable(p); }

TWO_LARGEST_ALWAYS_INLINE std::uint64_t digits_value(const char* end, int digit_count) {
  return digits_value_portable(end, digit_count);
}

// The CPUs this kernel is the best for (POWER, z, RISC-V with Zbb) count
// bits in one instruction; x86, which would call a library, has kernels of
// its own.
TWO_LARGEST_ALWAYS_INLINE int count_bits(std::uint64_t bits) { return std::popcount(bits); }

TWO_LARGEST_ALWAYS_INLINE std::ptrdiff_t lowest_bit_index(std::uint64_t bits) { return std::countr_zero(bits); }

// Converted from the digits' start, whose length a word at a time cannot
// find for itself.
constexpr bool finds_digit_starts = true;

int convert_tokens(const found_tokens& tokens, std::int32_t* values);

}  // namespace

#include "reader_kernel_generic.inl"

namespace {

int convert_tokens(const found_tokens& tokens, std::int32_t* values) { return convert_tokens_singly(tokens, values); }

}  // namespace

}  // namespace portable_kernel
