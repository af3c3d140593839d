#ifndef TWO_LARGEST_READER_KERNELS_X86_AVX512_TABLES_HPP
#define TWO_LARGEST_READER_KERNELS_X86_AVX512_TABLES_HPP

// The AVX-512 kernel's tables, a vector a row, which its stages load once a
// pass, and how many tokens its lanes hold. Data alone, built at compile
// time: nothing here runs on the kernel's unit.

#include <array>
#include <cstddef>
#include <cstdint>

#include "reader/kernels/kernel_contract.hpp"
#include "reader/token_rules.hpp"

namespace two_largest_reader::avx512 {

// A block is one vector, and a vector holds 16 tiny lanes or 4 wide ones.
inline constexpr std::size_t vector_bytes = block_bytes;
inline constexpr int tiny_lanes = vector_bytes / tiny_reach;
inline constexpr int wide_lanes = vector_bytes / hook_reach;

// A row's byte i: the lane it falls in, lanes of `lane_bytes`, counted from
// `first_lane`; its index in that lane; or its place in a window of two
// blocks, the lane's bytes just before the second block.
using table_row = std::array<std::uint8_t, vector_bytes>;

constexpr table_row lane_of_each_byte(int lane_bytes, int first_lane = 0) {
  table_row bytes{};
  for (int i = 0; i < 64; ++i) {
    bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(first_lane + i / lane_bytes);
  }
  return bytes;
}

constexpr table_row index_in_each_lane(int lane_bytes) {
  table_row bytes{};
  for (int i = 0; i < 64; ++i) {
    bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % lane_bytes);
  }
  return bytes;
}

constexpr table_row place_before_second_block(int lane_bytes) {
  table_row bytes{};
  for (int i = 0; i < 64; ++i) {
    bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(64 - lane_bytes + i % lane_bytes);
  }
  return bytes;
}

// By its low six bits, each byte that a token or white space may hold,
// and for the others a byte of other low six bits: a byte is one of them
// when its lookup gives it back.
constexpr table_row bytes_known() {
  table_row bytes{};
  for (int i = 0; i < 64; ++i) {
    const auto c = static_cast<char>(i);
    bytes[static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(is_space(c) || is_digit(c) || c == '+' || c == '-' ? i : i ^ 1);
  }
  return bytes;
}

// For a permute of two vectors' fours of digits, 32-bit lanes of four
// tokens each, the four 16-bit values of each token in order.
constexpr std::array<std::uint16_t, 32> fours_of_each_token() {
  std::array<std::uint16_t, 32> words{};
  for (int i = 0; i < 32; ++i) {
    const int token = i / 4;
    words[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>((token / 4) * 32 + (token % 4) * 8 + (i % 4) * 2);
  }
  return words;
}

// The tables of a pass. The offsets of a block's bytes, for compress; where
// a permute of the window (the block before, then this one: bytes 0 to
// 127) finds the bytes before each end, for tiny lanes (the tiny_reach
// bytes of each of sixteen ends) and for wide ones (the hook_reach bytes of
// each of four, a vector for the first four ends and one for the next):
// each lane's end offset, spread over the lane, plus the lane's place; and
// each byte's index in its wide lane. Then the known bytes, and for a
// permute of two vectors of wide lanes, each token's 64-bit lane in order.
struct tables {
  alignas(64) table_row byte_offsets = index_in_each_lane(block_bytes);
  alignas(64) table_row end_of_tiny_lane = lane_of_each_byte(tiny_reach);
  alignas(64) table_row tiny_lane_place = place_before_second_block(tiny_reach);
  alignas(64) table_row end_of_first_lanes = lane_of_each_byte(hook_reach);
  alignas(64) table_row end_of_second_lanes = lane_of_each_byte(hook_reach, wide_lanes);
  alignas(64) table_row wide_lane_place = place_before_second_block(hook_reach);
  alignas(64) table_row index_in_lane = index_in_each_lane(hook_reach);
  alignas(64) table_row known_bytes = bytes_known();
  alignas(64) std::array<std::uint16_t, 32> fours_in_order = fours_of_each_token();
  alignas(64) std::array<std::uint64_t, 8> lanes_in_order = {0, 2, 4, 6, 8, 10, 12, 14};
};
inline constexpr tables pass_tables{};

// Which lanes of a vector of tiny lanes hold tokens, and which bytes; by a
// count of tokens, the first `count`: read from a table, as a mask made
// from the count would cost more.
struct tiny_lanes_taken {
  std::uint64_t bytes;
  std::uint16_t lanes;  // a __mmask16
};
inline constexpr tiny_lanes_taken all_tiny_lanes{~std::uint64_t{0}, std::uint16_t{0xffff}};

using tiny_lanes_by_count = std::array<tiny_lanes_taken, tiny_lanes + 1>;
constexpr tiny_lanes_by_count first_tiny_lanes() {
  tiny_lanes_by_count taken{};
  for (int count = 0; count <= tiny_lanes; ++count) {
    taken[static_cast<std::size_t>(count)] = {
        count == tiny_lanes ? ~std::uint64_t{0} : (std::uint64_t{1} << (count * tiny_reach)) - 1,
        static_cast<std::uint16_t>((1U << count) - 1)};
  }
  return taken;
}
inline constexpr tiny_lanes_by_count tiny_lanes_of_count = first_tiny_lanes();

}  // namespace two_largest_reader::avx512

#endif
