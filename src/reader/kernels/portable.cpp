// The fast path on any CPU: blocks classified and digits counted and
// converted a word at a time.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

#include "reader/kernels/inlining.hpp"
#include "reader/kernels/kernel_contract.hpp"
#include "reader/kernels/kernel_entries.hpp"
#include "reader/kernels/word_tricks.hpp"
#include "reader/token_rules.hpp"

#include "reader/kernels/target_begin.inl"

#include "reader/kernels/block_loop.inl"

namespace {

// The CPUs this kernel is the best for (POWER, z, RISC-V with Zbb) count
// bits in one instruction, which std::popcount and std::countr_zero use;
// x86 has kernels of its own.
struct word_blocks {
  static block_classes classify_block(const char* p) { return classify_block_portable(p); }
  static std::ptrdiff_t lowest_bit_index(std::uint64_t bits) { return std::countr_zero(bits); }
};

struct word_digits {
  static int trailing_digits(const char* token_end) { return trailing_digits_portable(token_end); }
  static std::uint64_t digits_value(const char* token_end, int digit_count) {
    return digits_value_portable(token_end, digit_count);
  }
};

// A token at a time: no batches.
struct word_at_a_time {
  using blocks = word_blocks;
  using digits = word_digits;
};
static_assert(block_loop_kernel<word_at_a_time> && !batch_kernel<word_at_a_time>);

}  // namespace

read_whole_tokens_function* const portable_kernel::read_whole_tokens = read_tokens_in_blocks<word_at_a_time>;

#include "reader/kernels/target_end.inl"
