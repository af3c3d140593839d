// Each kernel's stages alone, as the block loop runs them: how it classifies
// a block, at every byte and every place; and how each kind of conversion
// it has takes a pass, a token of every digit count and sign at every place
// in a batch, and around a pass whose checks fail.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel_test.hpp"
#include "reader/token_rules.hpp"

namespace two_largest_reader {
namespace {

using kernel_stages_test = kernel_test<>;

constexpr std::uint64_t bit_at(int place) { return std::uint64_t{1} << place; }

// The most tokens a kernel's tiny batch holds (AVX-512's vector of tiny
// lanes), and so the most that its tiny kind may leave over; a place in
// every batch is one of the first of these.
constexpr std::size_t most_tiny_batch = 16;

TEST_P(kernel_stages_test, classifies_every_byte_at_every_place) {
  for (const char background : {'7', ' '}) {
    for (int byte = 0; byte < 256; ++byte) {
      const auto c = static_cast<char>(byte);
      for (int place = 0; place < block_bytes; ++place) {
        std::string block(block_bytes, background);
        block[static_cast<std::size_t>(place)] = c;
        const block_classes classes = kernel().stages->classify_block(block.data());
        const std::uint64_t background_spaces = background == ' ' ? ~bit_at(place) : 0;
        ASSERT_EQ(classes.spaces, background_spaces | (is_space(c) ? bit_at(place) : 0))
            << "byte " << byte << " at " << place << " among '" << background << "'";
        ASSERT_EQ(classes.signs, c == '+' || c == '-' ? bit_at(place) : 0) << "byte " << byte << " at " << place;
        ASSERT_EQ(classes.others != 0, !is_space(c) && !is_digit(c) && c != '+' && c != '-')
            << "byte " << byte << " at " << place;
      }
    }
  }
}

// A pass over `tokens`, one blank apart, in a buffer as the block loop finds
// it.
struct pass_over {
  kernel_buffer buffer;
  pass_plan plan;
};

pass_over pass_of(const std::vector<std::string>& tokens) {
  std::string text;
  for (const std::string& token : tokens) {
    text += token + ' ';
  }
  pass_over pass{kernel_buffer_of(text), {}};
  const char* const block = pass.buffer.bytes.data() + pass.buffer.tokens_offset;
  const std::size_t blocks = (text.size() + block_bytes - 1) / block_bytes;
  pass.plan = {block, block + blocks * block_bytes, hook_reach, 1, most_tokens_a_pass, false};
  return pass;
}

// What a kind gave for a pass: its outcome, and its values as far as it
// converted them.
struct converted_pass {
  stage_outcome outcome;
  std::vector<std::int32_t> values;
};

converted_pass convert(const reader_kernel& kernel, const pass_over& pass, conversion_kind kind) {
  std::vector<std::int32_t> values(most_tokens_a_pass + ends_a_write);
  const stage_outcome outcome = kernel.stages->convert_pass(pass.plan, kind, values.data());
  values.resize(std::min(outcome.converted, values.size()));
  return {outcome, values};
}

// A token's value where extraction takes it whole; and whether a kind's
// rule takes it: tiny, one to three digits; wide, one to fifteen.
struct token_case {
  std::string text;
  std::int64_t value;
  bool fits;
  int digits;
};

token_case case_of(const std::string& text) {
  const std::size_t first_digit = text[0] == '+' || text[0] == '-' ? 1 : 0;
  // Held just past 2^31 once it is out of range, so that it cannot overflow.
  constexpr std::int64_t past_range = (std::int64_t{1} << 31) + 1;
  std::int64_t magnitude = 0;
  for (std::size_t i = first_digit; i < text.size(); ++i) {
    magnitude = std::min(magnitude * 10 + (text[i] - '0'), past_range);
  }
  bool fits = text.size() > first_digit;
  const std::int64_t value = text[0] == '-' ? -magnitude : magnitude;
  fits = fits && value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
  return {text, value, fits, static_cast<int>(text.size() - first_digit)};
}

bool kind_takes(conversion_kind kind, const token_case& token) {
  switch (kind) {
    case conversion_kind::tiny:
      return token.fits && token.digits <= tiny_reach - 1;
    case conversion_kind::wide:
      return token.fits && token.digits <= hook_reach - 1;
    case conversion_kind::careful:
      return token.fits;
  }
  return false;
}

// Tokens of every digit count from 1 to 20, of varied digits and of zeros
// before a 7, with each sign, and the ends of the range and just past them.
std::vector<token_case> every_digit_count_and_sign() {
  std::vector<token_case> cases;
  const std::string digits = "98765432101234567890";
  for (std::size_t count = 1; count <= digits.size(); ++count) {
    for (const char* sign : {"", "+", "-"}) {
      cases.push_back(case_of(sign + digits.substr(digits.size() - count)));
      cases.push_back(case_of(sign + std::string(count - 1, '0') + "7"));
    }
  }
  const std::vector<std::string> range_ends = {"2147483647", "-2147483648", "2147483648", "-2147483649", "+0", "-0"};
  std::ranges::transform(range_ends, std::back_inserter(cases), case_of);
  return cases;
}

std::vector<conversion_kind> kinds_of(const reader_kernel& kernel) {
  if (kernel.stages->has_batches) {
    return {conversion_kind::tiny, conversion_kind::wide, conversion_kind::careful};
  }
  return {conversion_kind::careful};
}

// Checks what `kind` made of `pass`, whose tokens are `expected`, the one
// at `odd_one` taken by the kind's rule or not.
void expect_pass_taken(conversion_kind kind, const converted_pass& got, const std::vector<std::int32_t>& expected,
                       std::size_t odd_one, bool odd_one_taken) {
  ASSERT_EQ(got.outcome.found, expected.size());
  for (std::size_t i = 0; i < got.values.size(); ++i) {
    ASSERT_EQ(got.values[i], expected[i]) << "token " << i;
  }
  const std::size_t found = expected.size();
  switch (kind) {
    case conversion_kind::tiny:
      // Whole batches: fewer than one left over, or none from the batch of
      // the odd one on, where it is not tiny.
      if (odd_one_taken) {
        ASSERT_GT(got.outcome.converted + most_tiny_batch, found);
      } else {
        ASSERT_LE(got.outcome.converted, odd_one);
      }
      break;
    case conversion_kind::wide:
      ASSERT_EQ(got.outcome.converted, odd_one_taken ? found : 0);
      break;
    case conversion_kind::careful:
      ASSERT_EQ(got.outcome.converted, odd_one_taken ? found : odd_one);
      break;
  }
}

TEST_P(kernel_stages_test, converts_a_token_of_every_digit_count_and_sign_at_every_place) {
  constexpr std::size_t tokens = 40;
  for (const token_case& token : every_digit_count_and_sign()) {
    for (std::size_t place = 0; place < most_tiny_batch; ++place) {
      std::vector<std::string> texts(tokens, "-5");
      std::vector<std::int32_t> expected(tokens, -5);
      texts[place] = token.text;
      expected[place] = static_cast<std::int32_t>(token.value);
      const pass_over pass = pass_of(texts);
      for (const conversion_kind kind : kinds_of(kernel())) {
        SCOPED_TRACE("token " + token.text + " at " + std::to_string(place) + ", kind " +
                     std::to_string(static_cast<int>(kind)));
        expect_pass_taken(kind, convert(kernel(), pass, kind), expected, place, kind_takes(kind, token));
      }
    }
  }
}

// A pass of `count` tokens "1" to "9" in turn, the one at `odd_place`
// `odd_one`; and their values.
pass_over tiny_pass(std::size_t count, std::size_t odd_place, const std::string& odd_one) {
  std::vector<std::string> texts(count);
  for (std::size_t i = 0; i < count; ++i) {
    texts[i] = i == odd_place ? odd_one : std::to_string(1 + i % 9);
  }
  return pass_of(texts);
}

std::vector<std::int32_t> tiny_values(std::size_t count) {
  std::vector<std::int32_t> values(count);
  for (std::size_t i = 0; i < count; ++i) {
    values[i] = static_cast<std::int32_t>(1 + i % 9);
  }
  return values;
}

std::vector<std::int32_t> first_of(std::vector<std::int32_t> values, std::size_t count) {
  values.resize(count);
  return values;
}

// A kind whose check fails leaves nothing behind: the same kind takes the
// next pass whole, and so does the next kind the same pass.
TEST_P(kernel_stages_test, takes_a_pass_whole_after_one_whose_check_failed) {
  if (!kernel().stages->has_batches) {
    GTEST_SKIP() << "the " << kernel().name << " kernel converts a token at a time";
  }
  constexpr std::size_t count = 200;
  const pass_over clean = tiny_pass(count, count, "");
  for (const conversion_kind kind : {conversion_kind::tiny, conversion_kind::wide}) {
    for (const std::string odd_one : {"1234", "-2147483649", "1234567890123456"}) {
      if (kind_takes(kind, case_of(odd_one))) {
        continue;
      }
      const std::size_t odd_place = count / 2 + 3;
      const pass_over failing = tiny_pass(count, odd_place, odd_one);
      SCOPED_TRACE("kind " + std::to_string(static_cast<int>(kind)) + ", after " + odd_one);
      const converted_pass failed = convert(kernel(), failing, kind);
      ASSERT_LE(failed.outcome.converted, odd_place);
      if (kind == conversion_kind::tiny) {
        std::vector<std::int32_t> expected = tiny_values(count);
        expected[odd_place] = static_cast<std::int32_t>(case_of(odd_one).value);
        const converted_pass again = convert(kernel(), failing, conversion_kind::wide);
        expect_pass_taken(conversion_kind::wide, again, expected, odd_place,
                          kind_takes(conversion_kind::wide, case_of(odd_one)));
      }
      const converted_pass next = convert(kernel(), clean, kind);
      ASSERT_EQ(next.outcome.found, count);
      ASSERT_GT(next.outcome.converted + (kind == conversion_kind::wide ? 1 : most_tiny_batch), count);
      ASSERT_EQ(next.values, first_of(tiny_values(count), next.values.size()));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(kernels, kernel_stages_test, testing::Combine(every_compiled_kernel()), kernel_test_name());

}  // namespace
}  // namespace two_largest_reader
