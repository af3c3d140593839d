// The fast path's block loop, shared by every kernel. A kernel's source
// includes it inside the kernel's namespace and inside the region that
// compiles for its vector unit, so that the loop is compiled for that unit
// too; it opens an anonymous namespace of its own, so that nothing of it is
// seen outside that source. Needs <algorithm>, <bit>, <concepts>,
// <cstddef>, <cstdint>, "reader/kernels/blocks.hpp",
// "reader/kernels/inlining.hpp", "reader/kernels/word_tricks.hpp" and
// "reader/token_rules.hpp" first, outside that region.
//
// HOW IT READS
//
// 1. Classify. Each block of 64 bytes is classified at once into bit masks,
//    one bit a byte: white space, signs, and whether any byte is anything
//    else (simdjson's first stage does the same for JSON: Langdale and
//    Lemire, "Parsing Gigabytes of JSON per Second", 2019).
// 2. Find. A token starts at a non-blank after a blank and ends at the next
//    blank, so its end is a blank after a non-blank: one shift and two
//    masks. The ends are written out as pointers eight at a time, by
//    lowest-set-bit and clear-lowest-bit, branching on their count once
//    every eight (simdjson's flattening of bits). A block with any other
//    byte, or a sign that does not start a token, ends the pass before it:
//    such a token ("12abc", "+-5", "3-4") is the byte-at-a-time scan's,
//    which splits it as extraction does.
// 3. Convert. A pass finds the ends of up to blocks_a_pass blocks, then
//    has the kernel convert them all, so that its batches (eight, four or
//    two tokens at a time) run on across blocks. A token is converted from
//    its end alone: its digits are the run of digits just before it, and
//    the byte before them, which the block check has shown to be a sign or
//    a blank, gives its sign. A kernel that cannot take a token (a sign
//    alone, a value out of range, more than longest_digit_run digits)
//    returns how many it converted before it.
// 4. Hand back. What a call has taken is what it tells the caller through
//    `begin`: the end of the last token converted or, once every token of a
//    pass is converted and the count is not yet reached, the end of the last
//    block that left no token open, whichever is later. So a run of blanks
//    is skipped once, and the next call or the byte-at-a-time scan starts on
//    exactly the first byte not taken.
//
// The constants: a sign and 24 digits (zero-padded columns) stay on the
// fast path, which reads back at most 32 bytes from a token's end, so the
// loop starts only 32 bytes into the buffer; a pass of sixteen blocks holds
// up to 512 ends, few enough to stay in the first-level cache, and enough
// that the count is checked once a block only near it.
//
// WHAT A KERNEL SUPPLIES, as the static members of a struct, named in
// read_tokens_in_blocks<kernel>:
//   classify_block(block) -> block_classes: the classes of 64 bytes.
//   trailing_digits(end) -> int: how many of the 16 bytes before `end` are
//       digits after the last that is not (16: sixteen or more).
//   digits_value(end, digit_count) -> std::uint64_t: the value of the
//       digit_count (1 to 16) digits just before `end`; reads 16 bytes back.
// and, where it has a better way than the loop's own:
//   convert_tokens(tokens, values) -> int: converts the tokens in order up
//       to the first it does not take, and returns how many it converted;
//       the loop's own takes one token at a time (convert_tokens_singly).
//       A kernel with batches of four tiny tokens and of batch_size others
//       can hand the pass to convert_tiny_fours_then_batches.
//   lowest_bit_index(bits) -> std::ptrdiff_t: the index of the lowest set
//       bit; when there is none, any index from 0 to 64, since the ends
//       written past the count mean nothing. The loop's own is
//       std::countr_zero.

namespace {

template <class kernel>
concept block_loop_kernel = requires(const char* bytes, int digit_count) {
  { kernel::classify_block(bytes) } -> std::same_as<block_classes>;
  { kernel::trailing_digits(bytes) } -> std::same_as<int>;
  { kernel::digits_value(bytes, digit_count) } -> std::same_as<std::uint64_t>;
};

// The longest run of digits the fast path takes, leading zeros included.
constexpr int longest_digit_run = 24;

// How far before a block the loop may read: the digits and the sign of the
// longest token.
constexpr std::ptrdiff_t reach_before_block = 32;

// The blocks a pass looks at before its tokens are converted.
constexpr int blocks_a_pass = 16;

// The most tokens that end in a block.
constexpr int most_tokens_a_block = block_bytes / 2;

// Room for a pass's ends, written eight at a time.
constexpr int end_room = blocks_a_pass * most_tokens_a_block + 8;

// The digit counts a batch meets, kept as a bit each and checked once for
// all of it: none (a sign alone) and sixteen (sixteen or more) it does not
// take.
constexpr std::uint32_t digit_count_bit(int digit_count) { return std::uint32_t{1} << digit_count; }
constexpr bool batch_digit_counts_taken(std::uint32_t digit_counts) {
  return (digit_counts & (digit_count_bit(0) | digit_count_bit(16))) == 0;
}

// Past the magnitude of every 32-bit value: digits the fast path does not
// take.
constexpr std::uint64_t not_taken = ~std::uint64_t{0};

template <class kernel>
TWO_LARGEST_ALWAYS_INLINE std::ptrdiff_t lowest_bit_index(std::uint64_t bits) {
  if constexpr (requires { kernel::lowest_bit_index(bits); }) {
    return kernel::lowest_bit_index(bits);
  } else {
    return std::countr_zero(bits);
  }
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
template <class kernel>
TWO_LARGEST_ALWAYS_INLINE void write_bit_positions(std::uint64_t bits, int count, const char* block,
                                                   const char** positions) {
  for (int i = 0; i < 8; ++i) {
    positions[i] = block + lowest_bit_index<kernel>(bits);
    bits &= bits - 1;
  }
  for (int done = 8; done < count; done += 8) {
    for (int i = 0; i < 8; ++i) {
      positions[done + i] = block + lowest_bit_index<kernel>(bits);
      bits &= bits - 1;
    }
  }
}

// The digits of a token, found back from its end.
struct token_digits {
  const char* start;
  std::uint64_t magnitude;  // not_taken when the fast path does not take them
};

// The digits of a token whose last sixteen bytes are digits: the rest
// counted a byte at a time, up to longest_digit_run in all, and taken when
// those before the last sixteen are zeros. Out of the loop: zero-padded
// columns are the only input that needs it often.
template <class kernel>
TWO_LARGEST_NOINLINE token_digits long_token_digits(const char* end) {
  const char* start = end - 16;
  while (end - start <= longest_digit_run && is_digit(start[-1])) {
    --start;
  }
  const auto digit_count = static_cast<int>(end - start);
  if (digit_count > longest_digit_run || !all_zero_digits(end - 16, digit_count - 16)) {
    return {start, not_taken};
  }
  return {start, kernel::digits_value(end, 16)};
}

// The value of the token that ends at `end`; false if the fast path does not
// take it.
template <class kernel>
TWO_LARGEST_ALWAYS_INLINE bool convert_token(const char* end, std::int32_t& value) {
  const int counted = kernel::trailing_digits(end);
  // None: a sign alone, which is not a number.
  token_digits digits{end - counted, not_taken};
  if (static_cast<unsigned>(counted - 1) < 15) {
    digits.magnitude = kernel::digits_value(end, counted);
  } else if (counted == 16) {
    digits = long_token_digits<kernel>(end);
  }
  const bool negative = digits.start[-1] == '-';
  if (!fits_int32(digits.magnitude, negative)) {
    return false;
  }
  value = to_int32(digits.magnitude, negative);
  return true;
}

// convert_tokens a token at a time.
template <class kernel>
TWO_LARGEST_ALWAYS_INLINE int convert_tokens_singly(const found_tokens& tokens, std::int32_t* values) {
  for (int i = 0; i < tokens.count; ++i) {
    if (!convert_token<kernel>(tokens.ends[i], values[i])) {
      return i;
    }
  }
  return tokens.count;
}

// convert_tokens for a kernel that converts four tiny tokens at once
// (convert_four_tiny, which takes them or writes nothing) and
// kernel::batch_size others (convert_batch, which checks nothing as it goes
// but keeps what it needs in a value-initialised batch_checks, tested once
// by all_batches_taken): fours while a pass's tokens are tiny, batches for
// the rest, and the pass again a token at a time if a batch failed.
//
// PERF NOTES
// - The batch is chosen once a pass, from its bytes a token, not per batch:
//   per group of four the test cost more than it saved on random.
// - The tokens left over, fewer than a batch, are converted as a whole
//   batch, the last of them repeated, rather than by a path of their own.
template <class kernel>
TWO_LARGEST_ALWAYS_INLINE int convert_tiny_fours_then_batches(const found_tokens& tokens, std::int32_t* values) {
  constexpr int batch_size = kernel::batch_size;
  const char* const* end = tokens.ends;
  const char* const* const ends_end = tokens.ends + tokens.count;
  std::int32_t* value = values;
  // A pass whose tokens average five bytes or fewer holds tiny ones, mostly.
  const std::ptrdiff_t bytes_a_token = tokens.count > 1 ? (ends_end[-1] - end[0]) / (tokens.count - 1) : 0;
  if (tokens.count >= 4 && bytes_a_token <= 5) {
    while (ends_end - end >= 4 && kernel::convert_four_tiny(end, value)) {
      end += 4;
      value += 4;
    }
  }
  typename kernel::batch_checks checks{};
  for (std::ptrdiff_t batches = (ends_end - end) / batch_size; batches > 0; --batches) {
    kernel::convert_batch(end, value, checks);
    end += batch_size;
    value += batch_size;
  }
  if (end != ends_end) {
    const char* last_ends[batch_size];
    std::int32_t last_values[batch_size];
    const auto left = static_cast<int>(ends_end - end);
    for (int i = 0; i < batch_size; ++i) {
      last_ends[i] = end[std::min(i, left - 1)];
    }
    kernel::convert_batch(last_ends, last_values, checks);
    std::copy_n(last_values, left, value);
  }
  if (!kernel::all_batches_taken(checks)) {
    return convert_tokens_singly<kernel>(tokens, values);
  }
  return tokens.count;
}

template <class kernel>
TWO_LARGEST_ALWAYS_INLINE int convert_tokens(const found_tokens& tokens, std::int32_t* values) {
  if constexpr (requires { kernel::convert_tokens(tokens, values); }) {
    return kernel::convert_tokens(tokens, values);
  } else {
    return convert_tokens_singly<kernel>(tokens, values);
  }
}

// The ends of a pass's tokens, found block by block, and what carries from
// one block to the next.
struct token_finder {
  const char* ends[end_room];
  int found;
  // 1 where the byte before the block counts as white space; at the first
  // block it does, since what came before it has been taken.
  std::uint64_t blank_before;
  // The end of the last block that left no token open.
  const char* closed;
};

// Records the ends of the tokens that end in the block at `block`, at most
// `still_wanted` of them when `near_count`; false, with nothing recorded, if
// the block holds a token for the byte-at-a-time scan.
template <class kernel, bool near_count>
TWO_LARGEST_ALWAYS_INLINE bool find_block_tokens(token_finder& finder, const char* block, std::size_t still_wanted) {
  const block_classes classes = kernel::classify_block(block);
  const std::uint64_t after_blank = (classes.spaces << 1) | finder.blank_before;
  const std::uint64_t starts = ~classes.spaces & after_blank;
  if ((classes.others | (classes.signs & ~starts)) != 0) {
    return false;
  }
  std::uint64_t token_ends = classes.spaces & ~after_blank;
  int ends_count = std::popcount(token_ends);
  if constexpr (near_count) {
    if (still_wanted < static_cast<std::size_t>(ends_count)) {
      token_ends = lowest_set_bits(token_ends, still_wanted);
      ends_count = static_cast<int>(still_wanted);
    }
  }
  write_bit_positions<kernel>(token_ends, ends_count, block, finder.ends + finder.found);
  finder.found += ends_count;
  finder.blank_before = classes.spaces >> 63;
  if (finder.blank_before != 0) {
    finder.closed = block + block_bytes;
  }
  return true;
}

// The block loop: read_whole_tokens (see dispatch.hpp) for `kernel`.
//
// PERF NOTES
// - A pass finds before it converts: converting block by block left the odd
//   token at each block's end a batch of its own (a pair for one token).
// - Far from the count a pass does not check it block by block; within
//   blocks_a_pass * most_tokens_a_block of it, it does, and trims the last
//   block to the tokens still wanted.
// - Passes of 256 blocks checked at every block cost more (57.5 instructions
//   an item against 55.2 on AVX2) than sixteen checked only near the count.
// - The ends are written eight at a time even when fewer are there: a
//   branch on the count for each end costs more than the writes.
template <block_loop_kernel kernel>
std::size_t read_tokens_in_blocks(const char* const buffer, std::size_t& begin, const std::size_t end,
                                  std::int32_t* const values, std::size_t k, const std::size_t count) {
  const char* const last = buffer + end;
  const char* block = buffer + begin;
  if (last - block < block_bytes || block - buffer < reach_before_block) {
    return k;
  }
  token_finder finder;
  finder.blank_before = 1;
  finder.closed = block;
  // Everything before `taken` has been taken.
  const char* taken = block;
  bool more_blocks = true;
  while (more_blocks) {
    const std::size_t wanted = count - k;
    const std::ptrdiff_t blocks = std::min<std::ptrdiff_t>(blocks_a_pass, (last - block) / block_bytes);
    finder.found = 0;
    std::ptrdiff_t looked_at = 0;
    if (wanted >= static_cast<std::size_t>(blocks) * most_tokens_a_block) {
      while (looked_at < blocks && find_block_tokens<kernel, false>(finder, block + looked_at * block_bytes, wanted)) {
        ++looked_at;
      }
    } else {
      while (looked_at < blocks && static_cast<std::size_t>(finder.found) < wanted &&
             find_block_tokens<kernel, true>(finder, block + looked_at * block_bytes,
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
    const int converted = convert_tokens<kernel>(found_tokens{finder.ends, found}, values + k);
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
  }
  begin = static_cast<std::size_t>(taken - buffer);
  return k;
}

}  // namespace
