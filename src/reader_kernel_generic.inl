// The fast path's block loop, the same for every kernel: included by each
// kernel's source inside its namespace, after that kernel's
//   block_classes classify_block(const char* p)  (block_bytes bytes at p)
//   std::uint64_t digits_value(const char* end, int digit_count)
//       (0 to 16 digits that end just before `end`; reads 16 bytes back)
//   int count_bits(std::uint64_t bits)
//   constexpr bool finds_digit_starts  (whether its conversion needs them)
// and a declaration of
//   int convert_tokens(const found_tokens& tokens, std::int32_t* values)
//       (converts the tokens in order up to the first it does not take, and
//       returns how many it converted)
// which the kernel defines after it, with convert_tokens_singly below or a
// way of its own. Compiled there for that kernel's vector unit. Needs
// <bit>, <cstddef>, <cstdint>, "byte_blocks.hpp" and "int_scan.hpp".
//
// The loop runs in passes: it finds the ends (and the digit starts, if the
// kernel asks) of up to a few hundred tokens, block after block, then has the
// kernel convert them all at once, so that a conversion's batches run on
// across blocks.

// The longest run of digits the kernel takes, leading zeros included; its
// conversion reads this many bytes before a token's end.
constexpr int longest_digit_run = 24;

// How far before a block the kernel may read: the digits and the sign of
// its longest token.
constexpr std::ptrdiff_t reach_before_block = 32;

// The tokens a pass finds before they are converted, give or take a block's.
constexpr int tokens_a_pass = 256;

// Room for a pass's positions: a block adds at most block_bytes / 2, written
// eight at a time.
constexpr int position_room = tokens_a_pass + block_bytes;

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

// Writes `block` plus the position of each set bit of `bits`, lowest first,
// to `positions`, and returns how many there are; past them, up to the next
// multiple of eight, pointers that mean nothing. Eight at a time, so that the
// count is branched on once every eight, and not at all up to eight.
TWO_LARGEST_ALWAYS_INLINE int write_bit_positions(std::uint64_t bits, const char* block, const char** positions) {
  const int count = count_bits(bits);
  // The top bit keeps the count of trailing zeros defined once bits runs
  // out, and does not change it before.
  constexpr std::uint64_t stop = std::uint64_t{1} << 63;
  for (int i = 0; i < 8; ++i) {
    positions[i] = block + std::countr_zero(bits | stop);
    bits &= bits - 1;
  }
  for (int done = 8; done < count; done += 8) {
    for (int i = 0; i < 8; ++i) {
      positions[done + i] = block + std::countr_zero(bits | stop);
      bits &= bits - 1;
    }
  }
  return count;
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

std::size_t read_whole_tokens(const char* const buffer, std::size_t& begin, const std::size_t end,
                              std::int32_t* const values, std::size_t k, const std::size_t count) {
  const char* const last = buffer + end;
  const char* block = buffer + begin;
  if (last - block < block_bytes || block - buffer < reach_before_block) {
    return k;
  }
  // Everything before `taken` has been taken: it is the end of the last
  // token converted, or the end of a block that left no token open.
  const char* taken = block;
  // 1 where the byte before the block counts as white space; at the first
  // block it does, since what came before it has been taken.
  std::uint64_t blank_before = 1;
  // 1 where a token's sign ended the block before, so that its digits start
  // the block.
  std::uint64_t sign_before = 0;
  const char* ends[position_room];
  const char* digit_starts[finds_digit_starts ? position_room : 1];
  // The digit starts of this pass, after the one of a token that the pass
  // before left open.
  int starts_found = 0;
  bool more_blocks = true;
  while (more_blocks) {
    const std::size_t wanted = count - k;
    int found = 0;
    // The end of the last block of this pass that left no token open.
    const char* closed = taken;
    while (found < tokens_a_pass) {
      if (last - block < block_bytes) {
        more_blocks = false;
        break;
      }
      const block_classes classes = classify_block(block);
      // A token starts at a non-blank after a blank, and ends at the next
      // blank, which is recorded as its end.
      const std::uint64_t after_blank = (classes.spaces << 1) | blank_before;
      const std::uint64_t starts = ~classes.spaces & after_blank;
      // Other tokens ("12abc", "+-5", "3-4") are the byte-at-a-time scan's,
      // which splits them as extraction does: it takes this block and the
      // rest.
      if ((classes.others | (classes.signs & ~starts)) != 0) {
        more_blocks = false;
        break;
      }
      const std::uint64_t token_ends = classes.spaces & ~after_blank;
      // Near the count, only the tokens still wanted (a block holds at most
      // 32).
      const std::size_t still_wanted = wanted - static_cast<std::size_t>(found);
      const std::uint64_t taking = still_wanted < block_bytes ? lowest_set_bits(token_ends, still_wanted) : token_ends;
      found += write_bit_positions(taking, block, ends + found);
      if constexpr (finds_digit_starts) {
        const std::uint64_t signed_starts = starts & classes.signs;
        const std::uint64_t digits_first = (starts ^ signed_starts) | (signed_starts << 1) | sign_before;
        starts_found += write_bit_positions(digits_first, block, digit_starts + starts_found);
        sign_before = signed_starts >> 63;
      }
      blank_before = classes.spaces >> 63;
      block += block_bytes;
      if (static_cast<std::size_t>(found) == wanted) {
        more_blocks = false;
        break;
      }
      if (blank_before != 0) {
        closed = block;
      }
    }
    if (found == 0) {
      taken = closed;
      break;
    }
    const int converted = convert_tokens(found_tokens{ends, digit_starts, found}, values + k);
    k += static_cast<std::size_t>(converted);
    if (converted < found) {
      // The token not taken is the byte-at-a-time scan's, from the end of
      // the one before.
      if (converted != 0) {
        taken = ends[converted - 1];
      }
      break;
    }
    taken = closed > ends[found - 1] ? closed : ends[found - 1];
    if constexpr (finds_digit_starts) {
      // Past the ends, at most one: the start of a token still open.
      const int still_open = starts_found - found;
      if (still_open != 0) {
        digit_starts[0] = digit_starts[found];
      }
      starts_found = still_open;
    }
  }
  begin = static_cast<std::size_t>(taken - buffer);
  return k;
}
