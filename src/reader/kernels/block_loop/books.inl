// The block loop's books, which it alone keeps for every kind of pass:
// where a loop may start, where it stands between passes, the plan of the
// next pass, and what a pass has taken. block_loop.inl includes it.

namespace {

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

// The next pass from `at`: up to blocks_a_pass whole blocks of `buffered`,
// and the values still wanted. Far from the count, no block of it can end
// more tokens than are wanted.
inline pass_plan plan_pass(const loop_position& at, std::span<const char> buffered, std::span<std::int32_t> values) {
  const char* const buffer_end = buffered.data() + buffered.size();
  const std::ptrdiff_t blocks = std::min(blocks_a_pass, (buffer_end - at.block) / block_bytes);
  const std::size_t wanted = values.size() - at.values_read;
  return {at.block,
          at.block + blocks * block_bytes,
          std::min<std::ptrdiff_t>(at.block - buffered.data(), block_bytes),
          at.blank_before,
          wanted,
          wanted < static_cast<std::size_t>(blocks) * most_tokens_a_block};
}

// Whether the loop goes on after a pass that took the blocks up to
// `blocks_end` and found `found` tokens, all converted: only after a whole
// pass, with values still wanted.
inline bool another_pass(const pass_plan& plan, const char* blocks_end, std::size_t found) {
  return blocks_end == plan.block + pass_bytes && found < plan.wanted;
}

// What a pass from `at` has taken, once every token it found is converted:
// the end of its last token, `last_end` (null for none) or, while values
// are still wanted, the end of the last block that left no token open,
// `closed`, whichever is later. With no token, the last block closed may
// lie before what was taken already.
inline const char* taken_by_pass(const loop_position& at, const char* last_end, const char* closed,
                                 bool values_still_wanted) {
  if (last_end == nullptr) {
    return std::max(at.taken, closed);
  }
  return values_still_wanted ? std::max(last_end, closed) : last_end;
}

}  // namespace
