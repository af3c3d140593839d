#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel_test.hpp"
#include "read_in_calls.hpp"
#include "reference_extraction.hpp"
#include "temporary_file.hpp"

namespace two_largest_reader {
namespace {

// Reads in calls of several sizes: one value, as the length is read; a few,
// so that calls end inside blocks; and many at once, as the items are read.
read_outcome extract_with_reader(const temporary_file& file, std::size_t capacity, const reader_kernel& kernel) {
  file.rewind();
  return read_in_calls(file.fd(), capacity, kernel, {1, 7, 300, 1 << 16});
}

// Token soups: valid integers of every length, sign and run of leading
// zeros, the ends of the range among them, glued together or apart by any
// white space; in half of them one token that fails (not an integer, or out
// of range) somewhere; and the input may end inside a token.
class soup_maker {
 public:
  // Up to `most_tokens` tokens; zero padding of up to `longest_padding`.
  explicit soup_maker(std::uint32_t seed, int most_tokens = 400, int longest_padding = 70)
      : random_(seed), most_tokens_(most_tokens), longest_padding_(longest_padding) {}

  std::string make() {
    std::string soup;
    const int tokens = pick(0, most_tokens_);
    const int failing = pick(0, 1) == 0 ? pick(0, tokens) : -1;
    for (int i = 0; i < tokens; ++i) {
      soup += separator();
      soup += i == failing ? failing_token() : valid_token();
    }
    if (pick(0, 1) == 0) {
      soup += separator();
    }
    return soup;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::string separator() {
    static constexpr char spaces[] = {' ', '\t', '\n', '\v', '\f', '\r'};
    // None now and then, so that "12-5" splits as extraction splits it.
    const int count = pick(0, 8) == 0 ? 0 : pick(0, 6) == 0 ? pick(2, 5) : 1;
    std::string run;
    for (int i = 0; i < count; ++i) {
      run += spaces[pick(0, 5)];
    }
    return run;
  }

  std::string valid_token() {
    static const char* const edges[] = {"2147483647", "-2147483648", "+2147483647", "-0", "+0", "0", "1000000000"};
    if (pick(0, 15) == 0) {
      return edges[pick(0, 6)];
    }
    // Lengths spread evenly from 1 to 10 digits.
    const int digits = pick(1, 10);
    std::int64_t low = 1;
    for (int i = 1; i < digits; ++i) {
      low *= 10;
    }
    const std::int64_t high = std::min<std::int64_t>(low * 10 - 1, std::numeric_limits<std::int32_t>::max());
    const std::int64_t magnitude = std::uniform_int_distribution<std::int64_t>(digits == 1 ? 0 : low, high)(random_);
    std::string text = pick(0, 2) == 0 ? "-" : pick(0, 5) == 0 ? "+" : "";
    if (pick(0, 10) == 0) {
      text.append(static_cast<std::size_t>(pick(1, longest_padding_)), '0');
    }
    return text + std::to_string(magnitude);
  }

  std::string failing_token() {
    static const char* const odd[] = {"x",    "0x10",       "+-5",         "-",          "+",
                                      "1.5",  "5,6",        "12abc",       "\x80",       "\xff",
                                      "\x01", "2147483648", "-2147483649", "4294967296", "99999999999"};
    std::string text = odd[pick(0, 14)];
    if (pick(0, 2) == 0) {
      text += static_cast<char>(pick(0, 255));
    }
    if (pick(0, 5) == 0) {
      text.insert(0, static_cast<std::size_t>(pick(1, 70)), '9');
    }
    return text;
  }

  std::mt19937 random_;
  int most_tokens_;
  int longest_padding_;
};

using read_int32_differential = kernel_test<>;

TEST_P(read_int32_differential, agrees_with_istream_extraction) {
  soup_maker maker(20261222);
  // Tiny buffers split every token; larger ones let whole blocks through the
  // fast path, with tokens across their edges and the buffer's.
  const std::size_t capacities[] = {1, 3, 7, 64, 127, 128, 129, 160, 200, 1000, 65536};
  for (int round = 0; round < 1000; ++round) {
    const std::string soup = maker.make();
    const read_outcome expected = extract_with_istream(soup);
    const temporary_file file(soup);
    for (const std::size_t capacity : capacities) {
      // The smallest buffers only on short soups, and with the first kernel
      // (they never reach the fast path), to keep the test quick.
      if (capacity < 64 && (soup.size() > 1500 || &kernel() != compiled_kernels().data())) {
        continue;
      }
      ASSERT_EQ(extract_with_reader(file, capacity, kernel()), expected)
          << "round " << round << ", capacity " << capacity << ", input of " << soup.size()
          << " bytes: " << testing::PrintToString(soup);
    }
  }
}

// Long soups whose tokens the fast path takes, so that the block loop runs
// pass after pass and meets a failing token, a zero-padded one or the
// buffer's end anywhere in a pass.
TEST_P(read_int32_differential, agrees_across_the_block_loops_passes) {
  soup_maker maker(20261223, 2000, 40);
  const std::size_t capacities[] = {1100, 4096, 65536};
  for (int round = 0; round < 1000; ++round) {
    const std::string soup = maker.make();
    const read_outcome expected = extract_with_istream(soup);
    const temporary_file file(soup);
    for (const std::size_t capacity : capacities) {
      ASSERT_EQ(extract_with_reader(file, capacity, kernel()), expected)
          << "round " << round << ", capacity " << capacity << ", input of " << soup.size()
          << " bytes: " << testing::PrintToString(soup);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(kernels, read_int32_differential, testing::Combine(every_compiled_kernel()),
                         kernel_test_name());

}  // namespace
}  // namespace two_largest_reader
