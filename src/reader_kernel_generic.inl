// The fast path's block loop, the same for every kernel: included by each
// kernel's source inside its namespace, after that kernel's
//   block_classes classify_block(const char* p)  (block_bytes bytes at p)
//   std::uint64_t digits_value(const char* end, int digit_count)
//       (0 to 16 digits that end just before `end`; reads 16 bytes back)
// and a declaration of
//   tokens_converted convert_tokens(const block_tokens& tokens, std::int32_t* values)
//       (converts the tokens of tokens.starts into values, up to the first
//       that is the scan's)
// which the kernel defines after it, with convert_tokens_singly below or a
// way of its own. Compiled there for that kernel's vector unit. Needs
// <bit>, <cstddef>, <cstdint>, "byte_blocks.hpp" and "int_scan.hpp".

// Tokens are found from the classes of two blocks, the one they start in and
// the next, where they may end.
constexpr std::ptrdiff_t window_bytes = std::ptrdiff_t{2} * block_bytes;

// The longest run of digits the kernel takes, leading zeros included; its
// conversion reads this many bytes before a token's end.
constexpr int longest_digit_run = 24;

// How far before a block the kernel may read: the digits and the sign of
// its longest token.
constexpr std::ptrdiff_t reach_before_block = 32;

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

// The bits below the lowest set bit of `bits`; all of them when none is set.
constexpr std::uint64_t below_lowest(std::uint64_t bits) { return (bits - 1) & ~bits; }

// The lowest set bit of `bits` and every bit above it.
constexpr std::uint64_t from_lowest(std::uint64_t bits) { return 0 - (bits & (0 - bits)); }

// The lowest `count` set bits of `bits`.
inline std::uint64_t lowest_set_bits(std::uint64_t bits, std::size_t count) {
  std::uint64_t above = bits;
  for (std::size_t i = 0; i < count && above != 0; ++i) {
    above &= above - 1;
  }
  return bits & ~above;
}

// Where token `index` starts: the position of that set bit of `starts`.
inline int token_start(std::uint64_t starts, int index) {
  for (int i = 0; i < index; ++i) {
    starts &= starts - 1;
  }
  return std::countr_zero(starts);
}

// The value of the token that starts at `start` and ends at `end`, from the
// block's start; false if the kernel does not take it.
TWO_LARGEST_ALWAYS_INLINE bool convert_token(const block_tokens& tokens, int start, int end, std::int32_t& value) {
  const bool negative = tokens.block[start] == '-';
  const int digit_count = end - start - static_cast<int>((tokens.signs >> start) & 1);
  const char* const digits_end = tokens.block + end;
  const std::uint64_t magnitude = static_cast<unsigned>(digit_count - 1) < 16
                                      ? digits_value(digits_end, digit_count)
                                      : odd_length_digits_value(digits_end, digit_count);
  if (!fits_int32(magnitude, negative)) {
    return false;
  }
  value = to_int32(magnitude, negative);
  return true;
}

// convert_tokens a token at a time. Counts nothing ahead: without a
// population-count instruction that would cost more than the tokens.
TWO_LARGEST_ALWAYS_INLINE tokens_converted convert_tokens_singly(const block_tokens& tokens, std::int32_t* values) {
  std::uint64_t starts = tokens.starts;
  std::uint64_t ends = tokens.ends;
  int i = 0;
  int end = 0;
  for (; starts != 0; ++i) {
    end = ends != 0 ? std::countr_zero(ends) : tokens.run_on_end;
    if (!convert_token(tokens, std::countr_zero(starts), end, values[i])) {
      return {i, 0, true};
    }
    starts &= starts - 1;
    ends &= ends - 1;
  }
  return {i, end, false};
}

std::size_t read_whole_tokens(const char* const buffer, std::size_t& begin, const std::size_t end,
                              std::int32_t* const values, std::size_t k, const std::size_t count) {
  const char* const last = buffer + end;
  const char* block = buffer + begin;
  if (last - block < window_bytes || block - buffer < reach_before_block) {
    return k;
  }
  // Where the last token taken ended; may lie past the block being looked at.
  const char* taken = block;
  // 1 where the byte before the block counts as white space; at the first
  // block it does, since what came before it has been taken.
  std::uint64_t blank_before = 1;
  block_classes current = classify_block(block);
  while (last - block >= window_bytes) {
    const block_classes next = classify_block(block + block_bytes);
    // A token starts at a non-blank after a blank, and ends at the next blank,
    // in this block or the next one.
    const std::uint64_t after_blank = (current.spaces << 1) | blank_before;
    const std::uint64_t starts = ~current.spaces & after_blank;
    // Ends before the first start belong to a token taken with the block
    // before.
    const std::uint64_t ends = current.spaces & ~after_blank & from_lowest(starts);
    const std::uint64_t next_ends = next.spaces & ~((next.spaces << 1) | (current.spaces >> 63));
    // The last token runs on into the next block when it starts here and the
    // block ends inside it.
    const std::uint64_t runs_on = starts != 0 && (current.spaces >> 63) == 0 ? below_lowest(next_ends) : 0;
    // Other tokens ("12abc", "+-5", "3-4"), here or where the last token runs
    // on, are the byte-at-a-time scan's, which splits them as extraction does.
    const std::uint64_t odd_here = (current.others | (current.signs & ~starts)) & from_lowest(starts);
    const std::uint64_t odd_next = (next.others | next.signs) & runs_on;
    if ((odd_here | odd_next) != 0) {
      break;
    }
    // Near the count, only the tokens still wanted (a block holds at most 32).
    const std::size_t wanted = count - k;
    const std::uint64_t taking = wanted < block_bytes ? lowest_set_bits(starts, wanted) : starts;
    const block_tokens tokens{block, taking, ends, block_bytes + std::countr_zero(next_ends), current.signs};
    const tokens_converted converted = convert_tokens(tokens, values + k);
    k += static_cast<std::size_t>(converted.count);
    if (converted.stopped) {
      begin = static_cast<std::size_t>(block + token_start(starts, converted.count) - buffer);
      return k;
    }
    if (converted.count != 0) {
      taken = block + converted.last_end;
    }
    if (k == count) {
      begin = static_cast<std::size_t>(taken - buffer);
      return k;
    }
    blank_before = current.spaces >> 63;
    current = next;
    block += block_bytes;
  }
  // The rest is left to the byte-at-a-time scan: the last bytes of the
  // buffer, or a block with a token the kernel does not take.
  begin = static_cast<std::size_t>((block > taken ? block : taken) - buffer);
  return k;
}
