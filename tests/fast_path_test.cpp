// The kernels' own cases: each token below, put at every byte of a 64-byte
// block (so at every place in a kernel's vectors, and across the edge of a
// block) and at every place in a batch of eight, among plain tokens that keep
// the kernel going, must read as formatted extraction reads it, with every
// kernel this CPU runs.

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "input_file.hpp"
#include "int_reader.hpp"
#include "reader_kernels.hpp"
#include "reference_extraction.hpp"

namespace {

// What the reader gives for all of `input`, read as the dialogue reads: the
// first value alone, then the rest at once.
read_outcome read_all(const std::string& input, kernel_level level) {
  const input_file file(input);
  std::vector<char> buffer(1 << 12);
  int_reader reader = make_int_reader(file.fd(), buffer.data(), buffer.size());
  reader.kernel = level;
  std::vector<std::int32_t> values(input.size());
  read_outcome outcome{{}, read_status::ok};
  const read_many_result first = read_int32s(reader, values.data(), 1);
  std::size_t count = first.count;
  read_status last = first.failure.status;
  if (last == read_status::ok) {
    const read_many_result rest = read_int32s(reader, values.data() + 1, values.size() - 1);
    count += rest.count;
    last = rest.failure.status;
  }
  outcome.values.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count));
  outcome.last = last;
  return outcome;
}

// Plain tokens that keep the kernels going, enough to fill a few blocks:
// long ones, which they take in twos; short ones after seven-digit ones,
// which they take in fours, with digits of the token before in reach; and
// tiny ones, of three digits at most, which they take in eights.
enum class filler_kind { long_tokens, short_tokens, tiny_tokens };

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

class fast_path_test : public testing::TestWithParam<const char*> {};

TEST_P(fast_path_test, reads_the_token_at_every_place_in_a_block) {
  const std::string token = GetParam();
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
      input += separator;
      input += around;
      const read_outcome expected = extract_with_istream(input);
      for (const kernel_level level : runnable_kernel_levels()) {
        ASSERT_EQ(read_all(input, level), expected)
            << "shift " << shift << ", kernel " << static_cast<int>(level) << ": " << testing::PrintToString(input);
      }
    }
  }
}

// A token for the byte-at-a-time scan at every byte around the end of the
// block loop's first pass (sixteen blocks), where the loop stops and must
// hand on exactly what it has taken.
TEST(fast_path_passes, hand_on_a_token_for_the_scan_after_a_pass) {
  for (int tokens_before = 140; tokens_before <= 160; ++tokens_before) {
    for (int blanks = 1; blanks <= 7; ++blanks) {
      std::string input = "1000\n";
      for (int i = 0; i < tokens_before; ++i) {
        input += "123456 ";
      }
      input.append(static_cast<std::size_t>(blanks), ' ');
      input += "-98)7 65 4\n";
      const read_outcome expected = extract_with_istream(input);
      for (const kernel_level level : runnable_kernel_levels()) {
        ASSERT_EQ(read_all(input, level), expected)
            << tokens_before << " tokens and " << blanks << " blanks before, kernel " << static_cast<int>(level);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(tokens, fast_path_test,
                         testing::Values(
                             // Values: the ends of the range, signs, every length up to ten digits
                             // and zero-padded ones up to the longest run the kernels take.
                             "0", "-0", "+0", "5", "-5", "+5", "99", "-999", "1234567", "-1234567", "12345678",
                             "+12345678", "123456789", "1000000000", "2147483647", "-2147483648", "+2147483647",
                             "000000000000001", "-000000000000001", "0000000000000002147483647",
                             "-000000000000002147483648", "0000000000000000000000000", "-00000000000000000000000001",
                             "00000000000000000000000000000042", "000000000000000000000000000000000000000042",
                             "1000000000000000000000042", "-10000000000000000000000007",
                             "0000000000000000000000000000000000000000000",
                             // Not values, or not within range: the byte-at-a-time scan's.
                             "2147483648", "-2147483649", "4294967296", "9999999999999999", "10000000000000000",
                             "00000000000000000000001000000000000", "-", "+", "+-5", "-+5", "5-", "1-2", "12abc",
                             "0x1f", "1.5", "\x80", "\xff\xfe", "9\x01"));

}  // namespace
