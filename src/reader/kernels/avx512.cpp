// The fast path with AVX-512 (F, BW, VL, CD and VBMI2), which Intel's Xeon
// CPUs have had since Ice Lake (2021), some of its others too (Ice Lake to
// Rocket Lake), and AMD's CPUs since Zen 4 (2022): blocks classified 64
// bytes at once into mask registers, their token ends written by compress,
// tiny tokens converted sixteen at a time and the others eight at a time,
// their digits counted by leading-zero counts.

// GCC 12 takes the undefined vectors that its own AVX-512 intrinsics start
// from for values that may be used uninitialised (its bug 105593, mended in
// GCC 13); the warning names its headers, not this code.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <array>

#define TWO_LARGEST_KERNEL_UNITS TWO_LARGEST_AVX512_UNITS
#include "reader/kernels/x86/begin.inl"

namespace {

// 64 bytes, byte i holding i times `step`, counted again from 0 every
// `period` bytes.
constexpr std::array<std::uint8_t, 64> steps_of(std::size_t step, std::size_t period) {
  std::array<std::uint8_t, 64> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(step * (i % period));
  }
  return bytes;
}

// The offsets of a block's bytes, for compress.
alignas(64) constexpr std::array<std::uint8_t, 64> byte_offsets = steps_of(1, block_bytes);

// Where a block's tokens are.
struct avx512_blocks {
  // The bytes of a block that look themselves up in `table`, a bit each.
  static TWO_LARGEST_ALWAYS_INLINE __mmask64 found_in(const std::uint8_t* table, __m512i bytes) {
    const __m512i lookup = _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
    return _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(lookup, bytes), bytes);
  }

  // `others` a bit a byte.
  static TWO_LARGEST_ALWAYS_INLINE block_classes classify_block(const char* block) {
    const __m512i bytes = _mm512_loadu_si512(block);
    const std::uint64_t spaces = found_in(blank_of_nibble, bytes);
    const std::uint64_t signs = found_in(sign_of_nibble, bytes);
    const std::uint64_t digits =
        _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8('0')), _mm512_set1_epi8(9));
    return {spaces, signs, ~(spaces | signs | digits)};
  }

  // The ends' offsets by one compress, then widened to pointers ends_a_write
  // at a time, in registers: a compress stored and loaded back a few bytes
  // at a time stalls on the store. One write is made whatever the count, as
  // the loop's own way does, and more only where a block holds more.
  static TWO_LARGEST_ALWAYS_INLINE void write_token_ends(std::uint64_t ends, std::size_t count, const char* block,
                                                         const char** token_ends) {
    // A write's byte offsets are one 64-bit lane of the compress.
    static_assert(ends_a_write == sizeof(std::uint64_t));
    __m512i offsets = _mm512_maskz_compress_epi8(ends, _mm512_load_si512(byte_offsets.data()));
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

// Tiny tokens sixteen at a time, a 32-bit lane each.
struct avx512_tiny_batches {
  static constexpr std::size_t tiny_batch_size = sizeof(__m512i) / tiny_reach;

  static TWO_LARGEST_ALWAYS_INLINE bool convert_tiny_batch(const char* const* token_ends, std::int32_t* values) {
    const __m512i bytes = bytes_of(token_ends, std::make_index_sequence<tiny_batch_size>());
    const __m512i from_zero = _mm512_sub_epi8(bytes, _mm512_set1_epi8('0'));
    // All ones in each lane's bytes up to its last that is not a digit.
    const __m512i non_digits = _mm512_movm_epi8(_mm512_cmpgt_epu8_mask(from_zero, _mm512_set1_epi8(9)));
    const __m512i spread = _mm512_or_si512(non_digits, _mm512_srli_epi32(non_digits, 8));
    const __m512i before_digits = _mm512_or_si512(spread, _mm512_srli_epi32(spread, 16));
    // One to three digits: each lane's first byte among those, its last not.
    const std::uint64_t layout = _mm512_movepi8_mask(before_digits);
    constexpr int width = sizeof(__m512i);
    if (((layout & byte_of_each_lane(width, tiny_reach - 1)) | (~layout & byte_of_each_lane(width, 0))) != 0) {
      return false;
    }
    const __m512i last_non_digit = _mm512_andnot_si512(_mm512_srli_epi32(before_digits, 8), before_digits);
    const __m512i minus =
        _mm512_and_si512(_mm512_movm_epi8(_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('-'))), last_non_digit);
    const __m512i positive = _mm512_maskz_set1_epi32(_mm512_cmpeq_epi32_mask(minus, _mm512_setzero_si512()), -1);
    const __m512i digits = _mm512_andnot_si512(before_digits, from_zero);
    const __m512i magnitudes = _mm512_madd_epi16(_mm512_maddubs_epi16(digits, _mm512_set1_epi32(ten_one_pairs)),
                                                 _mm512_set1_epi32(hundred_one));
    // Positive: -1 - (magnitude ^ -1) is the magnitude; negative: 0 - the
    // magnitude.
    _mm512_storeu_si512(values, _mm512_sub_epi32(positive, _mm512_xor_si512(magnitudes, positive)));
    return true;
  }

  // The tiny_reach bytes before each end, a 32-bit lane each. GCC's
  // _mm512_setr_epi32 is a macro, which takes no pack: the lanes from the
  // last.
  template <std::size_t... lane>
  static TWO_LARGEST_ALWAYS_INLINE __m512i bytes_of(const char* const* token_ends,
                                                    std::index_sequence<lane...> /*lanes*/) {
    return _mm512_set_epi32(bytes_before_tiny(token_ends[tiny_batch_size - 1 - lane])...);
  }
};

// Each byte's index in its 16-byte lane.
alignas(64) constexpr std::array<std::uint8_t, 64> index_in_lane = steps_of(1, hook_reach);

// What a batch needs of the four tokens of a vector, a 16-byte lane each:
// their digits, the bytes before them cleared, and each lane filled with the
// byte just before its digits.
struct four_token_lanes {
  __m512i digits;
  __m512i byte_before_digits;
};

// Batches of eight: two vectors of four tokens, joined in 64-bit lanes,
// which hold any magnitude of up to fifteen digits exactly.
//
// Its measured choices and what was tried: doc/performance.md, "The
// AVX-512 kernel".
struct avx512_batches {
  static constexpr std::size_t tokens_a_vector = sizeof(__m512i) / hook_reach;
  static constexpr std::size_t batch_size = 2 * tokens_a_vector;

  // The 64-bit lanes that are the high halves of the 16-byte lanes.
  static constexpr __mmask8 high_halves = 0b1010'1010;

  // The index of a lane's last byte, and the highest index before a lane's
  // digits that leaves one digit at least.
  static constexpr int last_index = hook_reach - 1;
  static constexpr int highest_index_taken = hook_reach - 2;

  // The largest of last_index less each digit count (wrapping, so that
  // sixteen counts as 255) in every byte, and the largest magnitude plus one
  // where positive.
  struct batch_checks {
    __m512i highest_index_before_digits;
    __m512i farthest;
  };

  // The hook_reach bytes before each of four ends, a 16-byte lane each. (A
  // lambda returning a vector would lose the region's units in GCC.)
  static TWO_LARGEST_ALWAYS_INLINE __m512i sixteen_before_each(const char* a, const char* b, const char* c,
                                                               const char* d) {
    const __m512i ab = _mm512_inserti32x4(_mm512_castsi128_si512(sixteen_bytes(a)), sixteen_bytes(b), 1);
    return _mm512_inserti32x4(_mm512_inserti32x4(ab, sixteen_bytes(c), 2), sixteen_bytes(d), 3);
  }

  static TWO_LARGEST_ALWAYS_INLINE __m128i sixteen_bytes(const char* token_end) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(token_end - hook_reach));
  }

  // A lane's digits are the bytes after its last non-digit. Their count:
  // the leading zeros of the non-digits in the lane's high 64 bits, eight a
  // digit, and where they are all digits, those of the low 64 bits as well.
  // last_index less the count is the index of the byte before the digits:
  // the sign's, and the last not kept.
  static TWO_LARGEST_ALWAYS_INLINE four_token_lanes lanes_of(__m512i bytes, batch_checks& checks) {
    constexpr int bits_a_half = 64;
    const __m512i from_zero = _mm512_sub_epi8(bytes, _mm512_set1_epi8('0'));
    // Zero in exactly the digits, and at least 1 in the others, which is
    // all that the leading zeros divided by eight need.
    const __m512i non_digits = _mm512_subs_epu8(from_zero, _mm512_set1_epi8(9));
    const __m512i zeros_above = _mm512_lzcnt_epi64(non_digits);
    const __mmask8 high_all_digits =
        _mm512_mask_cmpeq_epi64_mask(high_halves, zeros_above, _mm512_set1_epi64(bits_a_half));
    const __m512i counted = _mm512_mask_add_epi64(zeros_above, high_all_digits, zeros_above,
                                                  _mm512_shuffle_epi32(zeros_above, _MM_PERM_BADC));
    // In each byte of the lane, from the low byte of its high 64 bits.
    const __m512i index_before_digits =
        _mm512_shuffle_epi8(_mm512_sub_epi64(_mm512_set1_epi64(last_index), _mm512_srli_epi64(counted, 3)),
                            _mm512_set1_epi8(sizeof(std::uint64_t)));
    checks.highest_index_before_digits = _mm512_max_epu8(checks.highest_index_before_digits, index_before_digits);
    const __mmask64 digit_bytes = _mm512_cmpgt_epi8_mask(_mm512_load_si512(index_in_lane.data()), index_before_digits);
    return {_mm512_maskz_mov_epi8(digit_bytes, from_zero), _mm512_shuffle_epi8(bytes, index_before_digits)};
  }

  // The values of four tokens' lanes as fours of digits, one a 32-bit lane,
  // the first the most significant.
  static TWO_LARGEST_ALWAYS_INLINE __m512i fours_of(__m512i digits) {
    return _mm512_madd_epi16(_mm512_maddubs_epi16(digits, _mm512_set1_epi32(ten_one_pairs)),
                             _mm512_set1_epi32(hundred_one));
  }

  // Tokens 0, 2, 4, 6 in one vector and 1, 3, 5, 7 in the other, so that
  // packing their fours side by side lane by lane puts the eight in order.
  static TWO_LARGEST_ALWAYS_INLINE void convert_batch(const char* const* token_ends, std::int32_t* values,
                                                      batch_checks& checks) {
    const four_token_lanes even =
        lanes_of(sixteen_before_each(token_ends[0], token_ends[2], token_ends[4], token_ends[6]), checks);
    const four_token_lanes odd =
        lanes_of(sixteen_before_each(token_ends[1], token_ends[3], token_ends[5], token_ends[7]), checks);
    // Each 64 bits: a token's first eight digits, then its last eight.
    const __m512i eights = _mm512_madd_epi16(_mm512_packus_epi32(fours_of(even.digits), fours_of(odd.digits)),
                                             _mm512_set1_epi32(ten_thousand_one));
    const __m512i magnitudes =
        _mm512_add_epi64(_mm512_mul_epu32(eights, _mm512_set1_epi64(100'000'000)), _mm512_srli_epi64(eights, 32));
    const __m512i byte_before = _mm512_mask_blend_epi64(high_halves, even.byte_before_digits, odd.byte_before_digits);
    const __mmask8 negative = _mm512_cmpeq_epi64_mask(byte_before, _mm512_set1_epi8('-'));
    checks.farthest = _mm512_max_epu64(
        checks.farthest,
        _mm512_mask_add_epi64(magnitudes, static_cast<__mmask8>(~negative), magnitudes, _mm512_set1_epi64(1)));
    const __m512i signed_values = _mm512_mask_sub_epi64(magnitudes, negative, _mm512_setzero_si512(), magnitudes);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(values), _mm512_cvtepi64_epi32(signed_values));
  }

  static TWO_LARGEST_ALWAYS_INLINE bool all_batches_taken(const batch_checks& checks) {
    return _mm512_cmpgt_epu8_mask(checks.highest_index_before_digits, _mm512_set1_epi8(highest_index_taken)) == 0 &&
           _mm512_cmpgt_epu64_mask(checks.farthest, _mm512_set1_epi64(std::int64_t{most_magnitude_plus_positive})) == 0;
  }
};

struct avx512 {
  using blocks = avx512_blocks;
  using tiny_batches = avx512_tiny_batches;
  using batches = avx512_batches;
  using digits = x86_digits;
};
static_assert(block_loop_kernel<avx512>);

}  // namespace

read_whole_tokens_function* const avx512_kernel::read_whole_tokens = read_tokens_in_blocks<avx512>;

#include "reader/kernels/block_loop/end.inl"
