// How the block loop runs: where it stops, what it hands on, and how a pass
// carries into the next, with every kernel.

#include <algorithm>
#include <cstdint>
#include <random>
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

// Every place in a block.
constexpr int block_shifts = 64;

using block_loop = kernel_test<>;

// A kernel stops where it is told, at the end of the token that makes the
// count, and leaves the rest unread.
TEST_P(block_loop, stops_at_the_count) {
  constexpr std::size_t token_count = 2 * most_tokens_a_pass + most_tokens_a_pass / 2;
  std::string tokens;
  for (std::size_t i = 0; i < token_count; ++i) {
    tokens += std::to_string(i);
    tokens += ' ';
  }
  const kernel_buffer buffer = kernel_buffer_of(tokens);
  // Counts in the first pass and past it, where the loop goes from passes
  // that need not watch the count (a pass's ends or more to go) to those
  // that do.
  for (const std::size_t count :
       {std::size_t{1}, std::size_t{5}, std::size_t{63}, std::size_t{255}, std::size_t{256}, std::size_t{257},
        std::size_t{600}, most_tokens_a_pass - 1, most_tokens_a_pass, most_tokens_a_pass + 1,
        most_tokens_a_pass + most_tokens_a_pass / 2, token_count - 1}) {
    std::vector<std::int32_t> values(count + 1, -1);
    const read_progress read = read_kernel_buffer(kernel(), buffer, {values.data(), count});
    ASSERT_EQ(read.values_read, count);
    EXPECT_EQ(values.back(), -1) << "written past the count";
    EXPECT_EQ(values[count - 1], static_cast<std::int32_t>(count - 1));
    std::string rest = " ";
    rest += std::to_string(count);
    rest += ' ';
    EXPECT_EQ(buffer.bytes.substr(read.next_byte, rest.size()), rest);
  }
}

// Tiny tokens, one to three digits, signed or not, over several passes, read
// up to counts at every place in a batch and around the passes' ends: a
// kernel that converts many at once must stop at the count, with every value
// right.
TEST_P(block_loop, reads_tiny_tokens_up_to_any_count) {
  std::string tokens;
  std::vector<std::int32_t> expected;
  // Where each token starts in `tokens`, and its end past the last.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < 3 * most_tokens_a_pass; ++i) {
    const auto value = static_cast<std::int32_t>(i * 7 % 1099) - 99;
    starts.push_back(tokens.size());
    if (i % 13 == 0 && value >= 0) {
      tokens += '+';
    }
    tokens += std::to_string(value);
    tokens += i % 9 == 0 ? '\n' : ' ';
    expected.push_back(value);
  }
  const kernel_buffer buffer = kernel_buffer_of(tokens);
  std::vector<std::size_t> counts;
  for (std::size_t count = 1; count <= 40; ++count) {
    counts.push_back(count);
  }
  for (const std::size_t around : {most_tokens_a_pass / 2, most_tokens_a_pass, 2 * most_tokens_a_pass}) {
    for (std::size_t count = around - 20; count <= around + 20; ++count) {
      counts.push_back(count);
    }
  }
  counts.push_back(expected.size());
  for (const std::size_t count : counts) {
    std::vector<std::int32_t> values(count);
    read_progress progress{buffer.tokens_offset, 0};
    // On from where each call stops, as the reader calls it.
    while (progress.values_read < count) {
      const read_progress next = kernel().read_whole_tokens(buffer.bytes, values, progress);
      ASSERT_GT(next.values_read, progress.values_read) << "count " << count;
      progress = next;
    }
    ASSERT_TRUE(std::equal(values.begin(), values.end(), expected.begin())) << "count " << count;
    // Stopped at the blank just after the last token read.
    const std::size_t last_end = (count < starts.size() ? starts[count] : tokens.size()) - 1;
    EXPECT_EQ(progress.next_byte, buffer.tokens_offset + last_end) << "count " << count;
  }
}

// Tokens of every length a kernel takes, signs and zero padding included,
// read in one call: the loop's passes end in every place, inside tokens and
// between them, and what a pass leaves open must carry into the next.
TEST_P(block_loop, reads_on_across_passes) {
  std::mt19937 random(8);
  std::uniform_int_distribution<std::int32_t> any_value(min32, max32);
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
  for (int shift = 0; shift < block_shifts; ++shift) {
    const kernel_buffer buffer = kernel_buffer_of(std::string(static_cast<std::size_t>(shift), ' ') + tokens);
    std::vector<std::int32_t> values(expected.size());
    ASSERT_EQ(read_kernel_buffer(kernel(), buffer, values).values_read, expected.size()) << "shift " << shift;
    ASSERT_EQ(values, expected) << "shift " << shift;
  }
}

// Zero-padded tokens of any width stay on the fast path: every k-th token
// padded to `width` digits, the sign before the zeros, among tokens of one
// to three digits, read in one call at every place in a block, so that
// passes, batches and blocks end on them, inside them and just after them.
TEST_P(block_loop, takes_zero_padded_tokens_of_any_width) {
  struct padding {
    int every;
    int width;
  };
  // Widths past any one register, and tokens longer than a pass.
  static constexpr padding paddings[] = {{2, 17}, {2, 25}, {2, 40}, {3, 33}, {10, 25}, {10, 71}, {400, 5000}};
  for (const padding p : paddings) {
    std::string tokens;
    std::vector<std::int32_t> expected;
    for (int i = 0; i < 3000; ++i) {
      const std::int32_t value = i % 1999 - 999;
      const std::string digits = std::to_string(value < 0 ? -value : value);
      tokens += value < 0 ? "-" : i % 4 == 0 ? "+" : "";
      if (i % p.every == 0) {
        tokens.append(static_cast<std::size_t>(p.width) - digits.size(), '0');
      }
      tokens += digits;
      tokens += i % 5 == 0 ? "\n" : " ";
      expected.push_back(value);
    }
    for (int shift = 0; shift < block_shifts; ++shift) {
      const kernel_buffer buffer = kernel_buffer_of(std::string(static_cast<std::size_t>(shift), ' ') + tokens);
      std::vector<std::int32_t> values(expected.size());
      ASSERT_EQ(read_kernel_buffer(kernel(), buffer, values).values_read, expected.size())
          << "every " << p.every << " padded to " << p.width << ", shift " << shift;
      ASSERT_EQ(values, expected) << "every " << p.every << " padded to " << p.width << ", shift " << shift;
    }
  }
}

// A sign glued to the digits before it ends their token and starts its own
// ("12-34" is 12 and -34), on the fast path: tokens of one to ten digits,
// some zero-padded, every k-th glued by its sign to the one before, read in
// one call at every place in a block, and read up to counts that end just
// before a glued sign, where the call must stop, at the sign.
TEST_P(block_loop, takes_signs_glued_to_the_value_before) {
  std::mt19937 random(35);
  std::uniform_int_distribution<std::int32_t> any_value(min32, max32);
  for (const int every : {1, 2, 5}) {
    std::string tokens;
    std::vector<std::int32_t> expected;
    // The counts whose last token is followed by a glued sign, and where
    // that sign is in `tokens`.
    std::vector<std::pair<std::size_t, std::size_t>> stops_before_signs;
    for (int i = 0; i < 3000; ++i) {
      const std::int32_t value = i % 3 == 0 ? i % 1999 - 999 : any_value(random);
      const bool glued = i % every == 0 && !tokens.empty() && tokens.back() != ' ';
      if (!glued && !tokens.empty()) {
        tokens += i % 4 == 0 ? "\n" : " ";
      }
      if (glued) {
        stops_before_signs.emplace_back(expected.size(), tokens.size());
      }
      tokens += value < 0 ? "-" : glued || i % 7 == 0 ? "+" : "";
      std::string digits = std::to_string(value < 0 ? -static_cast<std::int64_t>(value) : value);
      if (i % 11 == 0) {
        digits.insert(0, static_cast<std::size_t>(i % 23), '0');
      }
      tokens += digits;
      expected.push_back(value);
    }
    tokens += '\n';
    for (int shift = 0; shift < block_shifts; ++shift) {
      SCOPED_TRACE(testing::Message() << "every " << every << ", shift " << shift);
      const std::string lead(static_cast<std::size_t>(shift), ' ');
      const kernel_buffer buffer = kernel_buffer_of(lead + tokens);
      std::vector<std::int32_t> values(expected.size());
      ASSERT_EQ(read_kernel_buffer(kernel(), buffer, values).values_read, expected.size());
      ASSERT_EQ(values, expected);
      for (std::size_t stop = 0; stop < stops_before_signs.size(); stop += 97) {
        const auto [count, sign] = stops_before_signs[stop];
        const read_progress read = read_kernel_buffer(kernel(), buffer, {values.data(), count});
        ASSERT_EQ(read.values_read, count);
        EXPECT_EQ(read.next_byte, buffer.tokens_offset + lead.size() + sign) << "count " << count;
      }
    }
  }
}

// Started inside a token, a kernel takes nothing: it reads no zero of the
// token back past the buffer's start, and no byte before the digits ("."
// of "1.5") as their sign.
TEST_P(block_loop, leaves_a_token_it_starts_inside_to_the_scan) {
  struct start {
    std::string bytes;
    std::size_t next_byte;
  };
  const std::string zeros = std::string(100, '0') + "5" + std::string(200, ' ');
  const std::string after = std::string(100, ' ') + "1.5 2" + std::string(200, ' ');
  for (const auto& [bytes, next_byte] :
       {start{zeros, 40}, start{zeros, 99}, start{zeros, 100}, start{after, 102}, start{after, 101}}) {
    std::vector<std::int32_t> values(1);
    const read_progress read = kernel().read_whole_tokens(bytes, values, {next_byte, 0});
    EXPECT_EQ(read.values_read, 0U) << bytes.substr(next_byte - 3, 6) << " from byte " << next_byte;
    EXPECT_EQ(read.next_byte, next_byte);
  }
}

// A token for the byte-at-a-time scan at every byte around the end of the
// block loop's first pass, where the loop stops and must hand on exactly
// what it has taken.
TEST_P(block_loop, hands_on_a_token_for_the_scan_after_a_pass) {
  const std::string token = "123456 ";
  // The tokens that fill the first pass, give or take a few.
  const int around = static_cast<int>(pass_bytes / token.size());
  for (int tokens_before = around - 10; tokens_before <= around + 15; ++tokens_before) {
    for (int blanks = 1; blanks <= 7; ++blanks) {
      std::string input = "1000\n";
      for (int i = 0; i < tokens_before; ++i) {
        input += token;
      }
      input.append(static_cast<std::size_t>(blanks), ' ');
      input += "-98)7 65 4\n";
      const temporary_file file(input);
      ASSERT_EQ(read_in_calls(file.fd(), 4 * pass_bytes, kernel(), {1, input.size()}), extract_with_istream(input))
          << tokens_before << " tokens and " << blanks << " blanks before";
    }
  }
}

// A pass of tiny tokens but one, which the tiny conversion cannot take,
// after a pass of tiny tokens that went as tokens of any length, after one
// of long tokens: the pass goes again from where it began, as tokens of any
// length, and no lane or value of the failed attempt carries into it.
TEST_P(block_loop, converts_again_a_pass_whose_tiny_tokens_fail) {
  // The bytes of a pass of `token`s, each followed by a blank, up to its
  // last block, which starts where the last one ended; then a block of
  // one-digit tokens, as many as a block holds, so that no lane of the
  // pass's last block is left over.
  const auto pass_of = [](const auto& token) {
    std::string bytes;
    for (int i = 0; bytes.size() + 12 < pass_bytes - block_bytes; ++i) {
      bytes += token(i);
      bytes += ' ';
    }
    bytes.resize(pass_bytes - block_bytes, ' ');
    for (std::size_t i = 0; i < most_tokens_a_block; ++i) {
      bytes += static_cast<char>('0' + i % 10);
      bytes += ' ';
    }
    return bytes;
  };
  const std::string long_tokens = pass_of([](int i) { return std::to_string(100000 + i * 7); });
  const std::string tiny_tokens = pass_of([](int i) { return std::to_string(i * 13 % 1000); });
  const std::string one_not_tiny = pass_of([](int i) { return std::to_string(i == 700 ? 4321 : i * 17 % 997); });
  std::string tokens;
  for (int round = 0; round < 12; ++round) {
    for (const std::string* pass : {&long_tokens, &tiny_tokens, &one_not_tiny}) {
      tokens += *pass;
    }
  }
  const kernel_buffer buffer = kernel_buffer_of(tokens);
  const read_outcome expected = extract_with_istream(tokens);
  std::vector<std::int32_t> values(expected.values.size());
  ASSERT_EQ(read_kernel_buffer(kernel(), buffer, values).values_read, values.size());
  EXPECT_EQ(values, expected.values);
}

// The densest blocks, as hostile input makes them: runs of signs, where
// every byte ends a token, glued to the value before or apart, and tokens
// of one digit, where every other byte does; two passes of each, at every
// place in a block and at every block of a pass, read up to counts far
// above, at and just below the ends that a pass finds. The reader gives
// what extraction gives, and writes no value past the count.
TEST_P(block_loop, reads_the_densest_blocks_as_extraction_does) {
  static constexpr const char* runs[] = {"+", "-", "+-", "1+", "1-", "1 ", "+1", "1+ ", "-\n"};
  static constexpr std::size_t counts[] = {10 * most_tokens_a_pass, most_tokens_a_pass, most_tokens_a_pass - 1, 40};
  for (const std::string_view run : runs) {
    std::string body;
    while (body.size() < 2 * pass_bytes) {
      body += run;
    }
    for (const std::string before : {"7", "7 "}) {
      for (std::size_t shift = 0; shift < pass_bytes; shift += shift < block_bytes ? 1 : block_bytes) {
        std::string input(kernel_lead_in + shift, ' ');
        input += before;
        input += body;
        input += '\n';
        SCOPED_TRACE(testing::Message() << '"' << run << "\" after \"" << before << "\", shift " << shift);
        const read_outcome expected = extract_with_istream(input);
        const temporary_file file(input);
        for (const std::size_t count : counts) {
          file.rewind();
          ASSERT_EQ(read_in_calls(file.fd(), 4 * pass_bytes, kernel(), {count}), expected) << "count " << count;
        }
        // The kernel alone, with room for one value past the count.
        for (const std::size_t count : counts) {
          std::vector<std::int32_t> values(count + 1, -1);
          const read_progress read = kernel().read_whole_tokens(input, {values.data(), count}, {kernel_lead_in, 0});
          ASSERT_LE(read.values_read, expected.values.size()) << "count " << count;
          ASSERT_TRUE(std::equal(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(read.values_read),
                                 expected.values.begin()))
              << "count " << count;
          ASSERT_EQ(values[count], -1) << "written past the count " << count;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(kernels, block_loop, testing::Combine(every_compiled_kernel()), kernel_test_name());

}  // namespace
}  // namespace two_largest_reader
