// The block loop's batches: the conversion of a kernel with a vector unit,
// written once over what each unit supplies, its `tiny_batches` (a
// tiny_batch_unit) and its `batches` (a batch_unit), the latter for most
// units batches_of_four over the unit's four_token_unit primitives (the
// concepts: kernel_contract.hpp). block_loop.inl includes it, inside the
// kernel's region.
//
// A pass's tokens go in two kinds of batch, each converted without a branch
// on what it holds:
// - tiny batches, while a pass's tokens are tiny, one to three digits (the
//   four bytes before a token's end hold them and the sign or blank before
//   them): tiny_batch_size tokens a 32-bit lane each, which a batch takes,
//   or leaves with nothing written for the next kind;
// - batches for the rest, any token of one to fifteen digits, from the
//   sixteen bytes before its end. In a batch of four, its digits go in
//   fours, the fours are joined into eights and the eights into its value
//   in a 32-bit lane, exact while the digits before the last eight are at
//   most 21, as in every 32-bit value. What the tokens need to be right
//   (their digit counts, the digits before their last eight, their
//   magnitudes) goes into the pass's batch_checks, tested once for all of
//   it.
// A pass whose checks fail is converted again by the loop's careful pass, a
// token at a time, which stops at the first token the fast path does not
// take.

namespace {

// Converts tiny_batch_size tiny tokens at once; false, with nothing
// written, unless each has one to three digits.
template <tiny_batch_unit unit>
TWO_LARGEST_ALWAYS_INLINE bool convert_tiny_batch(const char* const* token_ends, std::int32_t* values) {
  const typename unit::tiny_lanes bytes = unit::four_before_each(token_ends);
  const typename unit::tiny_lanes before_digits = unit::bytes_before_digits(bytes);
  if (!unit::one_to_three_digits_each(before_digits)) {
    return false;
  }
  unit::write_tiny_values(values, bytes, before_digits);
  return true;
}

// The digit counts a batch meets, kept as a bit each: none (a sign alone)
// and sixteen (sixteen or more) it does not take.
constexpr std::uint32_t digit_count_bit(int digit_count) { return std::uint32_t{1} << digit_count; }

// What a pass's batches of four leave to check once at its end: a bit for
// each digit count met, and, by lanes, the largest digits before each
// token's last eight and the largest magnitude plus one where positive.
// Value-initialised before the first batch.
template <four_token_unit unit>
struct four_token_checks {
  std::uint32_t digit_counts;
  typename unit::lanes highest_eights;
  typename unit::lanes farthest;
};

// Whether every token of the batches had one to fifteen digits and a value
// that fits (fits_int32, for magnitudes so joined).
template <four_token_unit unit>
TWO_LARGEST_ALWAYS_INLINE bool all_fours_taken(const four_token_checks<unit>& checks) {
  return (checks.digit_counts & (digit_count_bit(0) | digit_count_bit(hook_reach))) == 0 &&
         unit::lanes_at_most(checks.highest_eights, most_before_last_eight_digits) &&
         unit::lanes_at_most(checks.farthest, most_magnitude_plus_positive);
}

// What a batch of four needs of one token: its digits, grouped, and its
// minus.
template <four_token_unit unit>
struct token_parts {
  typename unit::digit_groups digits;
  typename unit::bytes minus;
};

// The parts of the token that ends at `token_end`; its digit count goes into
// `checks`.
template <four_token_unit unit>
TWO_LARGEST_ALWAYS_INLINE token_parts<unit> parts_of(const char* token_end, four_token_checks<unit>& checks) {
  const typename unit::bytes from_zero = unit::sixteen_before(token_end);
  const int digit_count = unit::trailing_digit_count(from_zero);
  checks.digit_counts |= digit_count_bit(digit_count);
  return {unit::group_digits(from_zero, digit_count), unit::minus_before_digits(from_zero, digit_count)};
}

// Four tokens at once, from their ends alone; what they need to be right
// goes into `checks`.
template <four_token_unit unit>
TWO_LARGEST_ALWAYS_INLINE void convert_batch_of_four(const char* const* token_ends, std::int32_t* values,
                                                     four_token_checks<unit>& checks) {
  const token_parts<unit> a = parts_of(token_ends[0], checks);
  const token_parts<unit> b = parts_of(token_ends[1], checks);
  const token_parts<unit> c = parts_of(token_ends[2], checks);
  const token_parts<unit> d = parts_of(token_ends[3], checks);
  const typename unit::eights ab = unit::two_eights(a.digits, b.digits);
  const typename unit::eights cd = unit::two_eights(c.digits, d.digits);
  const typename unit::lanes high = unit::high_eights(ab, cd);
  const typename unit::lanes magnitudes = unit::join_eights(high, unit::low_eights(ab, cd));
  const typename unit::lanes positive = unit::positive_lanes(a.minus, b.minus, c.minus, d.minus);
  checks.highest_eights = unit::lane_max(checks.highest_eights, high);
  // All ones is -1: the magnitude plus one where positive.
  checks.farthest = unit::lane_max(checks.farthest, unit::lane_difference(magnitudes, positive));
  unit::write_values(values, magnitudes, positive);
}

// The batches of a unit that converts four tokens at once by the steps of
// convert_batch_of_four.
template <four_token_unit unit>
struct batches_of_four {
  static constexpr std::size_t batch_size = 4;
  using batch_checks = four_token_checks<unit>;

  static TWO_LARGEST_ALWAYS_INLINE void convert_batch(const char* const* token_ends, std::int32_t* values,
                                                      batch_checks& checks) {
    convert_batch_of_four(token_ends, values, checks);
  }

  static TWO_LARGEST_ALWAYS_INLINE bool all_batches_taken(const batch_checks& checks) {
    return all_fours_taken(checks);
  }
};

// Converts a pass's tokens by batches: tiny batches while they are tiny,
// the kernel's batches for the rest. Whether every check held: if not, the
// values written mean nothing, and the careful pass converts the tokens
// again.
// Its measured choices: doc/performance.md, "The batches".
template <batch_kernel kernel>
TWO_LARGEST_ALWAYS_INLINE bool convert_in_batches(found_tokens tokens, std::int32_t* values) {
  using tiny = typename kernel::tiny_batches;
  using batches = typename kernel::batches;
  constexpr std::size_t tiny_batch = tiny::tiny_batch_size;
  constexpr std::size_t batch = batches::batch_size;
  const char* const* const ends_end = tokens.data() + tokens.size();
  const char* const* next_end = tokens.data();
  std::int32_t* next_value = values;
  const auto ends_left = [&] { return static_cast<std::size_t>(ends_end - next_end); };
  // A pass whose tokens average five bytes or fewer holds tiny ones, mostly.
  if (tokens.size() >= tiny_batch &&
      (tokens.back() - tokens.front()) / static_cast<std::ptrdiff_t>(tokens.size() - 1) <= 5) {
    while (ends_left() >= tiny_batch && convert_tiny_batch<tiny>(next_end, next_value)) {
      next_end += tiny_batch;
      next_value += tiny_batch;
    }
  }
  typename batches::batch_checks checks{};
  for (std::size_t left = ends_left() / batch; left > 0; --left) {
    batches::convert_batch(next_end, next_value, checks);
    next_end += batch;
    next_value += batch;
  }
  if (const std::size_t last = ends_left(); last != 0) {
    const char* last_ends[batch];
    std::int32_t last_values[batch];
    for (std::size_t i = 0; i < batch; ++i) {
      last_ends[i] = next_end[std::min(i, last - 1)];
    }
    batches::convert_batch(last_ends, last_values, checks);
    std::copy_n(last_values, last, next_value);
  }
  return batches::all_batches_taken(checks);
}

}  // namespace
