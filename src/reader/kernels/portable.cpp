// The fast path on any CPU: blocks classified and digits counted and
// converted a word at a time (word_tricks.hpp), a token at a time, with no
// batches.
//
// A new kernel starts as a copy of this file: before the prelude, its name
// as TWO_LARGEST_KERNEL (the prelude opens two_largest_reader::NAME for
// it), and its unit's intrinsics header and TWO_LARGEST_KERNEL_UNITS
// (kernel_units.hpp), where it has any; its groups of hooks
// (kernel_contract.hpp), then the struct that names them and its
// static_assert; its entry, as declared in kernel_entries.hpp; and the end
// of its region and namespace.

#define TWO_LARGEST_KERNEL portable
#include "reader/kernels/block_loop/begin.inl"

namespace {

struct word_at_a_time {
  using blocks = word_blocks;
  using digits = word_digits;
  static constexpr optional_hooks brings{};
};
static_assert(block_loop_kernel<word_at_a_time>);

}  // namespace

read_whole_tokens_function* const read_whole_tokens = read_tokens_in_blocks<word_at_a_time>;
const kernel_stages stages = stages_of<word_at_a_time>();

#include "reader/kernels/block_loop/end.inl"
