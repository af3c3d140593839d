#include "reader_kernels.hpp"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Every place in a block.
constexpr int block_shifts = 64;

struct plain_case {
  const char* token;
  std::int32_t value;
};

// A kernel takes every token of a sign and up to 24 digits that lies whole
// in its buffer, whatever the white space between: none is left to the
// byte-at-a-time scan but those near the end of the buffer.
TEST(read_whole_tokens, takes_every_plain_token_whatever_the_white_space) {
  static constexpr plain_case cases[] = {
      {"7", 7},
      {"-12", -12},
      {"+1234567", 1234567},
      {"1234567890", 1234567890},
      {"-2147483648", INT32_MIN},
      {"000000000000000000000123", 123},
  };
  // More than a pass of the block loop holds.
  constexpr int token_count = 700;
  for (const kernel_level level : runnable_kernel_levels()) {
    for (const char blank : {' ', '\t', '\n', '\v', '\f', '\r'}) {
      for (const plain_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kernel " << static_cast<int>(level) << ", blank " << static_cast<int>(blank)
                                        << ", " << c.token);
        std::string text(32, blank);
        for (int i = 0; i < token_count; ++i) {
          text += c.token;
          text += blank;
        }
        text.append(200, blank);
        std::vector<std::int32_t> values(token_count);
        std::size_t begin = 32;
        const std::size_t taken =
            read_whole_tokens(level, text.data(), begin, text.size(), values.data(), 0, values.size());
        ASSERT_EQ(taken, std::size_t{token_count});
        EXPECT_EQ(values, std::vector<std::int32_t>(token_count, c.value));
      }
    }
  }
}

// A kernel stops where it is told, at the end of the token that makes the
// count, and leaves the rest unread.
TEST(read_whole_tokens, stops_at_the_count) {
  std::string text(32, ' ');
  for (int i = 0; i < 1000; ++i) {
    text += std::to_string(i);
    text += ' ';
  }
  text.append(200, ' ');
  for (const kernel_level level : runnable_kernel_levels()) {
    for (const std::size_t count : {1U, 5U, 63U, 255U, 256U, 257U, 600U, 999U}) {
      std::vector<std::int32_t> values(count + 1, -1);
      std::size_t begin = 32;
      ASSERT_EQ(read_whole_tokens(level, text.data(), begin, text.size(), values.data(), 0, count), count);
      EXPECT_EQ(values.back(), -1) << "written past the count";
      EXPECT_EQ(values[count - 1], static_cast<std::int32_t>(count - 1));
      std::string rest = " ";
      rest += std::to_string(count);
      rest += ' ';
      EXPECT_EQ(text.substr(begin, rest.size()), rest);
    }
  }
}

// Tokens of every length a kernel takes, signs and zero padding included,
// read in one call: the loop's passes end in every place, inside tokens and
// between them, and what a pass leaves open must carry into the next.
TEST(read_whole_tokens, reads_on_across_passes) {
  std::mt19937 random(8);
  std::uniform_int_distribution<std::int32_t> any_value(INT32_MIN, INT32_MAX);
  std::string tokens;
  std::vector<std::int32_t> expected;
  for (int i = 0; i < 3000; ++i) {
    const std::int32_t value = i % 5 == 0 ? i % 1000 : any_value(random);
    std::string digits = std::to_string(value < 0 ? -static_cast<std::int64_t>(value) : value);
    if (i % 7 == 0) {
      digits.insert(0, static_cast<std::size_t>(i % 15), '0');
    }
    tokens += value < 0 ? "-" : i % 11 == 0 ? "+" : "";
    tokens += digits;
    tokens += i % 3 == 0 ? "\n" : i % 3 == 1 ? " " : " \t ";
    expected.push_back(value);
  }
  for (const kernel_level level : runnable_kernel_levels()) {
    for (int shift = 0; shift < block_shifts; ++shift) {
      std::string text(static_cast<std::size_t>(32 + shift), ' ');
      text += tokens;
      text.append(200, ' ');
      std::vector<std::int32_t> values(expected.size());
      std::size_t begin = 32;
      ASSERT_EQ(read_whole_tokens(level, text.data(), begin, text.size(), values.data(), 0, values.size()),
                expected.size())
          << "kernel " << static_cast<int>(level) << ", shift " << shift;
      ASSERT_EQ(values, expected) << "kernel " << static_cast<int>(level) << ", shift " << shift;
    }
  }
}

}  // namespace
