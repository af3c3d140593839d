/*
 * Checks the block classifiers and the eight-digit conversion against answers got the slow way.
 * Both classifiers must give the masks that classify_bytewise builds for the same random block,
 * and a number written as eight characters must convert back to itself. Fixed seeds let a failure
 * be repeated with the same build.
 */
#include "byte_blocks.hpp"

#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

// Bit i stands for p[i], and a digit sets no bit: the four bytes "-7 x" give signs 1, minus 1,
// spaces 4 and others 8.
block_classes classify_bytewise(const char* p) {
  block_classes classes{0, 0, 0, 0};
  for (int i = 0; i < block_bytes; ++i) {
    const char c = p[i];
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
      classes.spaces |= bit;
    } else if (c == '+' || c == '-') {
      classes.signs |= bit;
      classes.minus |= c == '-' ? bit : 0;
    } else if (c < '0' || c > '9') {
      classes.others |= bit;
    }
  }
  return classes;
}

void expect_classes(const block_classes& got, const block_classes& expected) {
  EXPECT_EQ(got.spaces, expected.spaces);
  EXPECT_EQ(got.signs, expected.signs);
  EXPECT_EQ(got.minus, expected.minus);
  EXPECT_EQ(got.others, expected.others);
}

// Every byte value, next to every other class, so that a carry or a borrow
// from one byte into the next would show.
TEST(classify_block, both_ways_agree_with_a_byte_at_a_time) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::uniform_int_distribution<int> near_classes(0, 20);
  static constexpr char near[] = " \t\n\v\f\r+-/09:\x08\x0e\x1f!,\x7f\x80\xff";
  for (int round = 0; round < 20000; ++round) {
    char block[block_bytes];
    for (char& c : block) {
      const int choice = near_classes(random);
      // near has 20 characters before its terminator, so choices 0 to 19 pick one of them and 20
      // draws any byte.
      c = choice < static_cast<int>(sizeof near - 1) ? near[choice] : static_cast<char>(any_byte(random));
    }
    const block_classes expected = classify_bytewise(block);
    SCOPED_TRACE(round);
    expect_classes(classify_block(block), expected);
    expect_classes(classify_block_portable(block), expected);
  }
}

TEST(eight_digits_value, converts_any_eight_digits) {
  std::mt19937 random(11);
  std::uniform_int_distribution<std::uint32_t> below_10e8(0, 99'999'999);
  for (int round = 0; round < 100000; ++round) {
    // Rounds 0 and 1 pin the two ends, 0 and 99999999.
    const std::uint32_t number = round < 2 ? static_cast<std::uint32_t>(round) * 99'999'999U : below_10e8(random);
    std::string text = std::to_string(number);
    text.insert(0, 8 - text.size(), '0');
    // The xor turns characters into digit values: '7' is 0x37, and 0x37 ^ 0x30 is 7.
    EXPECT_EQ(eight_digits_value(load_eight(text.data()) ^ repeat_byte('0')), number) << text;
  }
}

}  // namespace
