// The fast path on any CPU: blocks classified and digits counted and
// converted a word at a time.

#include "reader/kernels/kernel_begin.inl"

namespace {

// The CPUs this kernel is the best for (POWER, z, RISC-V with Zbb) count
// bits in one instruction, which std::popcount and std::countr_zero use;
// x86 has kernels of its own.
struct word_at_a_time {
  static block_classes classify_block(const char* p) { return classify_block_portable(p); }
  static std::ptrdiff_t lowest_bit_index(std::uint64_t bits) { return std::countr_zero(bits); }
  static void write_token_ends(std::uint64_t ends, std::size_t count, const char* block, const char** token_ends) {
    write_bit_positions<word_at_a_time>(ends, count, block, token_ends);
  }
  static int trailing_digits(const char* token_end) { return trailing_digits_portable(token_end); }
  static std::uint64_t digits_value(const char* token_end, int digit_count) {
    return digits_value_portable(token_end, digit_count);
  }
  // The loop's own: a token at a time.
  static std::size_t convert_tokens(found_tokens tokens, std::int32_t* values) {
    return convert_tokens_singly<word_at_a_time>(tokens, values);
  }
};
static_assert(block_loop_kernel<word_at_a_time>);

}  // namespace

read_whole_tokens_function* const portable_kernel::read_whole_tokens = read_tokens_in_blocks<word_at_a_time>;

#include "reader/kernels/kernel_end.inl"
