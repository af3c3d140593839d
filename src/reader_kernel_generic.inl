// The fast path's block loop, the same for every kernel: included by each
// kernel's source inside its namespace, after that kernel's
//   block_classes classify_block(const char* p)  (block_bytes bytes at p)
//   std::uint64_t digits_value(const char* end, int digit_count)
//       (0 to 16 digits that end just before `end`; reads 16 bytes back)
//   int count_bits(std::uint64_t bits)
//   std::ptrdiff_t lowest_bit_index(std::uint64_t bits)  (64 when none is set)
//   constexpr bool finds_digit_starts  (whether its conversion needs them)
// and a declaration of
//   int convert_tokens(const found_tokens& tokens, std::int32_t* values)
//       (converts the tokens in order up to the first it does not take, and
//       returns how many it converted)
// which the kernel defines after it, with convert_tokens_singly below or a
// way of its own. Compiled there for that kernel's vector unit. Needs
// <algorithm>, <bit>, <cstddef>, <cstdint>, "byte_blocks.hpp" and "int_scan.hpp".
//
// The loop runs in passes: it finds the ends (and the digit starts, if the
// kernel asks) of the tokens of a run of blocks, then has the kernel convert
// them all at once, so that a conversion's batches run on across blocks.

// The longest run of digits the kernel takes, leading zeros included; its
// conversion reads this many bytes before a token's end.
constexpr int longest_digit_run = 24;

// How far before a block the kernel may read: the digits and the sign of
// its longest token.
constexpr std::ptrdiff_t reach_before_block = 32;

// The blocks a pass looks at before its tokens are converted.
constexpr int blocks_a_pass = 16;

// The most tokens that end in a block.
constexpr int most_tokens_a_block = block_bytes / 2;

// Room for a pass's positions, written eight at a time, and for the digit
// start of a token that the pass before left open.
constexpr int position_room = blocks_a_pass * most_tokens_a_block + 8;

// Past the magnitude of every 32-bit value: a run of digits too long to be
// one.
constexpr std::uint64_t too_long = ~std::uint64_t{0};

// The value of the `digit_count` digits that end just before `end`, for 0
// or 17 up to longest_digit_run digits: too_long for 0 (a sign alone is
// not a number), past longest_digit_run, or when the digits before the last
// sixteen are not all zeros. Out of the loop: zero-padded columns are the
// only input that needs it often.
TWO_LARGEST_NOINLINE std::uint64_t odd_length_digits_value(const char* end, int digit_count) {
  if (digit_count == 0 || digit_count > longest_digit_run || !all_zero_digits(end - 16, digit_count - 16)) {
    return too_long;
  }
  return digits_value(end, 16);
}

// The lowest `count` set bits of `bits`.
inline std::uint64_t lowest_set_bits(std::uint64_t bits, std::size_t count) {
  std::uint64_t above = bits;
  for (std::size_t i = 0; i < count && above != 0; ++i) {
    above &= above - 1;
  }
  return bits & ~above;
}

// Writes `block` plus the position of each of the `count` set bits of
// `bits`, lowest first, to `positions`; past them, up to the next multiple of
// eight, pointers that mean nothing. Eight at a time, so that the count is
// branched on once every eight, and not at all up to eight.
TWO_LARGEST_ALWAYS_INLINE void write_bit_positions(std::uint64_t bits, int count, const char* block,
                                                   const char** positions) {
  for (int i = 0; i < 8; ++i) {
    positions[i] = block + lowest_bit_index(bits);
    bits &= bits - 1;
  }
  for (int done = 8; done < count; done += 8) {
    for (int i = 0; i < 8; ++i) {
      positions[done + i] = block + lowest_bit_index(bits);
      bits &= bits - 1;
    }
  }
}

// The value of the token whose digits run from `digits` to `end`, after its
// sign if it has one; false if the kernel does not take it.
TWO_LARGEST_ALWAYS_INLINE bool convert_token(const char* digits, const char* end, std::int32_t& value) {
  const bool negative = digits[-1] == '-';
  const auto digit_count = static_cast<int>(end - digits);
  const std::uint64_t magnitude = static_cast<unsigned>(digit_count - 1) < 16
                                      ? digits_value(end, digit_count)
                                      : odd_length_digits_value(end, digit_count);
  if (!fits_int32(magnitude, negative)) {
    return false;
  }
  value = to_int32(magnitude, negative);
  return true;
}

// convert_tokens a token at a time, from its digit starts and ends.
TWO_LARGEST_ALWAYS_INLINE int convert_tokens_singly(const found_tokens& tokens, std::int32_t* values) {
  for (int i = 0; i < tokens.count; ++i) {
    if (!convert_token(tokens.digit_starts[i], tokens.ends[i], values[i])) {
      return i;
    }
  }
  return tokens.count;
}

// The tokens of a pass, found block by block, and what carries from one
// block to the next.
struct token_finder {
  const char* ends[position_room];
  const char* digit_starts[finds_digit_starts ? position_room : 1];
  int found;  // ends
  // Digit starts, with the one of a token that the pass before left open.
  int starts_found;
  // 1 where the byte before the block counts as white space; at the first
  // block it does, since what came before it has been taken.
  std::uint64_t blank_before;
  // 1 where a token's sign ended the block before, so that its digits start
  // the block.
  std::uint64_t sign_before;
  // 1 where a token whose digit start has been recorded is still open.
  std::uint64_t open_digits;
  // The end of the last block that left no token open.
  const char* closed;
};

// Records the tokens that end in the block at `block`, at most
// `still_wanted` of them when `near_count`; false, with nothing recorded, if
// the block holds a token for the byte-at-a-time scan.
template <bool near_count>
TWO_LARGEST_ALWAYS_INLINE bool find_block_tokens(token_finder& finder, const char* block, std::size_t still_wanted) {
  const block_classes classes = classify_block(block);
  // A token starts at a non-blank after a blank, and ends at the next
  // blank, which is recorded as its end.
  const std::uint64_t after_blank = (classes.spaces << 1) | finder.blank_before;
  const std::uint64_t starts = ~classes.spaces & after_blank;
  // Other tokens ("12abc", "+-5", "3-4") are the byte-at-a-time scan's,
  // which splits them as extraction does.
  if ((classes.others | (classes.signs & ~starts)) != 0) {
    return false;
  }
  const std::uint64_t token_ends = classes.spaces & ~after_blank;
  const int ends_count = count_bits(token_ends);
  std::uint64_t taking = token_ends;
  int taking_count = ends_count;
  if constexpr (near_count) {
    if (still_wanted < static_cast<std::size_t>(ends_count)) {
      taking = lowest_set_bits(token_ends, still_wanted);
      taking_count = static_cast<int>(still_wanted);
    }
  }
  write_bit_positions(taking, taking_count, block, finder.ends + finder.found);
  finder.found += taking_count;
  if constexpr (finds_digit_starts) {
    const std::uint64_t signed_starts = starts & classes.signs;
    const std::uint64_t digits_first = (starts ^ signed_starts) | (signed_starts << 1) | finder.sign_before;
    // Counted without counting bits: each token that ends here has its digit
    // start here, but for one left open before; and so has one left open at
    // the block's end, unless all it has is its sign.
    const std::uint64_t open_after = (~classes.spaces >> 63) & ~(signed_starts >> 63);
    const int starts_count = ends_count + static_cast<int>(open_after) - static_cast<int>(finder.open_digits);
    write_bit_positions(digits_first, starts_count, block, finder.digit_starts + finder.starts_found);
    finder.starts_found += starts_count;
    finder.sign_before = signed_starts >> 63;
    finder.open_digits = open_after;
  }
  finder.blank_before = classes.spaces >> 63;
  if (finder.blank_before != 0) {
    finder.closed = block + block_bytes;
  }
  return true;
}

std::size_t read_whole_tokens(const char* const buffer, std::size_t& begin, const std::size_t end,
                              std::int32_t* const values, std::size_t k, const std::size_t count) {
  const char* const last = buffer + end;
  const char* block = buffer + begin;
  if (last - block < block_bytes || block - buffer < reach_before_block) {
    return k;
  }
  token_finder finder;
  finder.starts_found = 0;
  finder.blank_before = 1;
  finder.sign_before = 0;
  finder.open_digits = 0;
  finder.closed = block;
  // Everything before `taken` has been taken: it is the end of the last
  // token converted, or the end of a block that left no token open.
  const char* taken = block;
  bool more_blocks = true;
  while (more_blocks) {
    const std::size_t wanted = count - k;
    const std::ptrdiff_t blocks = std::min<std::ptrdiff_t>(blocks_a_pass, (last - block) / block_bytes);
    finder.found = 0;
    std::ptrdiff_t looked_at = 0;
    if (wanted >= static_cast<std::size_t>(blocks) * most_tokens_a_block) {
      while (looked_at < blocks && find_block_tokens<false>(finder, block + looked_at * block_bytes, wanted)) {
        ++looked_at;
      }
    } else {
      while (looked_at < blocks && static_cast<std::size_t>(finder.found) < wanted &&
             find_block_tokens<true>(finder, block + looked_at * block_bytes,
                                     wanted - static_cast<std::size_t>(finder.found))) {
        ++looked_at;
      }
    }
    // Stop after this pass at a block for the byte-at-a-time scan, at the
    // count, or at the last whole block.
    more_blocks = looked_at == blocks_a_pass && static_cast<std::size_t>(finder.found) < wanted;
    block += looked_at * block_bytes;
    const int found = finder.found;
    if (found == 0) {
      // The last block closed may lie before the last token taken.
      taken = std::max(taken, finder.closed);
      break;
    }
    const int converted = convert_tokens(found_tokens{finder.ends, finder.digit_starts, found}, values + k);
    k += static_cast<std::size_t>(converted);
    if (converted < found) {
      // The token not taken is the byte-at-a-time scan's, from the end of
      // the one before.
      if (converted != 0) {
        taken = finder.ends[converted - 1];
      }
      break;
    }
    // At the count, the blocks may hold tokens past the last one taken.
    const char* const last_end = finder.ends[found - 1];
    taken = static_cast<std::size_t>(found) < wanted ? std::max(last_end, finder.closed) : last_end;
    if constexpr (finds_digit_starts) {
      // Past the ends, at most one: the start of a token still open.
      const int still_open = finder.starts_found - found;
      if (still_open != 0) {
        finder.digit_starts[0] = finder.digit_starts[found];
      }
      finder.starts_found = still_open;
    }
  }
  begin = static_cast<std::size_t>(taken - buffer);
  return k;
}
