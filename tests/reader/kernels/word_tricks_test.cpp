#include "reader/kernels/word_tricks.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace two_largest_reader {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_other(char c) { return !is_blank(c) && !is_sign(c) && (c < '0' || c > '9'); }

block_classes classify_bytewise(const char* p) {
  block_classes classes{0, 0, 0};
  for (int i = 0; i < block_bytes; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    classes.spaces |= is_blank(p[i]) ? bit : 0;
    classes.signs |= is_sign(p[i]) ? bit : 0;
    classes.others |= is_other(p[i]) ? bit : 0;
  }
  return classes;
}

void expect_classes(const block_classes& got, const block_classes& expected) {
  EXPECT_EQ(got.spaces, expected.spaces);
  EXPECT_EQ(got.signs, expected.signs);
  EXPECT_EQ(got.others != 0, expected.others != 0);
}

// Every byte value, next to every other class, so that a carry or a borrow
// from one byte into the next would show. (The vector kernels' classes are
// checked through what they read, in the reader's tests.)
TEST(word_blocks_classify_block, agrees_with_a_byte_at_a_time) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::uniform_int_distribution<int> near_classes(0, 20);
  static constexpr char near[] = " \t\n\v\f\r+-/09:\x08\x0e\x1f!,\x7f\x80\xff";
  for (int round = 0; round < 20000; ++round) {
    char block[block_bytes];
    for (char& c : block) {
      const int choice = near_classes(random);
      c = choice < static_cast<int>(sizeof near - 1) ? near[choice] : static_cast<char>(any_byte(random));
    }
    SCOPED_TRACE(round);
    expect_classes(word_blocks::classify_block(block), classify_bytewise(block));
    // The same block with at most one byte of another class, anywhere: the
    // fast path runs on only where there is none.
    std::ranges::replace_if(block, is_other, '7');
    if (round % 4 != 0) {
      char other = 0;
      while (!is_other(other = static_cast<char>(any_byte(random)))) {
      }
      block[std::uniform_int_distribution<int>(0, block_bytes - 1)(random)] = other;
    }
    expect_classes(word_blocks::classify_block(block), classify_bytewise(block));
  }
}

TEST(eight_digits_value, converts_any_eight_digits) {
  std::mt19937 random(11);
  std::uniform_int_distribution<std::uint32_t> below_10e8(0, 99'999'999);
  for (int round = 0; round < 100000; ++round) {
    const std::uint32_t number = round < 2 ? static_cast<std::uint32_t>(round) * 99'999'999U : below_10e8(random);
    std::string text = std::to_string(number);
    text.insert(0, 8 - text.size(), '0');
    EXPECT_EQ(eight_digits_value(load_eight(text.data()) ^ repeat_byte('0')), number) << text;
  }
}

struct digits_case {
  const char* text;  // the bytes before `end`: what lies before the digits, then the digits
  int digit_count;
  std::uint64_t value;
};

// The digits are the last digit_count bytes; whatever comes before them
// (other digits, a sign, a blank) must not count.
TEST(word_digits_digits_value, converts_the_last_digits_only) {
  static constexpr digits_case cases[] = {
      {"99999999", 0, 0},
      {"9999999"
       "5",
       1, 5},
      {"9999999-7", 1, 7},
      {"    1234", 4, 1234},
      {"+0000042", 7, 42},
      {"12345678", 8, 12345678},
      {"99999999"
       "12345678",
       8, 12345678},
      {"9999999"
       "123456789",
       9, 123456789},
      {"      -2147483648", 10, 2147483648},
      {"9999999999999999", 16, 9999999999999999},
      {"0000000000000001", 16, 1},
  };
  for (const digits_case& c : cases) {
    const std::string text = std::string(16, 'x') + c.text;
    const char* const end = text.data() + text.size();
    EXPECT_EQ(word_digits::digits_value(end, c.digit_count), c.value) << c.text << ", " << c.digit_count;
    if (c.digit_count <= 8) {
      EXPECT_EQ(short_digits_value(end, c.digit_count), c.value) << c.text << ", " << c.digit_count;
    }
  }
}

struct trailing_case {
  const char* text;  // sixteen bytes; the token ends after them
  int digits;
};

// The count runs from the end to the last byte that is not a digit, on
// either side of the word boundary, whatever that byte is: the neighbours of
// '0' and '9', a sign, a byte with the high bit set.
TEST(word_digits_trailing_digits, counts_the_digits_after_the_last_non_digit) {
  static constexpr trailing_case cases[] = {
      {"1234567890123456", 16},
      {"/234567890123456", 15},
      {"123456:890123456", 9},
      {"1234567-90123456", 8},
      {"12345678+0123456", 7},
      {"123456789012345 ", 0},
      {"99999999999999\xb0"
       "5",
       1},
      {"\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", 0},
  };
  for (const trailing_case& c : cases) {
    const std::string text = std::string(16, 'x') + c.text;
    EXPECT_EQ(word_digits::trailing_digits(text.data() + text.size()), c.digits) << c.text;
  }
}

TEST(all_zero_digits, looks_at_the_last_bytes_only) {
  const std::string text = "x1000000";
  const char* const end = text.data() + text.size();
  EXPECT_TRUE(all_zero_digits(end, 0));
  EXPECT_TRUE(all_zero_digits(end, 6));
  EXPECT_FALSE(all_zero_digits(end, 7));
  EXPECT_FALSE(all_zero_digits(end, 8));
}

}  // namespace
}  // namespace two_largest_reader
