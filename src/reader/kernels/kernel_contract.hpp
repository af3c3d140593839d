#ifndef TWO_LARGEST_READER_KERNELS_KERNEL_CONTRACT_HPP
#define TWO_LARGEST_READER_KERNELS_KERNEL_CONTRACT_HPP

// What a reader kernel is: the types that the block loop and a kernel pass
// to each other, the reaches that bound where they read, and the hooks a
// kernel supplies, each named by a concept. Read this first; block_loop.inl
// says how the loop uses them.
//
// A KERNEL is a struct that names its parts:
// - `blocks`, a block_unit: classify_block, and either write_token_ends of
//   its own or lowest_bit_index, over which the loop writes the ends;
// - `digits`, a digit_unit: trailing_digits and digits_value;
// - and, for a kernel that converts by batches (a batch_kernel),
//   `tiny_batches`, a tiny_batch_unit, and `batches`, a batch_unit, the
//   latter for most units the loop's batches_of_four over a four_token_unit.
//   A kernel without them converts a token at a time.
// Each kernel's source says which it is by a static_assert beside the
// struct, so that a missing hook is a named compile error.
//
// ADDING A KERNEL takes:
// 1. its source in this folder: its unit's intrinsics header, this header,
//    word_tricks.hpp and token_rules.hpp; TWO_LARGEST_KERNEL_UNITS, its
//    units from kernel_units.hpp, where it has any; target_begin.inl; block_loop.inl (x86_kernel.inl for
//    the x86 parts); the struct and its static_assert; its entry, declared
//    in kernel_entries.hpp, defined as read_tokens_in_blocks of the struct;
//    target_end.inl;
// 2. its units in kernel_units.hpp, and its row in the table of
//    dispatch.cpp, which names them (a unit that dispatch.cpp does not know
//    yet gets a line in its list of units, with its CPUID bit);
// 3. its line in CMakeLists.txt, in the list of the CPU family's kernels.
// The tests then run every one of their kernel cases through it, or say
// that they skip it.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

// THE TYPES

inline constexpr int block_bytes = 64;

// The classes of a block's bytes; bit i stands for byte i.
struct block_classes {
  std::uint64_t spaces;  // white space in the "C" locale: blank, \t \n \v \f \r
  std::uint64_t signs;   // '+' and '-'
  // Not zero when some byte is anything else but '0' to '9': the loop needs
  // no more than that, and a word at a time gets it for less.
  std::uint64_t others;
};

// How far a read through a buffer has come.
struct read_progress {
  std::size_t next_byte;    // the buffer offset of the first byte not taken
  std::size_t values_read;  // how many values have been written
};

// A kernel's entry. Goes on from `from`: writes values[from.values_read ..],
// up to the end of `values`, from the tokens that lie whole in `buffered` and
// that the kernel takes (a sign and the digits of a 32-bit value, any number
// of leading zeros, white space around), and returns where it stopped: at
// white space, at a token for the byte-at-a-time scan, or once `values` is
// full. Loads no byte outside `buffered`.
using read_whole_tokens_function = read_progress(std::span<const char> buffered, std::span<std::int32_t> values,
                                                 read_progress from);

// A pass's tokens for a kernel to convert, in order: each a sign and
// digits, or digits alone, with white space around; each given by its end.
using found_tokens = std::span<const char* const>;

// THE REACHES

// How many bytes a hook reads back from a token's end: the digits it
// converts and the byte before them lie in them.
inline constexpr int hook_reach = 16;

// How far before its first block the loop may read: a hook's reach from a
// token that ends there.
inline constexpr std::ptrdiff_t reach_before_block = 32;

// The blocks a pass looks at before its tokens are converted.
inline constexpr std::ptrdiff_t blocks_a_pass = 64;

// The most tokens that end in a block.
inline constexpr std::size_t most_tokens_a_block = block_bytes / 2;

// Room for a pass's ends, written eight at a time.
inline constexpr std::size_t end_room = blocks_a_pass * most_tokens_a_block + 8;

// THE HOOKS

// Writes `block` plus the position of each of the `count` set bits of
// `bits`, lowest first, to `positions`, with room for eight more.
template <class blocks>
concept own_ends_writer = requires(std::uint64_t bits, std::size_t count, const char* block, const char** positions) {
  { blocks::write_token_ends(bits, count, block, positions) } -> std::same_as<void>;
};

// The index of the lowest set bit of `bits`; for none, any index from 0 to
// 64. The loop writes the ends by it.
template <class blocks>
concept bit_indexer = requires(std::uint64_t bits) {
  { blocks::lowest_bit_index(bits) } -> std::same_as<std::ptrdiff_t>;
};

// The classes of the 64 bytes at `bytes`.
template <class blocks>
concept block_classifier = requires(const char* bytes) {
  { blocks::classify_block(bytes) } -> std::same_as<block_classes>;
};

// Whether blocks name one way to write the ends, not both.
template <class blocks>
inline constexpr bool one_way_to_write_ends = own_ends_writer<blocks> != bit_indexer<blocks>;

// A kernel's blocks: classified, and one way to write their ends.
template <class blocks>
concept block_unit = block_classifier<blocks> && one_way_to_write_ends<blocks>;

template <class digits>
concept digit_unit = requires(const char* token_end, int digit_count) {
  // How many of the hook_reach bytes before `token_end` are digits after
  // the last that is not (hook_reach: that many or more).
  { digits::trailing_digits(token_end) } -> std::same_as<int>;
  // The value of the digit_count (1 to hook_reach) digits just before
  // `token_end`.
  { digits::digits_value(token_end, digit_count) } -> std::same_as<std::uint64_t>;
};

template <class kernel>
concept block_loop_kernel = block_unit<typename kernel::blocks> && digit_unit<typename kernel::digits>;

// Tiny batches: while a pass's tokens are tiny, one to three digits (the
// four bytes before a token's end hold them and the sign or blank before
// them), tiny_batch_size tokens a 32-bit lane each.
template <class unit>
concept tiny_batch_unit = requires(const char* const* token_ends, std::int32_t* values, typename unit::tiny_lanes bytes,
                                   typename unit::tiny_lanes before_digits) {
  // How many tokens a tiny batch converts.
  { unit::tiny_batch_size } -> std::convertible_to<std::size_t>;
  // The four bytes before each of the tiny_batch_size token_ends, one a
  // 32-bit lane.
  { unit::four_before_each(token_ends) } -> std::same_as<typename unit::tiny_lanes>;
  // All ones in each lane's bytes up to its last that is not a digit.
  { unit::bytes_before_digits(bytes) } -> std::same_as<typename unit::tiny_lanes>;
  // Whether each lane of those ends on a digit and has a byte before its
  // digits: one to three of them.
  { unit::one_to_three_digits_each(before_digits) } -> std::same_as<bool>;
  // Writes each lane's value: its bytes after before_digits as digits,
  // negative where the byte before them is '-'.
  { unit::write_tiny_values(values, bytes, before_digits) } -> std::same_as<void>;
};

// The primitives of batches of four (batches_of_four in batches.inl), in a
// unit's vectors, one token a 32-bit lane.
template <class unit>
concept four_token_unit = requires(std::int32_t* values, const char* token_end, typename unit::bytes bytes,
                                   int digit_count, typename unit::digit_groups digits, typename unit::eights eights,
                                   typename unit::lanes lanes, std::uint32_t limit) {
  // The hook_reach bytes before `token_end`, less '0'.
  { unit::sixteen_before(token_end) } -> std::same_as<typename unit::bytes>;
  // How many of them are digits after the last that is not: 0 to 16.
  { unit::trailing_digit_count(bytes) } -> std::same_as<int>;
  // The last digit_count of them, grouped as two_eights takes them.
  { unit::group_digits(bytes, digit_count) } -> std::same_as<typename unit::digit_groups>;
  // Nonzero bytes where the byte just before the last digit_count is '-'.
  { unit::minus_before_digits(bytes, digit_count) } -> std::same_as<typename unit::bytes>;
  // Two tokens' digits as eights: the first token's first eight digits,
  // then its last eight, then the second's.
  { unit::two_eights(digits, digits) } -> std::same_as<typename unit::eights>;
  // Of the eights of tokens a, b and of c, d: the first eights of each
  // (high) and the last (low), a 32-bit lane a token, in order.
  { unit::high_eights(eights, eights) } -> std::same_as<typename unit::lanes>;
  { unit::low_eights(eights, eights) } -> std::same_as<typename unit::lanes>;
  // high times 10^8 plus low, in 32 bits.
  { unit::join_eights(lanes, lanes) } -> std::same_as<typename unit::lanes>;
  // All ones in the lane of each of four tokens whose minus_before_digits
  // has no nonzero byte (each has one at most).
  { unit::positive_lanes(bytes, bytes, bytes, bytes) } -> std::same_as<typename unit::lanes>;
  // The lane-wise unsigned maximum, and the lane-wise difference.
  { unit::lane_max(lanes, lanes) } -> std::same_as<typename unit::lanes>;
  { unit::lane_difference(lanes, lanes) } -> std::same_as<typename unit::lanes>;
  // Writes each magnitude, negated where its positive lane is clear.
  { unit::write_values(values, lanes, lanes) } -> std::same_as<void>;
  // Whether every lane is at most `limit`, unsigned.
  { unit::lanes_at_most(lanes, limit) } -> std::same_as<bool>;
};

// The batches for the rest: batch_size tokens at a time, from their ends
// alone, with no branch on what they hold; what they need to be right goes
// into the pass's batch_checks (value-initialised before the first batch),
// tested once for all of it.
template <class unit>
concept batch_unit = requires(const char* const* token_ends, std::int32_t* values, typename unit::batch_checks& checks,
                              const typename unit::batch_checks& checked) {
  { unit::batch_size } -> std::convertible_to<std::size_t>;
  // Writes the values of the batch_size tokens that end at token_ends.
  { unit::convert_batch(token_ends, values, checks) } -> std::same_as<void>;
  // Whether every token of the batches had one to fifteen digits and a
  // value that fits (fits_int32).
  { unit::all_batches_taken(checked) } -> std::same_as<bool>;
};

template <class kernel>
concept batch_kernel =
    block_loop_kernel<kernel> && tiny_batch_unit<typename kernel::tiny_batches> && batch_unit<typename kernel::batches>;

#endif
