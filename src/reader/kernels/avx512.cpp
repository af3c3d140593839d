// The fast path with AVX-512 (F, BW, VL, CD, VBMI and VBMI2), which Intel's
// Xeon CPUs have had since Ice Lake (2021), some of its others too (Ice
// Lake to Rocket Lake), and AMD's CPUs since Zen 4 (2022). It brings its
// own loop, which keeps no pointer to a token: a pass of up to
// blocks_a_pass blocks goes in two stages, each a loop of its own.
//
// 1. Gather. A block of 64 bytes is classified into mask registers, and
//    the byte offsets of its tokens' ends are compressed into one vector.
//    Every token's bytes lie in the 128 bytes of this block and the one
//    before, which two-source byte permutes (vpermi2b) gather from into a
//    lane a token, stored in order: the sixteen bytes before each end into
//    a 16-byte lane, or, in a pass of tiny tokens, the four before each end
//    into a 32-bit lane.
// 2. Convert. The pass's lanes are converted by multiply-adds in whole
//    batches, eight tokens of 16-byte lanes or sixteen of tiny ones, the
//    values stored at once.
//
// Converting each block's tokens as it finds them leaves the batches of
// most blocks part-empty and chains every conversion behind its block's
// classification; the two stages keep both loops short and their work
// independent. What the tokens need to be right is checked once a pass;
// where a check fails, a pass of tiny lanes goes again by 16-byte lanes,
// and one of those through the shared block loop, a token at a time, which
// stops at the first token the fast path does not take.
//
// Its measured choices: doc/performance.md, "The AVX-512 kernel".

#include <array>

#define TWO_LARGEST_KERNEL avx512
#define TWO_LARGEST_KERNEL_UNITS TWO_LARGEST_AVX512_UNITS
#include "reader/kernels/x86/begin.inl"

namespace {

// The tables' rows, 64 bytes each, byte i holding: the lane it falls in,
// lanes of `lane_bytes`, counted from `first_lane`; its index in that lane;
// or its place in a window of two blocks, the lane's bytes just before the
// second block.
constexpr std::array<std::uint8_t, 64> lane_of_each_byte(int lane_bytes, int first_lane = 0) {
  std::array<std::uint8_t, 64> bytes{};
  for (int i = 0; i < 64; ++i) {
    bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(first_lane + i / lane_bytes);
  }
  return bytes;
}

constexpr std::array<std::uint8_t, 64> index_in_each_lane(int lane_bytes) {
  std::array<std::uint8_t, 64> bytes{};
  for (int i = 0; i < 64; ++i) {
    bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % lane_bytes);
  }
  return bytes;
}

constexpr std::array<std::uint8_t, 64> place_before_second_block(int lane_bytes) {
  std::array<std::uint8_t, 64> bytes{};
  for (int i = 0; i < 64; ++i) {
    bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(64 - lane_bytes + i % lane_bytes);
  }
  return bytes;
}

// A block is one vector.
constexpr std::size_t vector_bytes = block_bytes;
static_assert(sizeof(__m512i) == vector_bytes);

// A vector of `value` in each of its lanes of type `lane`, loaded from
// memory: a load that an instruction takes as its operand, where a register
// of its own would be one more than the loop has, and the compiler would
// build it anew at every block.
template <auto value>
TWO_LARGEST_ALWAYS_INLINE __m512i repeated() {
  using lane = decltype(value);
  alignas(64) static constexpr std::array<lane, vector_bytes / sizeof(lane)> lanes = [] {
    std::array<lane, vector_bytes / sizeof(lane)> filled{};
    filled.fill(value);
    return filled;
  }();
  return _mm512_load_si512(lanes.data());
}

constexpr int tiny_lanes = sizeof(__m512i) / tiny_reach;
constexpr int wide_lanes = sizeof(__m512i) / hook_reach;
constexpr int wide_batch = 2 * wide_lanes;

// The tables of a pass, loaded before its loops. The offsets of a block's
// bytes, for compress; where a permute of the window (the block before,
// then this one: bytes 0 to 127) finds the bytes before each end, for tiny
// lanes (the tiny_reach bytes of each of sixteen ends) and for wide ones
// (the hook_reach bytes of each of four, a vector for the first four ends
// and one for the next): each lane's end offset, spread over the lane, plus
// the lane's place; and each byte's index in its wide lane.
struct tables {
  alignas(64) std::array<std::uint8_t, 64> byte_offsets = index_in_each_lane(block_bytes);
  alignas(64) std::array<std::uint8_t, 64> end_of_tiny_lane = lane_of_each_byte(tiny_reach);
  alignas(64) std::array<std::uint8_t, 64> tiny_lane_place = place_before_second_block(tiny_reach);
  alignas(64) std::array<std::uint8_t, 64> end_of_first_lanes = lane_of_each_byte(hook_reach);
  alignas(64) std::array<std::uint8_t, 64> end_of_second_lanes = lane_of_each_byte(hook_reach, wide_lanes);
  alignas(64) std::array<std::uint8_t, 64> wide_lane_place = place_before_second_block(hook_reach);
  alignas(64) std::array<std::uint8_t, 64> index_in_lane = index_in_each_lane(hook_reach);
  // By its low six bits, each byte that a token or white space may hold,
  // and for the others a byte of other low six bits: a byte is one of
  // them when its lookup gives it back.
  alignas(64) std::array<std::uint8_t, 64> known_bytes = [] {
    std::array<std::uint8_t, 64> bytes{};
    for (int i = 0; i < 64; ++i) {
      const auto c = static_cast<char>(i);
      bytes[static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>(is_space(c) || is_digit(c) || c == '+' || c == '-' ? i : i ^ 1);
    }
    return bytes;
  }();
  // For a permute of two vectors' fours of digits, 32-bit lanes of four
  // tokens each, the four 16-bit values of each token in order; and for one
  // of two vectors of wide lanes, each token's 64-bit lane.
  alignas(64) std::array<std::uint16_t, 32> fours_in_order = [] {
    std::array<std::uint16_t, 32> words{};
    for (int i = 0; i < 32; ++i) {
      const int token = i / 4;
      words[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>((token / 4) * 32 + (token % 4) * 8 + (i % 4) * 2);
    }
    return words;
  }();
  alignas(64) std::array<std::uint64_t, 8> lanes_in_order = {0, 2, 4, 6, 8, 10, 12, 14};
};
constexpr tables pass_tables{};

// Which lanes of a vector of tiny lanes hold tokens, and which bytes.
struct tiny_lanes_taken {
  std::uint64_t bytes;
  __mmask16 lanes;
};
constexpr tiny_lanes_taken all_tiny_lanes{~std::uint64_t{0}, static_cast<__mmask16>(~0U)};

// By a count of tokens, the first `count` tiny lanes: read from a table,
// as a mask made from the count would cost more.
using tiny_lanes_by_count = std::array<tiny_lanes_taken, tiny_lanes + 1>;
constexpr tiny_lanes_by_count first_tiny_lanes() {
  tiny_lanes_by_count taken{};
  for (int count = 0; count <= tiny_lanes; ++count) {
    taken[static_cast<std::size_t>(count)] = {
        count == tiny_lanes ? ~std::uint64_t{0} : (std::uint64_t{1} << (count * tiny_reach)) - 1,
        static_cast<__mmask16>((1U << count) - 1)};
  }
  return taken;
}
constexpr tiny_lanes_by_count tiny_lanes_of_count = first_tiny_lanes();

// The bytes of a block that look themselves up in `table`, a bit each.
TWO_LARGEST_ALWAYS_INLINE __mmask64 found_in(__m512i lookup, __m512i bytes) {
  return _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(lookup, bytes), bytes);
}

TWO_LARGEST_ALWAYS_INLINE __m512i lookup_of(const std::uint8_t* table) {
  return _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
}

// The classes of the block `bytes`, `others` a bit a byte.
TWO_LARGEST_ALWAYS_INLINE block_classes classes_of(__m512i bytes, __m512i blank_lookup, __m512i sign_lookup) {
  const std::uint64_t spaces = found_in(blank_lookup, bytes);
  const std::uint64_t signs = found_in(sign_lookup, bytes);
  const std::uint64_t digits =
      _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, repeated<std::uint8_t{'0'}>()), repeated<std::uint8_t{9}>());
  return {spaces, signs, ~(spaces | signs | digits)};
}

// The blocks of the careful pass, for the shared block loop: classified as
// the fast pass classifies them, their ends written from one compress.
struct avx512_blocks {
  static TWO_LARGEST_ALWAYS_INLINE block_classes classify_block(const char* block) {
    return classes_of(_mm512_loadu_si512(block), lookup_of(blank_of_nibble), lookup_of(sign_of_nibble));
  }

  // The ends' offsets, widened to pointers ends_a_write at a time, in
  // registers: a compress stored and loaded back a few bytes at a time
  // stalls on the store.
  static TWO_LARGEST_ALWAYS_INLINE void write_token_ends(std::uint64_t ends, std::size_t count, const char* block,
                                                         const char** token_ends) {
    // A write's byte offsets are one 64-bit lane of the compress.
    static_assert(ends_a_write == sizeof(std::uint64_t));
    __m512i offsets = _mm512_maskz_compress_epi8(ends, _mm512_load_si512(pass_tables.byte_offsets.data()));
    write_ends(offsets, block, token_ends);
    for (std::size_t done = ends_a_write; done < count; done += ends_a_write) {
      offsets = _mm512_alignr_epi64(offsets, offsets, 1);
      write_ends(offsets, block, token_ends + done);
    }
  }

  // `block` plus each of the ends_a_write byte offsets at the bottom of
  // `offsets`.
  static TWO_LARGEST_ALWAYS_INLINE void write_ends(__m512i offsets, const char* block, const char** token_ends) {
    const __m128i eight = _mm512_castsi512_si128(offsets);
    if constexpr (sizeof(const char*) == sizeof(std::uint64_t)) {
      const __m512i base = _mm512_set1_epi64(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(block)));
      _mm512_storeu_si512(static_cast<void*>(token_ends), _mm512_add_epi64(base, _mm512_cvtepu8_epi64(eight)));
    } else {
      const __m256i base = _mm256_set1_epi32(static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(block)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(token_ends), _mm256_add_epi32(base, _mm256_cvtepu8_epi32(eight)));
    }
  }
};

// The careful pass: the shared block loop over these blocks, a token at a
// time.
struct avx512_careful {
  using blocks = avx512_blocks;
  using digits = x86_digits;
  static constexpr optional_hooks brings{.write_token_ends = true};
};
static_assert(block_loop_kernel<avx512_careful>);

// The two blocks whose bytes a block's tokens lie in.
struct window {
  __m512i before;
  __m512i block;
};

// What the tokens of a pass's wide lanes need to be right, by 64-bit lanes
// of tokens: the largest index before each one's digits, in every byte,
// and the largest value plus 2^31, which is below 2^32 exactly for the
// 32-bit values.
struct pass_checks {
  __m512i highest_index_before_digits;
  __m512i largest_value_plus_2_31;
};

// The index of a wide lane's last byte, and the highest index before its
// digits that leaves one digit at least.
constexpr int last_index = hook_reach - 1;
constexpr int highest_index_taken = hook_reach - 2;

// The bytes at each of a vector's lanes' places before the ends whose
// offsets `end_offsets` holds, spread over the lanes by `lane_ends`.
TWO_LARGEST_ALWAYS_INLINE __m512i gathered(window bytes, __m512i end_offsets, __m512i lane_ends, __m512i lane_place) {
  const __m512i index = _mm512_add_epi8(_mm512_permutexvar_epi8(lane_ends, end_offsets), lane_place);
  return _mm512_permutex2var_epi8(bytes.before, index, bytes.block);
}

// Converts the tiny tokens whose bytes `bytes` holds, a 32-bit lane each,
// into `values`, the lanes of `taken` being tokens; false, with nothing
// stored, unless each of those has one to three digits. `masked`: store
// only the tokens, else all sixteen lanes.
template <bool masked>
TWO_LARGEST_ALWAYS_INLINE bool store_tiny_lanes(__m512i bytes, tiny_lanes_taken taken, std::int32_t* values) {
  const __m512i from_zero = _mm512_sub_epi8(bytes, repeated<std::uint8_t{'0'}>());
  // All ones in each lane's bytes up to its last that is not a digit.
  const __m512i non_digits = _mm512_movm_epi8(_mm512_cmpgt_epu8_mask(from_zero, repeated<std::uint8_t{9}>()));
  const __m512i spread = _mm512_or_si512(non_digits, _mm512_srli_epi32(non_digits, 8));
  const __m512i before_digits = _mm512_or_si512(spread, _mm512_srli_epi32(spread, 16));
  // One to three digits: each lane's first byte among those, its last not.
  const std::uint64_t layout = _mm512_movepi8_mask(before_digits);
  constexpr int width = sizeof(__m512i);
  if ((((layout & byte_of_each_lane(width, tiny_reach - 1)) | (~layout & byte_of_each_lane(width, 0))) & taken.bytes) !=
      0) {
    return false;
  }
  const __m512i digits = _mm512_andnot_si512(before_digits, from_zero);
  const __m512i magnitudes = _mm512_madd_epi16(_mm512_maddubs_epi16(digits, repeated<std::int32_t{ten_one_pairs}>()),
                                               repeated<std::int32_t{hundred_one}>());
  // The byte just before the digits is a sign or a blank, and of those only
  // '-' has both bits 0x24: 0x5c more sets its bit 7 alone.
  const __m512i last_non_digit = _mm512_andnot_si512(_mm512_srli_epi32(before_digits, 8), before_digits);
  constexpr int minus_bits = 0x24;
  constexpr int to_bit_7 = 0x80 - minus_bits;
  const __m512i minus_bits_there =
      _mm512_ternarylogic_epi32(last_non_digit, bytes, repeated<std::uint8_t{minus_bits}>(), 0x80);  // a & b & c
  const __mmask16 negative = _mm512_test_epi32_mask(
      _mm512_add_epi8(minus_bits_there, repeated<std::uint8_t{to_bit_7}>()), repeated<std::uint8_t{0x80}>());
  const __m512i signed_values = _mm512_mask_sub_epi32(magnitudes, negative, _mm512_setzero_si512(), magnitudes);
  if constexpr (masked) {
    _mm512_mask_storeu_epi32(values, taken.lanes, signed_values);
  } else {
    _mm512_storeu_si512(values, signed_values);
  }
  return true;
}

// What a batch needs of the four tokens of a vector, a 16-byte lane each:
// their digits, the bytes before them cleared; and each lane filled with the
// index of the byte just before its digits, and with that byte.
struct wide_lanes_parts {
  __m512i digits;
  __m512i index_before_digits;
  __m512i byte_before_digits;
};

// A lane's digits are the bytes after its last non-digit. Their count: the
// leading zeros of the non-digits in the lane's high 64 bits, eight a
// digit, and where they are all digits, those of the low 64 bits as well.
// last_index less the count is the index of the byte before the digits:
// the sign's, and the last not kept.
TWO_LARGEST_ALWAYS_INLINE wide_lanes_parts parts_of_lanes(__m512i bytes) {
  // The 64-bit halves of the 16-byte lanes that are high.
  constexpr __mmask8 high_halves = 0b1010'1010;
  const __m512i from_zero = _mm512_sub_epi8(bytes, repeated<std::uint8_t{'0'}>());
  // Zero in exactly the digits, and at least 1 in the others, which is all
  // that the leading zeros divided by eight need.
  const __m512i non_digits = _mm512_subs_epu8(from_zero, repeated<std::uint8_t{9}>());
  const __m512i zeros_above = _mm512_lzcnt_epi64(non_digits);
  const __mmask8 high_all_digits = _mm512_mask_testn_epi64_mask(high_halves, non_digits, non_digits);
  const __m512i counted = _mm512_mask_add_epi64(zeros_above, high_all_digits, zeros_above,
                                                _mm512_shuffle_epi32(zeros_above, _MM_PERM_BADC));
  // In each byte of the lane, from the low byte of its high 64 bits.
  const __m512i index_before_digits =
      _mm512_shuffle_epi8(_mm512_sub_epi64(repeated<std::int64_t{last_index}>(), _mm512_srli_epi64(counted, 3)),
                          repeated<std::uint8_t{sizeof(std::uint64_t)}>());
  const __mmask64 digit_bytes =
      _mm512_cmpgt_epi8_mask(_mm512_load_si512(pass_tables.index_in_lane.data()), index_before_digits);
  return {_mm512_maskz_mov_epi8(digit_bytes, from_zero), index_before_digits,
          _mm512_shuffle_epi8(bytes, index_before_digits)};
}

// The values of four tokens' lanes as fours of digits, one a 32-bit lane,
// the first the most significant.
TWO_LARGEST_ALWAYS_INLINE __m512i fours_of(__m512i digits) {
  return _mm512_madd_epi16(_mm512_maddubs_epi16(digits, repeated<std::int32_t{ten_one_pairs}>()),
                           repeated<std::int32_t{hundred_one}>());
}

// The values of the eight tokens of two vectors of wide lanes, tokens 0 to
// 3 in `first` and 4 to 7 in `second`, joined in 64-bit lanes, which hold
// any magnitude of up to fifteen digits exactly, then put back in order;
// what they need to be right goes into `checks`.
TWO_LARGEST_ALWAYS_INLINE __m256i wide_values(__m512i first, __m512i second, pass_checks& checks) {
  const wide_lanes_parts low = parts_of_lanes(first);
  const wide_lanes_parts high = parts_of_lanes(second);
  // Each 64 bits: a token's first eight digits, then its last eight, in
  // order: the fours packed from both vectors, and the bytes before the
  // digits and their indices taken from each token's lane.
  const __m512i fours = _mm512_permutex2var_epi16(
      fours_of(low.digits), _mm512_load_si512(pass_tables.fours_in_order.data()), fours_of(high.digits));
  const __m512i eights = _mm512_madd_epi16(fours, repeated<std::int32_t{ten_thousand_one}>());
  const __m512i magnitudes =
      _mm512_add_epi64(_mm512_mul_epu32(eights, repeated<std::int64_t{ten_to_the_8}>()), _mm512_srli_epi64(eights, 32));
  const __m512i lanes_in_order = _mm512_load_si512(pass_tables.lanes_in_order.data());
  const __m512i byte_before =
      _mm512_permutex2var_epi64(low.byte_before_digits, lanes_in_order, high.byte_before_digits);
  const __mmask8 negative = _mm512_cmpeq_epi64_mask(byte_before, repeated<std::uint8_t{'-'}>());
  const __m512i signed_values = _mm512_mask_sub_epi64(magnitudes, negative, _mm512_setzero_si512(), magnitudes);
  checks.highest_index_before_digits =
      _mm512_max_epu64(checks.highest_index_before_digits,
                       _mm512_permutex2var_epi64(low.index_before_digits, lanes_in_order, high.index_before_digits));
  checks.largest_value_plus_2_31 = _mm512_max_epu64(checks.largest_value_plus_2_31,
                                                    _mm512_add_epi64(signed_values, repeated<std::int64_t{1} << 31>()));
  return _mm512_cvtepi64_epi32(signed_values);
}

bool all_checks_held(const pass_checks& checks) {
  return _mm512_cmpgt_epu64_mask(checks.highest_index_before_digits, _mm512_set1_epi8(highest_index_taken)) == 0 &&
         _mm512_cmpgt_epu64_mask(checks.largest_value_plus_2_31, _mm512_set1_epi64(~std::uint32_t{0})) == 0;
}

// What a pass has found so far, and where it stands. Taken and given back
// by value: as a reference, every store of values might be a store to it,
// and it would stay in memory.
struct pass_state {
  const char* block;  // the next block
  bool block_for_the_scan;
  window bytes;
  std::uint64_t blank_before;
  std::size_t found;
  const char* last_wanted_end;  // the end of the last token wanted, where a block holds more
};

// Classifies the block at state.block: its ends, and their count, at most
// `still_wanted`; false, with state.block_for_the_scan set, if it holds a
// token for the byte-at-a-time scan.
template <bool trimmed>
TWO_LARGEST_ALWAYS_INLINE bool find_block_ends(pass_state& state, std::size_t still_wanted, std::uint64_t& ends,
                                               std::size_t& count) {
  state.bytes.block = _mm512_loadu_si512(state.block);
  const std::uint64_t spaces = found_in(lookup_of(blank_of_nibble), state.bytes.block);
  const std::uint64_t signs = found_in(lookup_of(sign_of_nibble), state.bytes.block);
  // Every byte a token or white space may hold, in one lookup.
  const std::uint64_t known = _mm512_cmpeq_epi8_mask(
      _mm512_permutexvar_epi8(state.bytes.block, _mm512_load_si512(pass_tables.known_bytes.data())), state.bytes.block);
  if (known != ~std::uint64_t{0}) {
    state.block_for_the_scan = true;
    return false;
  }
  ends = token_ends_in(spaces, signs, state.blank_before);
  if (!ends_apart(ends)) {
    state.block_for_the_scan = true;
    return false;
  }
  count = static_cast<std::size_t>(std::popcount(ends));
  if constexpr (trimmed) {
    if (count > still_wanted) {
      count = still_wanted;
      ends = lowest_set_bits(ends, count);
      state.last_wanted_end = state.block + (block_bytes - 1 - std::countl_zero(ends));
    }
  }
  state.blank_before = spaces >> (block_bytes - 1);
  return true;
}

// Moves `state` past the block it has classified and converted.
TWO_LARGEST_ALWAYS_INLINE void pass_block(pass_state& state, std::size_t count) {
  state.found += count;
  state.block += block_bytes;
  state.bytes.before = state.bytes.block;
}

// The tokens of a pass, each the hook_reach bytes before its end in a
// 16-byte lane, in order; room past the last for the lanes that a block's
// gathers write beyond its tokens. Cannot overflow: a pass's blocks end
// most_tokens_a_pass tokens at most (token_ends.hpp); a block's wide gathers
// write its count of lanes rounded up to wide_batch, and its tiny ones two
// vectors of tiny lanes, room for the most a block ends.
struct token_lanes {
  alignas(64) std::uint8_t bytes[(most_tokens_a_pass + wide_batch) * hook_reach];
};
constexpr std::size_t tiny_lanes_a_block = std::size_t{2} * tiny_lanes;
static_assert(tiny_lanes_a_block >= most_tokens_a_block);
static_assert(sizeof(token_lanes::bytes) >= (most_tokens_a_pass + wide_batch - 1) * hook_reach);
static_assert(sizeof(token_lanes::bytes) >= (most_tokens_a_pass + tiny_lanes_a_block) * tiny_reach);

// Classifies the blocks from state.block up to `last_block`, while fewer
// than `wanted` tokens are found, and gathers their tokens' wide lanes into
// `lane_bytes`, a token_lanes' bytes; stops before a block for the
// byte-at-a-time scan. `trimmed`: the last block may hold more tokens than
// wanted.
template <bool trimmed>
TWO_LARGEST_NOINLINE pass_state gather_blocks(pass_state state, const char* last_block, std::size_t wanted,
                                              std::uint8_t* lane_bytes) {
  const __m512i first_lanes = _mm512_load_si512(pass_tables.end_of_first_lanes.data());
  const __m512i second_lanes = _mm512_load_si512(pass_tables.end_of_second_lanes.data());
  const __m512i place = _mm512_load_si512(pass_tables.wide_lane_place.data());
  const __m512i offsets = _mm512_load_si512(pass_tables.byte_offsets.data());
  std::uint64_t ends = 0;
  std::size_t count = 0;
  while (state.block != last_block && state.found < wanted &&
         find_block_ends<trimmed>(state, wanted - state.found, ends, count)) {
    // Two vectors of lanes whatever the count, and more only where a block
    // holds more.
    __m512i end_offsets = _mm512_maskz_compress_epi8(ends, offsets);
    std::uint8_t* next = lane_bytes + state.found * hook_reach;
    for (std::size_t done = 0;; done += wide_batch) {
      _mm512_storeu_si512(next, gathered(state.bytes, end_offsets, first_lanes, place));
      _mm512_storeu_si512(next + sizeof(__m512i), gathered(state.bytes, end_offsets, second_lanes, place));
      if (done + wide_batch >= count) [[likely]] {
        break;
      }
      next += std::size_t{wide_batch} * hook_reach;
      end_offsets = _mm512_alignr_epi64(end_offsets, end_offsets, 1);
    }
    pass_block(state, count);
  }
  return state;
}

// Converts the `found` tokens of `lanes` into `values`, in batches of
// eight; whether every check held: if not, the values written mean nothing.
TWO_LARGEST_NOINLINE bool convert_lanes(const token_lanes& lanes, std::size_t found, std::int32_t* values) {
  pass_checks checks{_mm512_setzero_si512(), _mm512_setzero_si512()};
  std::size_t done = 0;
  for (std::size_t left = found / wide_batch; left > 0; --left) {
    const std::uint8_t* const first = lanes.bytes + done * hook_reach;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(values + done),
                        wide_values(_mm512_load_si512(first), _mm512_load_si512(first + sizeof(__m512i)), checks));
    done += wide_batch;
  }
  if (const std::size_t last = found - done; last != 0) {
    // The lanes past the last token take it again, so that what they hold
    // passes every check.
    const std::uint8_t* const first = lanes.bytes + done * hook_reach;
    const __m512i last_token =
        _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(first + (last - 1) * hook_reach)));
    const std::uint32_t lane_words = _bzhi_u32(~0U, static_cast<unsigned>(last * hook_reach / sizeof(std::int32_t)));
    const __m512i first_four = _mm512_mask_load_epi32(last_token, static_cast<__mmask16>(lane_words), first);
    const __m512i second_four =
        _mm512_mask_load_epi32(last_token, static_cast<__mmask16>(lane_words >> 16), first + sizeof(__m512i));
    _mm256_mask_storeu_epi32(values + done, static_cast<__mmask8>(_bzhi_u32(~0U, static_cast<unsigned>(last))),
                             wide_values(first_four, second_four, checks));
  }
  return all_checks_held(checks);
}

// Classifies the blocks from state.block up to `last_block`, while fewer
// than `wanted` tokens are found, and gathers their tokens' tiny lanes into
// `lane_bytes`, a token_lanes' bytes: two vectors a block whatever the
// count, which a block's tokens never pass. Stops before a block for the
// byte-at-a-time scan. `trimmed`: the last block may hold more tokens than
// wanted.
template <bool trimmed>
TWO_LARGEST_NOINLINE pass_state gather_tiny_blocks(pass_state state, const char* last_block, std::size_t wanted,
                                                   std::uint8_t* lane_bytes) {
  const __m512i tiny_ends = _mm512_load_si512(pass_tables.end_of_tiny_lane.data());
  const __m512i tiny_place = _mm512_load_si512(pass_tables.tiny_lane_place.data());
  const __m512i offsets = _mm512_load_si512(pass_tables.byte_offsets.data());
  std::uint64_t ends = 0;
  std::size_t count = 0;
  while (state.block != last_block && state.found < wanted &&
         find_block_ends<trimmed>(state, wanted - state.found, ends, count)) {
    const __m512i end_offsets = _mm512_maskz_compress_epi8(ends, offsets);
    std::uint8_t* const next = lane_bytes + state.found * tiny_reach;
    _mm512_storeu_si512(next, gathered(state.bytes, end_offsets, tiny_ends, tiny_place));
    _mm512_storeu_si512(
        next + sizeof(__m512i),
        gathered(state.bytes, _mm512_alignr_epi32(end_offsets, end_offsets, tiny_lanes / 4), tiny_ends, tiny_place));
    pass_block(state, count);
  }
  return state;
}

// Converts the `found` tiny tokens of `lanes` into `values`, in batches of
// tiny_lanes; false, with the values written meaning nothing, unless each
// has one to three digits.
TWO_LARGEST_NOINLINE bool convert_tiny_lanes(const token_lanes& lanes, std::size_t found, std::int32_t* values) {
  std::size_t done = 0;
  for (std::size_t left = found / tiny_lanes; left > 0; --left) {
    if (!store_tiny_lanes<false>(_mm512_load_si512(lanes.bytes + done * tiny_reach), all_tiny_lanes, values + done)) {
      return false;
    }
    done += tiny_lanes;
  }
  const std::size_t last = found - done;
  return last == 0 || store_tiny_lanes<true>(_mm512_load_si512(lanes.bytes + done * tiny_reach),
                                             tiny_lanes_of_count[last], values + done);
}

// Whether `found` tokens in `bytes` are tiny, mostly: as many as tokens of
// a tiny token's bytes and its end, or more.
constexpr bool look_tiny(std::size_t found, std::ptrdiff_t bytes) {
  constexpr std::ptrdiff_t tiny_token_bytes = tiny_reach + 1;
  return bytes <= tiny_token_bytes * static_cast<std::ptrdiff_t>(found);
}

// The end of the last block before `blocks_end`, from `at`, that left no
// token open, found once a pass from the blocks' last bytes.
const char* last_closed(const loop_position& at, const char* blocks_end) {
  for (const char* block_end = blocks_end; block_end != at.block; block_end -= block_bytes) {
    if (is_space(block_end[-1])) {
      return block_end;
    }
  }
  return at.closed;
}

// The end of the last token that ends in the blocks from `at` up to
// `blocks_end`, where one does: found once a pass, from the last block
// back.
const char* last_end(const loop_position& at, const char* blocks_end) {
  const char* block = blocks_end;
  std::uint64_t ends = 0;
  while (ends == 0) {
    block -= block_bytes;
    const __m512i bytes = _mm512_loadu_si512(block);
    const std::uint64_t spaces = found_in(lookup_of(blank_of_nibble), bytes);
    const std::uint64_t signs = found_in(lookup_of(sign_of_nibble), bytes);
    const std::uint64_t blank_before =
        block == at.block ? at.blank_before : static_cast<std::uint64_t>(is_space(block[-1]));
    ends = token_ends_in(spaces, signs, blank_before);
  }
  return block + (block_bytes - 1 - std::countl_zero(ends));
}

// Converts the tokens of up to blocks_a_pass blocks from `at`, up to the
// end of `values`, into them, and moves `at` on as the block loop's
// next_pass would: where the last pass's tokens were tiny, block by block as
// it finds them; else their lanes gathered as it finds them, then
// converted. Whether their checks held: if not, the values written mean
// nothing, and `at` is left as it was. Sets `more_blocks` to whether the
// loop goes on with another pass, and `tiny_tokens` to whether its tokens
// were tiny, mostly.
bool convert_pass(loop_position& at, std::span<const char> buffered, std::span<std::int32_t> values, token_lanes& lanes,
                  bool& tiny_tokens, bool& more_blocks) {
  const char* const buffer_end = buffered.data() + buffered.size();
  const std::size_t wanted = values.size() - at.values_read;
  std::int32_t* const pass_values = values.data() + at.values_read;
  const std::ptrdiff_t blocks = std::min(blocks_a_pass, (buffer_end - at.block) / block_bytes);
  const char* const last_block = at.block + blocks * block_bytes;
  // The block before the first: what of it lies in the buffer.
  const std::ptrdiff_t before_in_buffer = std::min<std::ptrdiff_t>(at.block - buffered.data(), block_bytes);
  pass_state state{
      at.block,
      false,
      {_mm512_maskz_loadu_epi8(~std::uint64_t{0} << (block_bytes - before_in_buffer), at.block - block_bytes),
       _mm512_setzero_si512()},
      at.blank_before,
      0,
      nullptr};
  // Far from the count, no block holds more tokens than wanted.
  const bool trimmed = wanted <= most_tokens_a_pass;
  bool checks_held = false;
  if (tiny_tokens) {
    const pass_state tiny = trimmed ? gather_tiny_blocks<true>(state, last_block, wanted, lanes.bytes)
                                    : gather_tiny_blocks<false>(state, last_block, wanted, lanes.bytes);
    checks_held = tiny.found == 0 || convert_tiny_lanes(lanes, tiny.found, pass_values);
    if (checks_held) {
      state = tiny;
    }
  }
  if (!checks_held) {
    state = trimmed ? gather_blocks<true>(state, last_block, wanted, lanes.bytes)
                    : gather_blocks<false>(state, last_block, wanted, lanes.bytes);
    checks_held = state.found == 0 || convert_lanes(lanes, state.found, pass_values);
  }
  more_blocks =
      !state.block_for_the_scan && state.found < wanted && state.block == at.block + blocks_a_pass * block_bytes;
  tiny_tokens = state.found >= tiny_lanes && look_tiny(state.found, state.block - at.block);
  if (!checks_held) {
    return false;
  }
  const char* const closed = last_closed(at, state.block);
  if (state.found == 0) {
    at.taken = std::max(at.taken, closed);
  } else {
    const char* const end = state.last_wanted_end != nullptr ? state.last_wanted_end : last_end(at, state.block);
    at.taken = taken_by_pass(end, closed, state.found < wanted);
  }
  at.block = state.block;
  at.blank_before = state.blank_before;
  at.closed = closed;
  at.values_read += state.found;
  return true;
}

// read_whole_tokens_function (kernel_contract.hpp): passes converted in
// registers, each gone through again by the block loop, a token at a time,
// where its checks fail.
read_progress read_in_registers(std::span<const char> buffered, std::span<std::int32_t> values, read_progress from) {
  if (!loop_may_start(buffered, from.next_byte)) {
    return from;
  }
  const char* const buffer_end = buffered.data() + buffered.size();
  loop_position at = first_position(buffered, from);
  token_lanes lanes;
  const char* token_ends[token_ends_room];
  // Whether the last pass's tokens were tiny, mostly, as the next pass's
  // probably are (at first, the first block's); and how many passes go to
  // the careful pass at once after one whose checks failed, as the next
  // few's probably would (columns of tokens that it alone takes).
  const __m512i first_block = _mm512_loadu_si512(at.block);
  const std::uint64_t first_ends = token_ends_in(found_in(lookup_of(blank_of_nibble), first_block),
                                                 found_in(lookup_of(sign_of_nibble), first_block), at.blank_before);
  bool tiny_tokens = look_tiny(static_cast<std::size_t>(std::popcount(first_ends)), block_bytes);
  constexpr int careful_after_failure = 7;
  int careful_passes = 0;
  bool more_blocks = true;
  while (more_blocks) {
    if (careful_passes > 0) {
      --careful_passes;
      more_blocks = next_pass<avx512_careful>(at, buffer_end, values, token_ends);
    } else if (!convert_pass(at, buffered, values, lanes, tiny_tokens, more_blocks)) {
      careful_passes = careful_after_failure;
      more_blocks = next_pass<avx512_careful>(at, buffer_end, values, token_ends);
    }
  }
  return progress_at(buffered, at);
}

}  // namespace

read_whole_tokens_function* const read_whole_tokens = read_in_registers;

#include "reader/kernels/block_loop/end.inl"
