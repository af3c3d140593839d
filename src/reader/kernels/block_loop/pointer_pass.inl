// The block loop's own kind of pass, for a kernel that brings no lanes,
// and the careful pass of one that does: the ends of a pass's tokens found
// block by block as pointers, then converted (convert.inl). block_loop.inl
// includes it.

namespace {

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
  const block_ends found = ends_of_block<near_count>(classes, finder.blank_before, still_wanted);
  if (!found.taken) {
    return false;
  }
  write_token_ends<kernel>(found.ends, found.count, block, finder.token_ends + finder.found);
  finder.found += found.count;
  finder.blank_before = classes.spaces >> (block_bytes - 1);
  if (finder.blank_before != 0) {
    finder.closed = block + block_bytes;
  }
  return true;
}

// Room for the ends of a pass: most_tokens_a_pass, and the ends_a_write that
// the write of a block's ends may pass its count by.
inline constexpr std::size_t token_ends_room = most_tokens_a_pass + ends_a_write;

// Finds the ends of the tokens of the blocks of `plan`, in order, into
// finder.token_ends, up to a block for the byte-at-a-time scan or the
// values wanted; returns the end of the last block it took.
template <block_loop_kernel kernel>
TWO_LARGEST_ALWAYS_INLINE const char* find_pass_tokens(token_finder& finder, const pass_plan& plan) {
  const char* block = plan.block;
  if (!plan.near_count) {
    while (block != plan.blocks_end && find_block_tokens<kernel, false>(finder, block, plan.wanted)) {
      block += block_bytes;
    }
  } else {
    while (block != plan.blocks_end && finder.found < plan.wanted &&
           find_block_tokens<kernel, true>(finder, block, plan.wanted - finder.found)) {
      block += block_bytes;
    }
  }
  return block;
}

// One pass of the block loop from `at`, which it moves on: finds the ends of
// the tokens of the blocks of `plan` into `token_ends` (token_ends_room of
// them), then converts them. Whether the loop goes on with another: not
// after a block for the byte-at-a-time scan or a token the fast path does
// not take, once the values are all read, or at the buffer's last whole
// block.
template <block_loop_kernel kernel>
TWO_LARGEST_ALWAYS_INLINE bool next_pass(loop_position& at, const pass_plan& plan, std::int32_t* values,
                                         const char** token_ends) {
  token_finder finder{token_ends, 0, at.blank_before, at.closed};
  const char* const blocks_end = find_pass_tokens<kernel>(finder, plan);
  at.block = blocks_end;
  at.blank_before = finder.blank_before;
  at.closed = finder.closed;
  const std::size_t found = finder.found;
  if (found == 0) [[unlikely]] {
    // Blanks, or a token longer than the pass, which the next pass goes on
    // with.
    at.taken = taken_by_pass(at, nullptr, finder.closed, true);
    return another_pass(plan, blocks_end, found);
  }
  const std::size_t converted = convert_tokens<kernel>(found_tokens(token_ends, found), values + at.values_read);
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
  at.taken = taken_by_pass(at, token_ends[found - 1], finder.closed, found < plan.wanted);
  return another_pass(plan, blocks_end, found);
}

}  // namespace
