// The fast path with AVX-512 (F, BW, VL, CD, VBMI and VBMI2), which Intel's
// Xeon CPUs have had since Ice Lake (2021), some of its others too (Ice
// Lake to Rocket Lake), and AMD's CPUs since Zen 4 (2022). It brings the
// block loop a pass in lanes of its own, which keeps no pointer to a token,
// in two stages:
//
// 1. Gather. A block of 64 bytes is classified into mask registers, and
//    the byte offsets of its tokens' ends are compressed into one vector.
//    Every token's bytes lie in the 128 bytes of this block and the one
//    before, which two-source byte permutes (vpermi2b) gather from into a
//    lane a token, stored in order: the four bytes before each end into a
//    32-bit lane where the loop guesses the tokens tiny, else the sixteen
//    before it into a 16-byte lane.
// 2. Convert. The pass's lanes are converted by multiply-adds in whole
//    vectors, sixteen tiny tokens or eight of 16-byte lanes, the values
//    stored at once.
//
// Converting each block's tokens as it finds them leaves the vectors of
// most blocks part-empty and chains every conversion behind its block's
// classification; the two stages keep both loops short and their work
// independent. What the tokens need to be right is checked once a pass;
// where a check fails, the loop goes through the pass again.
//
// Here, from the top: the kernel and its entry, what both stages share (a
// block's classes, its ends, the gather loop), the tiny stage, the wide
// stage, and the careful pass's writer of ends. The tables:
// x86/avx512_tables.hpp. The measured choices: doc/performance.md, "The
// AVX-512 kernel".

#include <array>

#define TWO_LARGEST_KERNEL avx512
#define TWO_LARGEST_KERNEL_UNITS TWO_LARGEST_AVX512_UNITS
#include "reader/kernels/x86/avx512_tables.hpp"
#include "reader/kernels/x86/begin.inl"

namespace {

// THE KERNEL

constexpr std::size_t wide_batch = std::size_t{2} * wide_lanes;

// The tokens of a pass, each the hook_reach bytes before its end in a
// 16-byte lane, or the tiny_reach bytes in a 32-bit one, in order; room past
// the last for the lanes that a block's gathers write beyond its tokens.
// Cannot overflow: a pass's blocks end most_tokens_a_pass tokens at most
// (token_ends.hpp); a block's wide gathers write its count of lanes rounded
// up to wide_batch, and its tiny ones two vectors of tiny lanes, room for
// the most a block ends.
struct token_lanes {
  alignas(64) std::uint8_t bytes[(most_tokens_a_pass + wide_batch) * hook_reach];
};
constexpr std::size_t tiny_lanes_a_block = std::size_t{2} * tiny_lanes;
static_assert(tiny_lanes_a_block >= most_tokens_a_block);
static_assert(sizeof(token_lanes::bytes) >= (most_tokens_a_pass + wide_batch - 1) * hook_reach);
static_assert(sizeof(token_lanes::bytes) >= (most_tokens_a_pass + tiny_lanes_a_block) * tiny_reach);

// A block's classes, and, for the careful pass, its ends written from one
// compress.
struct avx512_blocks {
  static TWO_LARGEST_ALWAYS_INLINE block_classes classify_block(const char* block);
  static TWO_LARGEST_ALWAYS_INLINE void write_token_ends(std::uint64_t ends, std::size_t count, const char* block,
                                                         const char** token_ends);
  static TWO_LARGEST_ALWAYS_INLINE void write_ends(__m512i offsets, const char* block, const char** token_ends);
};

// The two stages, for tiny tokens and for any.
struct avx512_lanes {
  using pass_lanes = token_lanes;
  static constexpr std::size_t tiny_batch_size = tiny_lanes;
  static TWO_LARGEST_ALWAYS_INLINE pass_found gather_tiny(const pass_plan& plan, token_lanes& lanes);
  static TWO_LARGEST_NOINLINE bool convert_tiny(const token_lanes& lanes, std::size_t found, std::int32_t* values);
  static TWO_LARGEST_ALWAYS_INLINE pass_found gather_wide(const pass_plan& plan, token_lanes& lanes);
  static TWO_LARGEST_NOINLINE bool convert_wide(const token_lanes& lanes, std::size_t found, std::int32_t* values);
};

struct avx512 {
  using blocks = avx512_blocks;
  using lanes = avx512_lanes;
  using digits = x86_digits;
  static constexpr optional_hooks brings{.write_token_ends = true, .lanes = true};
};
static_assert(block_loop_kernel<avx512>);

}  // namespace

read_whole_tokens_function* const read_whole_tokens = read_tokens_in_blocks<avx512>;
const kernel_stages stages = stages_of<avx512>();

namespace {

// WHAT BOTH STAGES SHARE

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

TWO_LARGEST_ALWAYS_INLINE __m512i load_row(const table_row& row) { return _mm512_load_si512(row.data()); }

// The bytes of a block that look themselves up in `table`, a bit each.
TWO_LARGEST_ALWAYS_INLINE __mmask64 found_in(const std::uint8_t* table, __m512i bytes) {
  const __m512i lookup = _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
  return _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(lookup, bytes), bytes);
}

// The classes of the block `bytes`, `others` a bit a byte: every byte that a
// token or white space may hold in one lookup.
TWO_LARGEST_ALWAYS_INLINE block_classes classes_of(__m512i bytes) {
  const std::uint64_t known =
      _mm512_cmpeq_epi8_mask(_mm512_permutexvar_epi8(bytes, load_row(pass_tables.known_bytes)), bytes);
  return {found_in(blank_of_nibble, bytes), found_in(sign_of_nibble, bytes), ~known};
}

block_classes avx512_blocks::classify_block(const char* block) { return classes_of(_mm512_loadu_si512(block)); }

// The two blocks whose bytes a block's tokens lie in.
struct window {
  __m512i before;
  __m512i block;
};

// The bytes at each of a vector's lanes' places before the ends whose
// offsets `end_offsets` holds, spread over the lanes by `lane_ends`.
TWO_LARGEST_ALWAYS_INLINE __m512i gathered(window bytes, __m512i end_offsets, __m512i lane_ends, __m512i lane_place) {
  const __m512i index = _mm512_add_epi8(_mm512_permutexvar_epi8(lane_ends, end_offsets), lane_place);
  return _mm512_permutex2var_epi8(bytes.before, index, bytes.block);
}

// What a stage's gather has found so far, and where it stands. Taken and
// given back by value: as a reference, every store of lanes might be a
// store to it, and it would stay in memory.
struct gather_state {
  const char* block;  // the next block
  window bytes;
  std::uint64_t blank_before;
  std::size_t found;
};

// The gather loop of a stage whose lanes `kind` writes: classifies the
// blocks from state.block up to `blocks_end`, while fewer than `wanted`
// tokens are found, and gathers their tokens into `lane_bytes`, a
// token_lanes' bytes, kind::lane_bytes a token; stops before a block for
// the byte-at-a-time scan.
template <class kind, bool near_count>
TWO_LARGEST_NOINLINE gather_state gather_blocks(gather_state state, const char* blocks_end, std::size_t wanted,
                                                std::uint8_t* lane_bytes) {
  const kind lanes = kind::loaded();
  const __m512i offsets = load_row(pass_tables.byte_offsets);
  while (state.block != blocks_end && state.found < wanted) {
    state.bytes.block = _mm512_loadu_si512(state.block);
    const block_classes classes = classes_of(state.bytes.block);
    const auto found = ends_of_block<near_count>(classes, state.blank_before, wanted - state.found);
    if (!found.taken) {
      break;
    }
    lanes.store(state.bytes, _mm512_maskz_compress_epi8(found.ends, offsets), found.count,
                lane_bytes + state.found * kind::lane_bytes);
    state.blank_before = classes.spaces >> (block_bytes - 1);
    state.found += found.count;
    state.block += block_bytes;
    state.bytes.before = state.bytes.block;
  }
  return state;
}

// A stage's gather of the blocks of `plan`, from the bytes of the block
// before the first that lie in the buffer.
template <class kind>
TWO_LARGEST_ALWAYS_INLINE pass_found gather_pass(const pass_plan& plan, token_lanes& lanes) {
  const __m512i before =
      _mm512_maskz_loadu_epi8(~std::uint64_t{0} << (block_bytes - plan.bytes_before), plan.block - block_bytes);
  const gather_state first{plan.block, {before, _mm512_setzero_si512()}, plan.blank_before, 0};
  const gather_state last = plan.near_count
                                ? gather_blocks<kind, true>(first, plan.blocks_end, plan.wanted, lanes.bytes)
                                : gather_blocks<kind, false>(first, plan.blocks_end, plan.wanted, lanes.bytes);
  return {last.block, last.found};
}

// THE TINY STAGE

// A block's tiny lanes: two vectors whatever its count, which a block's
// tokens never pass.
struct tiny_gather {
  static constexpr std::size_t lane_bytes = tiny_reach;
  __m512i lane_ends;
  __m512i place;

  static TWO_LARGEST_ALWAYS_INLINE tiny_gather loaded() {
    return {load_row(pass_tables.end_of_tiny_lane), load_row(pass_tables.tiny_lane_place)};
  }

  TWO_LARGEST_ALWAYS_INLINE void store(window bytes, __m512i end_offsets, std::size_t /*count*/,
                                       std::uint8_t* next) const {
    _mm512_storeu_si512(next, gathered(bytes, end_offsets, lane_ends, place));
    _mm512_storeu_si512(
        next + sizeof(__m512i),
        gathered(bytes, _mm512_alignr_epi32(end_offsets, end_offsets, tiny_lanes / 4), lane_ends, place));
  }
};

pass_found avx512_lanes::gather_tiny(const pass_plan& plan, token_lanes& lanes) {
  return gather_pass<tiny_gather>(plan, lanes);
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

// In vectors of tiny_lanes, the last masked.
bool avx512_lanes::convert_tiny(const token_lanes& lanes, std::size_t found, std::int32_t* values) {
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

// THE WIDE STAGE

// A block's wide lanes: two vectors whatever its count, and more only
// where a block holds more.
struct wide_gather {
  static constexpr std::size_t lane_bytes = hook_reach;
  __m512i first_lanes;
  __m512i second_lanes;
  __m512i place;

  static TWO_LARGEST_ALWAYS_INLINE wide_gather loaded() {
    return {load_row(pass_tables.end_of_first_lanes), load_row(pass_tables.end_of_second_lanes),
            load_row(pass_tables.wide_lane_place)};
  }

  TWO_LARGEST_ALWAYS_INLINE void store(window bytes, __m512i end_offsets, std::size_t count, std::uint8_t* next) const {
    for (std::size_t done = 0;; done += wide_batch) {
      _mm512_storeu_si512(next, gathered(bytes, end_offsets, first_lanes, place));
      _mm512_storeu_si512(next + sizeof(__m512i), gathered(bytes, end_offsets, second_lanes, place));
      if (done + wide_batch >= count) [[likely]] {
        return;
      }
      next += std::size_t{wide_batch} * hook_reach;
      end_offsets = _mm512_alignr_epi64(end_offsets, end_offsets, 1);
    }
  }
};

pass_found avx512_lanes::gather_wide(const pass_plan& plan, token_lanes& lanes) {
  return gather_pass<wide_gather>(plan, lanes);
}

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
  const __mmask64 digit_bytes = _mm512_cmpgt_epi8_mask(load_row(pass_tables.index_in_lane), index_before_digits);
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

// In batches of eight, the lanes past the last token taking it again, so
// that what they hold passes every check.
bool avx512_lanes::convert_wide(const token_lanes& lanes, std::size_t found, std::int32_t* values) {
  pass_checks checks{_mm512_setzero_si512(), _mm512_setzero_si512()};
  std::size_t done = 0;
  for (std::size_t left = found / wide_batch; left > 0; --left) {
    const std::uint8_t* const first = lanes.bytes + done * hook_reach;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(values + done),
                        wide_values(_mm512_load_si512(first), _mm512_load_si512(first + sizeof(__m512i)), checks));
    done += wide_batch;
  }
  if (const std::size_t last = found - done; last != 0) {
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

// THE CAREFUL PASS'S ENDS

// The ends' offsets, widened to pointers ends_a_write at a time, in
// registers: a compress stored and loaded back a few bytes at a time
// stalls on the store.
void avx512_blocks::write_token_ends(std::uint64_t ends, std::size_t count, const char* block,
                                     const char** token_ends) {
  // A write's byte offsets are one 64-bit lane of the compress.
  static_assert(ends_a_write == sizeof(std::uint64_t));
  __m512i offsets = _mm512_maskz_compress_epi8(ends, load_row(pass_tables.byte_offsets));
  write_ends(offsets, block, token_ends);
  for (std::size_t done = ends_a_write; done < count; done += ends_a_write) {
    offsets = _mm512_alignr_epi64(offsets, offsets, 1);
    write_ends(offsets, block, token_ends + done);
  }
}

// `block` plus each of the ends_a_write byte offsets at the bottom of
// `offsets`.
void avx512_blocks::write_ends(__m512i offsets, const char* block, const char** token_ends) {
  const __m128i eight = _mm512_castsi512_si128(offsets);
  if constexpr (sizeof(const char*) == sizeof(std::uint64_t)) {
    const __m512i base = _mm512_set1_epi64(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(block)));
    _mm512_storeu_si512(static_cast<void*>(token_ends), _mm512_add_epi64(base, _mm512_cvtepu8_epi64(eight)));
  } else {
    const __m256i base = _mm256_set1_epi32(static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(block)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(token_ends), _mm256_add_epi32(base, _mm256_cvtepu8_epi32(eight)));
  }
}

}  // namespace

#include "reader/kernels/block_loop/end.inl"
