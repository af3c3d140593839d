// The fast path's block loop, shared by every kernel over the hooks that
// kernel_contract.hpp names, and every kernel's entry. begin.inl includes it
// inside the kernel's target region, so that it is compiled for the
// kernel's unit; everything of it has internal linkage. Its files: the
// books it keeps (books.inl), its own kind of pass (pointer_pass.inl, which
// converts by convert.inl), the pass in a kernel's lanes (lane_pass.inl)
// and the stages it exports for the tests (stages.inl).
//
// A kernel uses of it its entry, read_tokens_in_blocks, and stages_of; of
// the folder's headers, the rule of where a block's tokens end
// (token_ends.hpp), the shape of a pass (pass_shape.hpp) and the inlining
// macros; the rest, the books above all, is the loop's own.
//
// HOW IT READS
//
// 1. Classify. Each block of 64 bytes is classified at once into bit masks,
//    one bit a byte: white space, signs, and whether any byte is anything
//    else (simdjson's first stage does the same for JSON: Langdale and
//    Lemire, "Parsing Gigabytes of JSON per Second", 2019).
// 2. Find. A token ends at a blank or a sign after a byte of a token: one
//    shift and two masks (token_ends.hpp). A sign glued to the digits
//    before it ends their token and starts its own, as extraction reads
//    "12-34" (12, then -34). The ends are written out as pointers
//    ends_a_write at a time, branching on their count once every
//    ends_a_write (simdjson's flattening of bits), by lowest-set-bit and
//    clear-lowest-bit or by the kernel's own writer. A block with any other
//    byte ends the pass before it: its token ("12abc") is the scan's, which
//    splits it as extraction does. So does a block with two ends side by
//    side, a sign alone ("++5"), which bounds a block's ends to every other
//    byte whatever the input. A sign alone at a block's start, or before a
//    blank ("+ 5"), is left to conversion, which gives it to the scan.
// 3. Convert (convert.inl). A pass finds the ends of up to blocks_a_pass
//    blocks, then converts them all, so that the kernel's batches run on
//    across blocks. A token is converted from its end alone: its digits are
//    the run of digits just before it, and the byte before them, which the
//    block check has shown to be a sign or a blank, gives its sign. A
//    kernel that brings lanes gathers the bytes before each end into a lane
//    of its own in place of the end, then converts the lanes.
// 4. Hand back (books.inl), whatever the kind of pass. What a call has
//    taken is what it returns as its next byte: the end of the last token
//    converted or, once every token of a pass is converted and the values
//    are not yet all read, the end of the last block that left no token
//    open, whichever is later. So a run of blanks is skipped once, and the
//    next call or the byte-at-a-time scan starts on exactly the first byte
//    not taken.
//
// A pass of 64 blocks holds up to 2048 ends, most_tokens_a_pass (16 KiB of
// pointers beside its 4 KiB of text), few enough to stay in the first-level
// cache, and enough that the count is checked once a block only near it.
//
// THE NAMES. A buffer offset is a std::size_t (`next_byte`); in the loop the
// bytes are reached by pointers: `block` (the first of 64), `buffer_end`,
// and a token's end, the byte just after it (`token_end`). A pass's ends
// are `token_ends`; a cursor into them is `next_end`, and the value of its
// token goes to `next_value`. A hook reads bytes through const pointers,
// writes values through the pointer it is given and returns what it found;
// the state carried through a pass goes by reference (its token_finder, its
// batch_checks).

#include "reader/kernels/block_loop/books.inl"
#include "reader/kernels/block_loop/convert.inl"
#include "reader/kernels/block_loop/lane_pass.inl"
#include "reader/kernels/block_loop/pointer_pass.inl"
#include "reader/kernels/block_loop/stages.inl"

namespace {

// The block loop: read_whole_tokens_function (kernel_contract.hpp) for
// `kernel`, by passes of its own kind or of the kernel's lanes.
// Its measured choices: doc/performance.md, "The block loop".
template <block_loop_kernel kernel>
read_progress read_tokens_in_blocks(std::span<const char> buffered, std::span<std::int32_t> values,
                                    read_progress from) {
  if (!loop_may_start(buffered, from.next_byte)) {
    return from;
  }
  loop_position at = first_position(buffered, from);
  // Cannot overflow: a pass's blocks end most_tokens_a_pass tokens at most
  // (token_ends.hpp), and a write passes its block's count by fewer than
  // ends_a_write.
  const char* token_ends[token_ends_room];
  static_assert(sizeof token_ends / sizeof *token_ends >= most_tokens_a_pass + ends_a_write);
  if constexpr (kernel::brings.lanes) {
    read_in_lanes<kernel>(at, buffered, values, token_ends);
  } else {
    while (next_pass<kernel>(at, plan_pass(at, buffered, values), values.data(), token_ends)) {
    }
  }
  return progress_at(buffered, at);
}

}  // namespace
