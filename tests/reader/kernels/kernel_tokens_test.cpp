// Which tokens the kernels take, and how they read them. Each token below, put at every byte of a 64-byte
// block (so at every place in a kernel's vectors, and across the edge of a
// block) and at every place in a batch of eight, among plain tokens that keep
// the kernel going, must read as formatted extraction reads it, with every
// kernel.

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "int32_limits.hpp"
#include "kernel_test.hpp"
#include "read_in_calls.hpp"
#include "reference_extraction.hpp"
#include "temporary_file.hpp"

namespace two_largest_reader {
namespace {

// What the reader gives for all of `input`, read as the dialogue reads: the
// first value alone, then the rest at once.
read_outcome read_all(const std::string& input, const reader_kernel& kernel) {
  const temporary_file file(input);
  return read_in_calls(file.fd(), 1 << 12, kernel, {1, input.size()});
}

// Plain tokens that keep the kernels going, enough to fill a few blocks:
// long ones; short ones after seven-digit ones, with digits of the token
// before in reach; and tiny ones, of three digits at most, which they take
// in tiny batches.
enum class filler_kind : std::uint8_t { long_tokens, short_tokens, tiny_tokens };

std::string filler(filler_kind kind) {
  static const char* const long_tokens[] = {"-1234567890 ", "7 ", "+42\n"};
  static const char* const short_tokens[] = {"1234567 ", "8 ", "-9\n", "65 "};
  static const char* const tiny_tokens[] = {"5 ", "-12\n", "999 ", "+7 ", "0\t"};
  std::string text;
  for (std::size_t i = 0; text.size() < 300; ++i) {
    switch (kind) {
      case filler_kind::long_tokens:
        text += long_tokens[i % std::size(long_tokens)];
        break;
      case filler_kind::short_tokens:
        text += short_tokens[i % std::size(short_tokens)];
        break;
      case filler_kind::tiny_tokens:
        text += tiny_tokens[i % std::size(tiny_tokens)];
        break;
    }
  }
  return text;
}

using kernel_tokens_test = kernel_test<const char*>;

// Names each run by its token, then its kernel: "minus_5_avx2".
struct token_test_name {
  std::string operator()(const testing::TestParamInfo<kernel_tokens_test::ParamType>& info) const {
    return name_of_bytes(std::get<1>(info.param)) + "_" + std::get<0>(info.param)->name;
  }
};

TEST_P(kernel_tokens_test, reads_the_token_at_every_place_in_a_block) {
  const std::string token = std::get<1>(GetParam());
  for (int shift = 0; shift < 64; ++shift) {
    for (const auto& [kind, separator] :
         {std::pair{filler_kind::long_tokens, " "}, std::pair{filler_kind::short_tokens, "\n"},
          std::pair{filler_kind::tiny_tokens, "\t\r\n"}, std::pair{filler_kind::tiny_tokens, " "},
          std::pair{filler_kind::long_tokens, "\n"}, std::pair{filler_kind::short_tokens, " "}}) {
      const std::string around = filler(kind);
      std::string input = around;
      // A few tokens more before, so that the token takes every place in a
      // batch as well.
      for (int i = 0; i < shift % 8; ++i) {
        input += "3 ";
      }
      input.append(static_cast<std::size_t>(shift), ' ');
      input += token;
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 16
// GCC 16 takes the append below for a copy that may overlap itself, inside
// libstdc++'s char_traits, though the separator is a literal of its own.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
      input += separator;
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 16
#pragma GCC diagnostic pop
#endif
      input += around;
      ASSERT_EQ(read_all(input, kernel()), extract_with_istream(input))
          << "shift " << shift << ": " << testing::PrintToString(input);
    }
  }
}

struct plain_case {
  const char* token;
  std::int32_t value;
};

using kernel_plain_tokens = kernel_test<>;

// A kernel takes every valid token that lies whole in its buffer, zero
// padding of any width included, whatever the white space between: none is
// left to the byte-at-a-time scan but those near the end of the buffer.
TEST_P(kernel_plain_tokens, takes_every_plain_token_whatever_the_white_space) {
  static constexpr plain_case cases[] = {
      {"7", 7},
      {"-12", -12},
      {"+1234567", 1234567},
      {"1234567890", 1234567890},
      {"-2147483648", min32},
      {"000000000000000000000123", 123},
      {"-0000000000000000000000000000000000002147483648", min32},
  };
  // More than a pass of the block loop holds.
  constexpr int token_count = static_cast<int>(most_tokens_a_pass + most_tokens_a_pass / 4);
  for (const char blank : {' ', '\t', '\n', '\v', '\f', '\r'}) {
    for (const plain_case& c : cases) {
      SCOPED_TRACE(testing::Message() << "blank " << static_cast<int>(blank) << ", " << c.token);
      std::string tokens;
      for (int i = 0; i < token_count; ++i) {
        tokens += c.token;
        tokens += blank;
      }
      std::vector<std::int32_t> values(token_count);
      ASSERT_EQ(read_kernel_buffer(kernel(), kernel_buffer_of(tokens, blank), values).values_read,
                std::size_t{token_count});
      EXPECT_EQ(values, std::vector<std::int32_t>(token_count, c.value));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(kernels, kernel_plain_tokens, testing::Combine(every_compiled_kernel()), kernel_test_name());

INSTANTIATE_TEST_SUITE_P(
    tokens, kernel_tokens_test,
    testing::Combine(every_compiled_kernel(),
                     testing::Values(
                         // Values: the ends of the range, signs, every length up to ten digits
                         // and zero-padded ones of any width.
                         "0", "-0", "+0", "5", "-5", "+5", "99", "-999", "1234567", "-1234567", "12345678", "+12345678",
                         "123456789", "1000000000", "2147483647", "-2147483648", "+2147483647", "000000000000001",
                         "-000000000000001", "0000000000000002147483647", "-000000000000002147483648",
                         "0000000000000000000000000", "-00000000000000000000000001", "00000000000000000000000000000042",
                         "000000000000000000000000000000000000000042", "1000000000000000000000042",
                         "-10000000000000000000000007", "0000000000000000000000000000000000000000000",
                         "-00000000000000000000000000000000002147483648", "+000000000000000000000000000000002147483647",
                         // Signs glued to the value before: a value each, and the errors of
                         // a sign with no digits or of a value out of range after them.
                         "1-2", "12-34", "5+6", "-7-8+9", "0012-0034", "7-0000000000000000000042",
                         "2147483647-2147483648", "1-2147483649", "12-", "12+-5", "12--5", "3-x",
                         // Not values, or not within range: the byte-at-a-time scan's.
                         "2147483648", "-2147483649", "2199999999", "-2200000000", "4294967296", "-4294967297",
                         "9999999999", "21474836470", "9999999999999999", "10000000000000000",
                         "00000000000000000000001000000000000", "-00000000000000000000000000000000002147483649",
                         "000000000000000000000000000000000002147483648", "-", "+", "+-5", "-+5", "5-", "12abc", "0x1f",
                         "1.5", "\x80", "\xff\xfe", "9\x01")),
    token_test_name());

}  // namespace
}  // namespace two_largest_reader
