// The kind of pass of a kernel that brings lanes (kernel_contract.hpp,
// pass_in_lanes): the kernel gathers a pass's tokens into its lanes and
// converts them; the loop guesses which lanes, and keeps the books from
// the blocks that the kernel took, since it keeps no pointer to a token.
// Where a pass's checks fail, the loop goes through it and the next few
// again by its own kind, a token at a time. block_loop.inl includes it.

namespace {

// How many passes go a token at a time after one whose checks failed, as
// the next few's probably would (columns of tokens that only the careful
// pass takes).
constexpr int careful_after_failure = 7;

// The ends of the tokens that end in `block`, a block of a pass from `at`,
// found again from its bytes, as the kernel keeps no note of them: all of
// them, where ends_of_block (token_ends.hpp) takes a block or refuses it.
template <block_loop_kernel kernel>
std::uint64_t ends_found_again(const loop_position& at, const char* block) {
  const block_classes classes = kernel::blocks::classify_block(block);
  const std::uint64_t blank_before = block == at.block ? at.blank_before : std::uint64_t{is_space(block[-1])};
  return token_ends_in(classes.spaces, classes.signs, blank_before);
}

// Whether the tokens of the first block from `at` are tiny, mostly, as
// the first pass's probably are.
template <block_loop_kernel kernel>
bool first_block_looks_tiny(const loop_position& at) {
  return look_tiny(static_cast<std::size_t>(std::popcount(ends_found_again<kernel>(at, at.block))), block_bytes);
}

// The end of the last block from at.block up to `blocks_end` that left no
// token open: one whose last byte is white space.
inline const char* last_closed(const loop_position& at, const char* blocks_end) {
  for (const char* block_end = blocks_end; block_end != at.block; block_end -= block_bytes) {
    if (is_space(block_end[-1])) {
      return block_end;
    }
  }
  return at.closed;
}

// The end of the last of the `found` tokens, one or more, that a pass from
// `at` took from its blocks up to `blocks_end`: found back from the last
// block, or, once the values are all read, counted from the first, as the
// last block may end more tokens than were wanted. Once a pass.
template <block_loop_kernel kernel>
const char* last_token_end(const loop_position& at, const char* blocks_end, std::size_t found, bool all_read) {
  const auto last_of = [](const char* block, std::uint64_t ends) {
    return block + (block_bytes - 1 - std::countl_zero(ends));
  };
  if (all_read) {
    for (const char* block = at.block;; block += block_bytes) {
      const std::uint64_t ends = ends_found_again<kernel>(at, block);
      const auto count = static_cast<std::size_t>(std::popcount(ends));
      if (found <= count) {
        return last_of(block, lowest_set_bits(ends, found));
      }
      found -= count;
    }
  }
  for (const char* block = blocks_end - block_bytes;; block -= block_bytes) {
    if (const std::uint64_t ends = ends_found_again<kernel>(at, block); ends != 0) {
      return last_of(block, ends);
    }
  }
}

// A pass in lanes: what the kernel took, and whether every check held.
struct lanes_taken {
  pass_found took;
  bool converted;
};

// Gathers and converts the tokens of `plan` into `values`: in tiny lanes
// where `tiny_tokens` guesses so, and in wide lanes where it does not, or
// where a tiny token's check fails.
template <block_loop_kernel kernel>
TWO_LARGEST_ALWAYS_INLINE lanes_taken convert_in_lanes(const pass_plan& plan, bool tiny_tokens,
                                                       typename kernel::lanes::pass_lanes& held, std::int32_t* values) {
  using lanes = typename kernel::lanes;
  if (tiny_tokens) {
    const pass_found tiny = lanes::gather_tiny(plan, held);
    if (tiny.found == 0 || lanes::convert_tiny(held, tiny.found, values)) {
      return {tiny, true};
    }
  }
  const pass_found wide = lanes::gather_wide(plan, held);
  return {wide, wide.found == 0 || lanes::convert_wide(held, wide.found, values)};
}

// Moves `at` past the blocks of `plan` that a pass in lanes took, its
// tokens all converted; whether the loop goes on with another.
template <block_loop_kernel kernel>
bool take_pass_in_lanes(loop_position& at, const pass_plan& plan, pass_found took) {
  const char* const closed = last_closed(at, took.blocks_end);
  const bool values_still_wanted = took.found < plan.wanted;
  const char* const last_end =
      took.found == 0 ? nullptr : last_token_end<kernel>(at, took.blocks_end, took.found, !values_still_wanted);
  at.taken = taken_by_pass(at, last_end, closed, values_still_wanted);
  if (took.blocks_end != at.block) {
    at.blank_before = std::uint64_t{is_space(took.blocks_end[-1])};
  }
  at.block = took.blocks_end;
  at.closed = closed;
  at.values_read += took.found;
  return another_pass(plan, took.blocks_end, took.found);
}

// The passes of a kernel that brings lanes, from `at` while the loop goes
// on, each gone through again, with the few after it, a token at a time
// into `token_ends` (token_ends_room of them) where its checks fail.
template <block_loop_kernel kernel>
TWO_LARGEST_ALWAYS_INLINE void read_in_lanes(loop_position& at, std::span<const char> buffered,
                                             std::span<std::int32_t> values, const char** token_ends) {
  typename kernel::lanes::pass_lanes held;
  bool tiny_tokens = first_block_looks_tiny<kernel>(at);
  int careful_passes = 0;
  for (bool more_blocks = true; more_blocks;) {
    const pass_plan plan = plan_pass(at, buffered, values);
    if (careful_passes == 0) {
      const lanes_taken pass = convert_in_lanes<kernel>(plan, tiny_tokens, held, values.data() + at.values_read);
      tiny_tokens = pass.took.found >= kernel::lanes::tiny_batch_size &&
                    look_tiny(pass.took.found, pass.took.blocks_end - plan.block);
      if (pass.converted) {
        more_blocks = take_pass_in_lanes<kernel>(at, plan, pass.took);
        continue;
      }
      careful_passes = careful_after_failure + 1;
    }
    --careful_passes;
    more_blocks = next_pass<kernel>(at, plan, values.data(), token_ends);
  }
}

}  // namespace
