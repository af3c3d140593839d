// How the block loop converts a pass's tokens: in the kernel's batches
// where it has them, each batch without a branch on what it holds, and
// else, or where a batch's checks fail, by the careful pass, a token at a
// time, which stops at the first token the fast path does not take.
// block_loop.inl includes it, inside the kernel's region.
//
// The batches: tiny batches while a pass's tokens are tiny, which a batch
// takes, or leaves with nothing written for the next kind; then the
// kernel's batches for the rest, any token of one to fifteen digits, what
// they need to be right kept in the pass's batch_checks and tested once at
// its end.

namespace {

// A pass's tokens for a kernel to convert, in order, each given by its end.
using found_tokens = std::span<const char* const>;

// Past the magnitude of every 32-bit value: digits the fast path does not
// take.
constexpr std::uint64_t not_taken = ~std::uint64_t{0};

// The digits of a token, found back from its end.
struct token_digits {
  const char* start;
  std::uint64_t magnitude;  // not_taken when the fast path does not take them
};

// How many zeros a long token's walk passes at once, reading that many
// bytes before the first digit at most: the loop's reach before its first
// block must cover it.
constexpr int zeros_a_step = 8;
static_assert(zeros_a_step <= hook_reach);

// The digits of a token whose last hook_reach bytes are digits, taken when
// every digit before those is '0', however many there are: zero-padded
// columns. The zeros are passed zeros_a_step at a time, the last few a byte
// at a time. Out of the loop: such columns are the only input that needs it
// often.
template <careful_digits digits>
TWO_LARGEST_NOINLINE token_digits long_token_digits(const char* token_end) {
  const char* start = token_end - hook_reach;
  while (all_zero_digits(start, zeros_a_step)) {
    start -= zeros_a_step;
  }
  while (start[-1] == '0') {
    --start;
  }
  if (is_digit(start[-1])) {
    // A digit other than '0' before the last hook_reach: out of range.
    return {start, not_taken};
  }
  return {start, digits::digits_value(token_end, hook_reach)};
}

// Writes the value of the token that ends at `token_end` to `value`; false,
// with nothing written, if the fast path does not take it.
template <careful_digits digits>
TWO_LARGEST_ALWAYS_INLINE bool convert_token(const char* token_end, std::int32_t* value) {
  const int counted = digits::trailing_digits(token_end);
  // None: a sign alone, which is not a number.
  token_digits found{token_end - counted, not_taken};
  if (static_cast<unsigned>(counted - 1) < hook_reach - 1) {
    found.magnitude = digits::digits_value(token_end, counted);
  } else if (counted == hook_reach) {
    found = long_token_digits<digits>(token_end);
  }
  const bool negative = found.start[-1] == '-';
  if (!fits_int32(found.magnitude, negative)) {
    return false;
  }
  *value = to_int32(found.magnitude, negative);
  return true;
}

// The careful pass: converts `tokens` a token at a time, each checked as it
// is converted, up to the first the fast path does not take; returns how
// many it converted.
template <careful_digits digits>
TWO_LARGEST_ALWAYS_INLINE std::size_t convert_tokens_singly(found_tokens tokens, std::int32_t* values) {
  for (std::size_t converted = 0; converted < tokens.size(); ++converted) {
    if (!convert_token<digits>(tokens[converted], values + converted)) {
      return converted;
    }
  }
  return tokens.size();
}

// Converts the first of `tokens` in tiny batches, while each batch's tokens
// are tiny and a whole batch is left; returns how many it converted.
template <tiny_batcher tiny>
TWO_LARGEST_ALWAYS_INLINE std::size_t convert_tiny_batches(found_tokens tokens, std::int32_t* values) {
  constexpr std::size_t tiny_batch = tiny::tiny_batch_size;
  std::size_t converted = 0;
  while (tokens.size() - converted >= tiny_batch &&
         tiny::convert_tiny_batch(tokens.data() + converted, values + converted)) {
    converted += tiny_batch;
  }
  return converted;
}

// Converts `tokens` in the kernel's batches, the last of them filled out by
// its last token repeated; whether every check held: if not, the values
// written mean nothing.
template <batcher batches>
TWO_LARGEST_ALWAYS_INLINE bool convert_batches(found_tokens tokens, std::int32_t* values) {
  constexpr std::size_t batch = batches::batch_size;
  typename batches::batch_checks checks{};
  std::size_t done = 0;
  for (std::size_t left = tokens.size() / batch; left > 0; --left) {
    batches::convert_batch(tokens.data() + done, values + done, checks);
    done += batch;
  }
  if (const std::size_t last = tokens.size() - done; last != 0) {
    const char* last_ends[batch];
    std::int32_t last_values[batch];
    for (std::size_t i = 0; i < batch; ++i) {
      last_ends[i] = tokens[done + std::min(i, last - 1)];
    }
    batches::convert_batch(last_ends, last_values, checks);
    std::copy_n(last_values, last, values + done);
  }
  return batches::all_batches_taken(checks);
}

// Whether a pass's tokens, `count` of them from the first's end to the
// last's over `bytes`, are tiny, mostly: they average the bytes of a tiny
// token and its end or fewer.
constexpr bool look_tiny(std::size_t count, std::ptrdiff_t bytes) {
  constexpr std::ptrdiff_t tiny_token_bytes = tiny_reach + 1;
  return bytes <= tiny_token_bytes * static_cast<std::ptrdiff_t>(count);
}

// Converts a pass's tokens by batches: tiny batches while they are tiny,
// the kernel's batches for the rest. Whether every check held: if not, the
// values written mean nothing.
// Its measured choices: doc/performance.md, "The batches".
template <tiny_batcher tiny, batcher batches>
TWO_LARGEST_ALWAYS_INLINE bool convert_in_batches(found_tokens tokens, std::int32_t* values) {
  std::size_t converted = 0;
  if (tokens.size() >= tiny::tiny_batch_size && look_tiny(tokens.size() - 1, tokens.back() - tokens.front())) {
    converted = convert_tiny_batches<tiny>(tokens, values);
  }
  return convert_batches<batches>(tokens.subspan(converted), values + converted);
}

// Converts a pass's tokens in order up to the first that the fast path does
// not take, and returns how many it converted.
template <block_loop_kernel kernel>
TWO_LARGEST_ALWAYS_INLINE std::size_t convert_tokens(found_tokens tokens, std::int32_t* values) {
  if constexpr (kernel::brings.batches) {
    if (convert_in_batches<typename kernel::tiny_batches, typename kernel::batches>(tokens, values)) {
      return tokens.size();
    }
  }
  return convert_tokens_singly<typename kernel::digits>(tokens, values);
}

}  // namespace
