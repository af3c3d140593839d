// The fast path's block loop, shared by every kernel over the hooks that
// kernel_contract.hpp names, and the entry of each kernel that has no loop
// of its own. begin.inl includes it inside the kernel's target region, so
// that it is compiled for the kernel's unit; everything of it has internal
// linkage.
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
//    block check has shown to be a sign or a blank, gives its sign.
// 4. Hand back. What a call has taken is what it returns as its next byte:
//    the end of the last token converted or, once every token of a pass is
//    converted and the values are not yet all read, the end of the last
//    block that left no token open, whichever is later. So a run of blanks
//    is skipped once, and the next call or the byte-at-a-time scan starts on
//    exactly the first byte not taken.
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

#include "reader/kernels/block_loop/convert.inl"

namespace {

// The lowest `count` set bits of `bits`.
inline std::uint64_t lowest_set_bits(std::uint64_t bits, std::size_t count) {
  std::uint64_t above = bits;
  for (std::size_t i = 0; i < count && above != 0; ++i) {
    above &= above - 1;
  }
  return bits & ~above;
}

// The index of the lowest set bit of `bits`, by the kernel's own hook where
// it has one; for none, any index from 0 to 64.
template <block_loop_kernel kernel>
TWO_LARGEST_ALWAYS_INLINE std::ptrdiff_t lowest_bit_index(std::uint64_t bits) {
  if constexpr (kernel::brings.lowest_bit_index) {
    return kernel::blocks::lowest_bit_index(bits);
  } else {
    return std::countr_zero(bits);
  }
}

// Writes the ends of a block's tokens: `block` plus the index of each of
// the `count` set bits of `bits`, by the kernel's own writer or by
// lowest-set-bit and clear-lowest-bit. Past the `count` ends, up to the next
// multiple of ends_a_write, it writes pointers that mean nothing, so that
// the count is branched on once every ends_a_write, and not at all up to
// ends_a_write.
template <block_loop_kernel kernel>
TWO_LARGEST_ALWAYS_INLINE void write_token_ends(std::uint64_t bits, std::size_t count, const char* block,
                                                const char** token_ends) {
  if constexpr (kernel::brings.write_token_ends) {
    kernel::blocks::write_token_ends(bits, count, block, token_ends);
  } else {
    for (std::size_t i = 0; i < ends_a_write; ++i) {
      token_ends[i] = block + lowest_bit_index<kernel>(bits);
      bits &= bits - 1;
    }
    for (std::size_t done = ends_a_write; done < count; done += ends_a_write) {
      for (std::size_t i = 0; i < ends_a_write; ++i) {
        token_ends[done + i] = block + lowest_bit_index<kernel>(bits);
        bits &= bits - 1;
      }
    }
  }
}

// The ends of a pass's tokens, found block by block, and what carries from
// one block to the next. The ends go to an array of their own: were it a
// member, the compiler would have to take each vector store of ends as a
// possible store to `found` too, and keep the count in memory.
struct token_finder {
  const char** token_ends;
  std::size_t found;
  std::uint64_t blank_before;  // 1 where the byte before the block counts as white space
  const char* closed;          // the end of the last block that left no token open
};

// Records the ends of the tokens that end in the block at `block`, at most
// `still_wanted` of them when `near_count`, and most_tokens_a_block at most
// in any case; false, with nothing recorded, if the block holds a token for
// the byte-at-a-time scan.
template <block_loop_kernel kernel, bool near_count>
TWO_LARGEST_ALWAYS_INLINE bool find_block_tokens(token_finder& finder, const char* block, std::size_t still_wanted) {
  const block_classes classes = kernel::blocks::classify_block(block);
  std::uint64_t ends = token_ends_in(classes.spaces, classes.signs, finder.blank_before);
  if (classes.others != 0 || !ends_apart(ends)) {
    return false;
  }
  auto ends_count = static_cast<std::size_t>(std::popcount(ends));
  if constexpr (near_count) {
    if (still_wanted < ends_count) {
      ends = lowest_set_bits(ends, still_wanted);
      ends_count = still_wanted;
    }
  }
  write_token_ends<kernel>(ends, ends_count, block, finder.token_ends + finder.found);
  finder.found += ends_count;
  finder.blank_before = classes.spaces >> (block_bytes - 1);
  if (finder.blank_before != 0) {
    finder.closed = block + block_bytes;
  }
  return true;
}

// Whether a loop may start at `next_byte`: a whole block there, the reach
// before it in the buffer, and just after what a reader has taken, white
// space or a token's last digit, but not inside a token's digits. The byte
// before the first block counts as white space: no token's digits may run
// on from before it, or a long token's zeros would be read back past it;
// and a token's sign is read from the byte before its digits, which must
// not be another byte (the "." of "1.5").
inline bool loop_may_start(std::span<const char> buffered, std::size_t next_byte) {
  if (buffered.size() - next_byte < block_bytes || next_byte < hook_reach) {
    return false;
  }
  const char* const block = buffered.data() + next_byte;
  return is_space(block[-1]) || (is_digit(block[-1]) && !is_digit(block[0]));
}

// What a pass has taken, once every token it found is converted: the end
// of its last token or, while values are still wanted, the end of the last
// block that left no token open, whichever is later.
inline const char* taken_by_pass(const char* last_end, const char* closed, bool values_still_wanted) {
  return values_still_wanted ? std::max(last_end, closed) : last_end;
}

// Where a block loop stands between passes.
struct loop_position {
  const char* block;  // the first block of the next pass
  std::size_t values_read;
  const char* taken;           // everything before it has been taken
  std::uint64_t blank_before;  // 1 where the byte before `block` counts as white space
  const char* closed;          // the end of the last block that left no token open
};

// Where a loop that may start at `from` starts: the byte before its first
// block counts as white space, since what came before it has been taken.
inline loop_position first_position(std::span<const char> buffered, read_progress from) {
  const char* const block = buffered.data() + from.next_byte;
  return {block, from.values_read, block, 1, block};
}

inline read_progress progress_at(std::span<const char> buffered, const loop_position& at) {
  return {static_cast<std::size_t>(at.taken - buffered.data()), at.values_read};
}

// Room for the ends of a pass: most_tokens_a_pass, and the ends_a_write that
// the write of a block's ends may pass its count by.
inline constexpr std::size_t token_ends_room = most_tokens_a_pass + ends_a_write;

// One pass of the block loop from `at`, which it moves on: finds the ends of
// up to blocks_a_pass blocks into `token_ends` (token_ends_room of them),
// then converts them. Whether the loop goes on with
// another: not after a block for the byte-at-a-time scan or a token the fast
// path does not take, once the values are all read, or at the buffer's last
// whole block.
template <block_loop_kernel kernel>
TWO_LARGEST_ALWAYS_INLINE bool next_pass(loop_position& at, const char* buffer_end, std::span<std::int32_t> values,
                                         const char** token_ends) {
  const std::size_t wanted = values.size() - at.values_read;
  const std::ptrdiff_t blocks = std::min(blocks_a_pass, (buffer_end - at.block) / block_bytes);
  token_finder finder{token_ends, 0, at.blank_before, at.closed};
  std::ptrdiff_t looked_at = 0;
  if (wanted >= static_cast<std::size_t>(blocks) * most_tokens_a_block) {
    while (looked_at < blocks && find_block_tokens<kernel, false>(finder, at.block + looked_at * block_bytes, wanted)) {
      ++looked_at;
    }
  } else {
    while (looked_at < blocks && finder.found < wanted &&
           find_block_tokens<kernel, true>(finder, at.block + looked_at * block_bytes, wanted - finder.found)) {
      ++looked_at;
    }
  }
  const bool more_blocks = looked_at == blocks_a_pass && finder.found < wanted;
  at.block += looked_at * block_bytes;
  at.blank_before = finder.blank_before;
  at.closed = finder.closed;
  const std::size_t found = finder.found;
  if (found == 0) [[unlikely]] {
    // Blanks, or a token longer than the pass, which the next pass goes on
    // with. The last block closed may lie before the last token taken.
    at.taken = std::max(at.taken, finder.closed);
    return more_blocks;
  }
  const std::size_t converted = convert_tokens<kernel>(found_tokens(token_ends, found), values.data() + at.values_read);
  at.values_read += converted;
  if (converted < found) {
    // The token not taken is the byte-at-a-time scan's, from the end of the
    // one before.
    if (converted != 0) {
      at.taken = token_ends[converted - 1];
    }
    return false;
  }
  // Once the values are all read, the blocks may hold tokens past the last
  // one taken.
  at.taken = taken_by_pass(token_ends[found - 1], finder.closed, found < wanted);
  return more_blocks;
}

// The block loop: read_whole_tokens_function (kernel_contract.hpp) for
// `kernel`.
// Its measured choices: doc/performance.md, "The block loop".
template <block_loop_kernel kernel>
read_progress read_tokens_in_blocks(std::span<const char> buffered, std::span<std::int32_t> values,
                                    read_progress from) {
  if (!loop_may_start(buffered, from.next_byte)) {
    return from;
  }
  const char* const buffer_end = buffered.data() + buffered.size();
  loop_position at = first_position(buffered, from);
  // Cannot overflow: a pass's blocks end most_tokens_a_pass tokens at most
  // (token_ends.hpp), and a write passes its block's count by fewer than
  // ends_a_write.
  const char* token_ends[token_ends_room];
  static_assert(sizeof token_ends / sizeof *token_ends >= most_tokens_a_pass + ends_a_write);
  while (next_pass<kernel>(at, buffer_end, values, token_ends)) {
  }
  return progress_at(buffered, at);
}

}  // namespace
