#ifndef TWO_LARGEST_READER_KERNELS_KERNEL_CONTRACT_HPP
#define TWO_LARGEST_READER_KERNELS_KERNEL_CONTRACT_HPP

// What a reader kernel is: the integer reader's fast path on one vector
// unit, which takes the tokens that lie whole in a buffer and leaves the
// rest to the byte-at-a-time scan: its entry, its struct, its hooks.
//
// To add a kernel, copy portable.cpp, and name the copy in kernel_entries.hpp,
// dispatch.cpp's table (an x86 kernel's units in kernel_units.hpp) and
// CMakeLists.txt's list of kernels.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

namespace two_largest_reader {

// THE ENTRY, which the dispatch calls: the block loop over the kernel's
// struct, read_tokens_in_blocks<kernel> (block_loop/block_loop.inl).
struct read_progress {
  std::size_t next_byte;    // the buffer offset of the first byte not taken
  std::size_t values_read;  // how many values have been written
};

// Goes on from `from`: writes values[from.values_read ..], up to the end of
// `values`, from the tokens that lie whole in `buffered` and that the kernel
// takes (a sign and the digits of a 32-bit value, any number of leading
// zeros, white space around), and returns where it stopped: at white space,
// at a token for the byte-at-a-time scan, or once `values` is full. Loads
// no byte outside `buffered`. Takes nothing before hook_reach, nor from a
// `from` that does not follow what a reader has taken: white space, or a
// token's last digit with no digit after it.
using read_whole_tokens_function = read_progress(std::span<const char> buffered, std::span<std::int32_t> values,
                                                 read_progress from);

// THE STRUCT names a group of hooks for each concept below that it brings,
// and says in `brings` which optional ones it brings: one misspelt, missing
// or unsaid fails block_loop_kernel, where the loop would otherwise take
// its default in silence and run slower. portable.cpp is the shortest.
struct optional_hooks {
  bool lowest_bit_index = false;  // blocks::lowest_bit_index
  bool write_token_ends = false;  // blocks::write_token_ends
  bool batches = false;           // the groups tiny_batches and batches
  bool lanes = false;             // the group lanes, a pass_in_lanes
};

inline constexpr int block_bytes = 64;  // a block, classified at once: bit i is byte i
struct block_classes {
  std::uint64_t spaces;  // white space in the "C" locale: blank, \t \n \v \f \r
  std::uint64_t signs;   // '+' and '-'
  std::uint64_t others;  // not zero when some byte is none of those nor a digit
};

// THE REACHES. A hook reads at most hook_reach bytes back from a token's
// end: the digits it converts, and the byte before them. A tiny token, one
// to three digits, lies in the tiny_reach bytes before its end with the
// sign or blank before it. The loop starts hook_reach bytes into a buffer.
inline constexpr int hook_reach = 16;
inline constexpr int tiny_reach = 4;

// THE HOOKS, given each token by its end, the byte just after its digits;
// the loop has checked that the byte before them is a sign or a blank.
//
// Where a block's tokens are. Optional: lowest_bit_index(bits), the index of
// the lowest set bit (any from 0 to 64 for none), where std::countr_zero is
// not the unit's best; write_token_ends(bits, count, block, ends), which
// writes `block` plus the index of each of the `count` set bits of `bits`,
// lowest first, with room for ends_a_write more.
template <class blocks, optional_hooks brings>
concept block_classifier = requires(const char* block, std::uint64_t bits, std::size_t count, const char** ends) {
  { blocks::classify_block(block) } -> std::same_as<block_classes>;
  requires brings.lowest_bit_index == requires {
    { blocks::lowest_bit_index(bits) } -> std::same_as<std::ptrdiff_t>;
  };
  requires brings.write_token_ends == requires {
    { blocks::write_token_ends(bits, count, block, ends) } -> std::same_as<void>;
  };
};
inline constexpr std::size_t ends_a_write = 8;

// Tiny tokens, tiny_batch_size at once, or false with nothing written.
template <class tiny>
concept tiny_batcher = requires(const char* const* ends, std::int32_t* values) {
  { tiny::tiny_batch_size } -> std::convertible_to<std::size_t>;
  { tiny::convert_tiny_batch(ends, values) } -> std::same_as<bool>;
};

// Any token, batch_size at once, with no branch on what it holds: `checks`,
// value-initialised before a pass's first batch, tells once at its end
// whether every token had one to fifteen digits and a value that fits; if
// not, the values mean nothing, and the careful digits convert the pass.
template <class batches>
concept batcher = requires(const char* const* ends, std::int32_t* values, typename batches::batch_checks& checks) {
  { batches::batch_size } -> std::convertible_to<std::size_t>;
  { batches::convert_batch(ends, values, checks) } -> std::same_as<void>;
  { batches::all_batches_taken(checks) } -> std::same_as<bool>;
};

// A pass in the kernel's own lanes, which keep no pointer to a token:
// gather_* classify the blocks of `plan` while fewer than plan.wanted tokens
// are found (where near_count, the lowest still wanted of a block's ends),
// up to a block for the byte-at-a-time scan, each token's last tiny_reach
// or hook_reach bytes into a lane of `held`; convert_* convert the `found`
// lanes: false, the values meaning nothing, unless each token was tiny, or
// as a batcher's checks ask.
struct pass_plan {
  const char* block;            // the first block
  const char* blocks_end;       // the end of the last
  std::ptrdiff_t bytes_before;  // of the block before the first, those in the buffer
  std::uint64_t blank_before;   // 1 where the byte before `block` counts as white space
  std::size_t wanted;           // the values still to read
  bool near_count;              // whether a block may end more tokens than wanted
};
struct pass_found {
  const char* blocks_end;  // the end of the last block taken
  std::size_t found;       // the tokens gathered
};
template <class lanes>
concept pass_in_lanes = requires(const pass_plan& plan, typename lanes::pass_lanes& held, std::int32_t* values) {
  { lanes::tiny_batch_size } -> std::convertible_to<std::size_t>;
  { lanes::gather_tiny(plan, held) } -> std::same_as<pass_found>;
  { lanes::gather_wide(plan, held) } -> std::same_as<pass_found>;
  { lanes::convert_tiny(held, std::size_t{}, values) } -> std::same_as<bool>;
  { lanes::convert_wide(held, std::size_t{}, values) } -> std::same_as<bool>;
};

// One token at a time, checked: how many of the hook_reach bytes before
// `end` are digits after the last that is not (hook_reach: that many or
// more), and the value of the last `digit_count` (1 to hook_reach).
template <class digits>
concept careful_digits = requires(const char* end, int digit_count) {
  { digits::trailing_digits(end) } -> std::same_as<int>;
  { digits::digits_value(end, digit_count) } -> std::same_as<std::uint64_t>;
};

template <class kernel>
concept block_loop_kernel = requires {
  requires std::same_as<decltype(kernel::brings), const optional_hooks>;
  requires block_classifier<typename kernel::blocks, kernel::brings>;
  requires careful_digits<typename kernel::digits>;
  requires kernel::brings.batches == requires { requires tiny_batcher<typename kernel::tiny_batches>; };
  requires kernel::brings.batches == requires { requires batcher<typename kernel::batches>; };
  requires kernel::brings.lanes == requires { requires pass_in_lanes<typename kernel::lanes>; };
};

}  // namespace two_largest_reader

#endif
