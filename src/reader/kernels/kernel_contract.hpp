#ifndef TWO_LARGEST_READER_KERNELS_KERNEL_CONTRACT_HPP
#define TWO_LARGEST_READER_KERNELS_KERNEL_CONTRACT_HPP

// What a reader kernel is: the integer reader's fast path on one vector
// unit, which takes the tokens that lie whole in a buffer and leaves the
// rest to the byte-at-a-time scan. Here in the order its author needs them:
// its entry, the struct it writes, and the hooks that struct names.
//
// To add a kernel, copy portable.cpp, and name the copy in
// kernel_entries.hpp, in dispatch.cpp's table (an x86 kernel's units in
// kernel_units.hpp) and in CMakeLists.txt's list of kernels.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

namespace two_largest_reader {

// THE ENTRY, which the dispatch calls.
struct read_progress {
  std::size_t next_byte;    // the buffer offset of the first byte not taken
  std::size_t values_read;  // how many values have been written
};

// Goes on from `from`: writes values[from.values_read ..], up to the end of
// `values`, from the tokens that lie whole in `buffered` and that the kernel
// takes (a sign and the digits of a 32-bit value, any number of leading
// zeros, white space around), and returns where it stopped: at white space,
// at a token for the byte-at-a-time scan, or once `values` is full. Loads
// no byte outside `buffered`. Takes nothing before hook_reach, nor
// from a `from` that does not follow what a reader has taken: white space,
// or a token's last digit with no digit after it.
using read_whole_tokens_function = read_progress(std::span<const char> buffered, std::span<std::int32_t> values,
                                                 read_progress from);

// THE STRUCT: three or four groups of hooks, each a type that a concept
// below names, and the optional hooks it brings; the shared block loop
// (block_loop/block_loop.inl) runs them and is the kernel's entry. A
// kernel without a vector unit names no batches, and the loop converts a
// token at a time. A kernel may instead bring a loop of its own
// (avx512.cpp), define the entry itself, and call the block loop's passes
// where its own cannot go on.
//
//   struct my_kernel {
//     using blocks = ...;        // block_classifier: where the tokens are
//     using tiny_batches = ...;  // tiny_batcher: tiny tokens, many at once
//     using batches = ...;       // batcher: any token the fast path takes
//     using digits = ...;        // careful_digits: one token, checked
//     static constexpr optional_hooks brings{.batches = true};
//   };
//   static_assert(block_loop_kernel<my_kernel>);

// The optional hooks a kernel brings, said where it names its groups: one
// misspelt, missing or unsaid fails block_loop_kernel, where the loop would
// otherwise take its default in silence and run slower.
struct optional_hooks {
  bool lowest_bit_index = false;  // blocks::lowest_bit_index
  bool write_token_ends = false;  // blocks::write_token_ends
  bool batches = false;           // the groups tiny_batches and batches
};

// The bytes the loop classifies at once, and their classes, bit i for byte i.
inline constexpr int block_bytes = 64;
struct block_classes {
  std::uint64_t spaces;  // white space in the "C" locale: blank, \t \n \v \f \r
  std::uint64_t signs;   // '+' and '-'
  // Not zero when some byte is anything else but '0' to '9': the loop needs
  // no more than that, and a word at a time gets it for less.
  std::uint64_t others;
};

// THE REACHES. A hook reads at most hook_reach bytes back from a token's
// end: the digits it converts, and the byte before them, lie in them. A
// token that ends in the loop's first block ends a byte into it at the
// earliest, so the loop starts hook_reach bytes into the buffer.
inline constexpr int hook_reach = 16;

// THE HOOKS, a group each. A hook is given each token by its end, the byte
// just after its digits; the loop has checked that the byte before them is
// a sign or a blank.

// Where a block's tokens are. Two hooks are optional, for the loop's writes
// of the ends: lowest_bit_index(bits), the index of the lowest set bit (any
// from 0 to 64 for none), where std::countr_zero is not the unit's best; or
// write_token_ends(bits, count, block, ends), which writes `block` plus the
// index of each of the `count` set bits of `bits`, lowest first, with room
// for ends_a_write more. `brings` says which are there.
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

// Tiny tokens, one to three digits, so that the tiny_reach bytes before an
// end hold them and the sign or blank before them, tiny_batch_size at once:
// each converted, or, if any is not tiny, false with nothing written.
inline constexpr int tiny_reach = 4;
template <class tiny>
concept tiny_batcher = requires(const char* const* ends, std::int32_t* values) {
  { tiny::tiny_batch_size } -> std::convertible_to<std::size_t>;
  { tiny::convert_tiny_batch(ends, values) } -> std::same_as<bool>;
};

// Any token, batch_size at once, with no branch on what it holds: what the
// tokens need to be right goes into `checks`, value-initialised before a
// pass's first batch and tested once at its end: whether every token had
// one to fifteen digits and a value that fits. If not, the values written
// mean nothing, and the loop converts the pass again by the careful digits.
template <class batches>
concept batcher = requires(const char* const* ends, std::int32_t* values, typename batches::batch_checks& checks) {
  { batches::batch_size } -> std::convertible_to<std::size_t>;
  { batches::convert_batch(ends, values, checks) } -> std::same_as<void>;
  { batches::all_batches_taken(checks) } -> std::same_as<bool>;
};

// One token at a time, checked: how many of the hook_reach bytes before
// `end` are digits after the last that is not (hook_reach: that many or
// more), and the value of the last `digit_count` (1 to hook_reach) of them.
template <class digits>
concept careful_digits = requires(const char* end, int digit_count) {
  { digits::trailing_digits(end) } -> std::same_as<int>;
  { digits::digits_value(end, digit_count) } -> std::same_as<std::uint64_t>;
};

// Whether a kernel brings its batches exactly where it says it does.
template <class kernel>
constexpr bool batches_as_brought() {
  constexpr bool names_tiny_batches = requires { typename kernel::tiny_batches; };
  constexpr bool names_batches = requires { typename kernel::batches; };
  if constexpr (kernel::brings.batches) {
    return tiny_batcher<typename kernel::tiny_batches> && batcher<typename kernel::batches>;
  }
  return !names_tiny_batches && !names_batches;
}

template <class kernel>
concept block_loop_kernel = requires {
  requires std::same_as<decltype(kernel::brings), const optional_hooks>;
  requires block_classifier<typename kernel::blocks, kernel::brings>;
  requires careful_digits<typename kernel::digits>;
  requires batches_as_brought<kernel>();
};

}  // namespace two_largest_reader

#endif
