#include "reader/int_reader.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "int32_limits.hpp"
#include "kernel_test.hpp"
#include "platform/io.hpp"
#include "temporary_file.hpp"

namespace two_largest_reader {
namespace {

struct reader_case {
  const char* name;
  std::string input;
  std::vector<std::int32_t> values;  // what the first reads give
  read_status then;                  // what the read after them gives
  std::string found = {};            // what that read quotes, if it fails on a token
  bool found_cut = false;
  bool glued = false;  // that token began right after a digit of the value before it
};

// Each case runs placed where the block loop takes it, with every kernel:
// after a token that the byte-at-a-time scan reads from the kernel's lead-in
// on, before the kernel's tail, its values read in one call. And as it
// stands, with the kernel the program takes, through several buffer
// capacities, the tiny ones making every token straddle refills: there the
// kernel rarely runs, and every kernel would repeat the same test.
using read_int32_test = kernel_test<reader_case, std::size_t>;

// A capacity that stands for the case placed for the kernel.
constexpr std::size_t placed = 0;

TEST_P(read_int32_test, reads_like_formatted_extraction) {
  const reader_case& c = std::get<1>(GetParam());
  const std::size_t capacity = std::get<2>(GetParam());
  const std::string before = std::string(kernel_lead_in, ' ') + "0 ";
  const std::string input = capacity == placed ? before + c.input + std::string(kernel_tail, ' ') : c.input;
  const temporary_file file(input);
  std::vector<char> buffer(capacity == placed ? input.size() + 1 : capacity);
  int_reader reader = make_int_reader(file.fd(), buffer.data(), buffer.size(), kernel());
  std::vector<std::int32_t> values(c.values.size());
  if (capacity == placed) {
    ASSERT_EQ(read_int32(reader).value, 0);
    const read_many_result got = read_int32s(reader, values.data(), values.size());
    ASSERT_EQ(got.failure.status, read_status::ok);
  } else {
    for (std::int32_t& value : values) {
      const read_result got = read_int32(reader);
      ASSERT_EQ(got.failure.status, read_status::ok);
      value = got.value;
    }
  }
  EXPECT_EQ(values, c.values);
  const read_result last = read_int32(reader);
  EXPECT_EQ(last.failure.status, c.then);
  EXPECT_EQ(last.failure.found(), c.found);
  EXPECT_EQ(last.failure.found_cut, c.found_cut);
  EXPECT_EQ(last.failure.glued, c.glued);
}

const reader_case reader_cases[] = {
    {"nothing", "", {}, read_status::end_of_input},
    {"blanks_alone", " \t\n\v\f\r", {}, read_status::end_of_input},
    {"every_blank_between", "1 2\t3\n4\v5\f6\r7\r\n", {1, 2, 3, 4, 5, 6, 7}, read_status::end_of_input},
    {"no_line_end", "42", {42}, read_status::end_of_input},
    {"signs", "+5 -5 -0 +0", {5, -5, 0, 0}, read_status::end_of_input},
    {"leading_zeros", "012 -0009 " + std::string(1000, '0') + "7", {12, -9, 7}, read_status::end_of_input},
    {"range_ends", "2147483647 -2147483648 +02147483647", {max32, min32, max32}, read_status::end_of_input},
    {"past_the_top", "2147483648", {}, read_status::out_of_range, "2147483648"},
    {"past_the_bottom", "-2147483649", {}, read_status::out_of_range, "-2147483649"},
    {"padded_past_the_top", "+0004294967296", {}, read_status::out_of_range, "+0004294967296"},
    {"forty_nines", std::string(40, '9'), {}, read_status::out_of_range, std::string(32, '9'), true},
    // The first byte that cannot continue a token is left for the next read.
    {"hex", "0x10", {0}, read_status::not_a_number, "x10", false, true},
    {"letters_after_digits", "12abc 5", {12}, read_status::not_a_number, "abc", false, true},
    {"comma", "5,6", {5}, read_status::not_a_number, ",6", false, true},
    {"sign_at_the_end", "7-", {7}, read_status::not_a_number, "-", false, true},
    {"two_signs", "+-5", {}, read_status::not_a_number, "+-5"},
    {"sign_before_a_blank", "- 5", {}, read_status::not_a_number, "-"},
    {"sign_alone_last", "3 +", {3}, read_status::not_a_number, "+"},
    {"letters_after_a_blank", "12 abc", {12}, read_status::not_a_number, "abc"},
    {"decimal_point", "1.5", {1}, read_status::not_a_number, ".5", false, true},
    // A sign glued to the digits before it ends their token and starts its own.
    {"glued_signs", "12-34 5+6 -7-8+09", {12, -34, 5, 6, -7, -8, 9}, read_status::end_of_input},
    {"glued_sign_before_a_blank", "12- 5", {12}, read_status::not_a_number, "-", false, true},
    {"glued_two_signs", "12+-5", {12}, read_status::not_a_number, "+-5", false, true},
    {"glued_out_of_range", "1-2147483649 2", {1}, read_status::out_of_range, "-2147483649", false, true},
    {"control_and_high_bytes", "\x01\x7f\xff", {}, read_status::not_a_number, "\x01\x7f\xff"},
    {"forty_letters", std::string(40, 'z'), {}, read_status::not_a_number, std::string(32, 'z'), true},
};

// Names a case placed for a kernel by the case and the kernel
// ("two_signs_avx2"), and a case as it stands by the case and the buffer's
// capacity ("two_signs_in_7_byte_reads").
struct reader_test_name {
  std::string operator()(const testing::TestParamInfo<read_int32_test::ParamType>& info) const {
    const std::string name = std::get<1>(info.param).name;
    const std::size_t capacity = std::get<2>(info.param);
    return capacity == placed ? name + "_" + std::get<0>(info.param)->name
                              : name + "_in_" + std::to_string(capacity) + "_byte_reads";
  }
};

INSTANTIATE_TEST_SUITE_P(placed, read_int32_test,
                         testing::Combine(every_compiled_kernel(), testing::ValuesIn(reader_cases),
                                          testing::Values(placed)),
                         reader_test_name());

INSTANTIATE_TEST_SUITE_P(as_they_stand, read_int32_test,
                         testing::Combine(testing::Values(&best_kernel()), testing::ValuesIn(reader_cases),
                                          testing::Values(std::size_t{1}, std::size_t{2}, std::size_t{3},
                                                          std::size_t{7}, std::size_t{4096})),
                         reader_test_name());

// Moved to another buffer after a value, as the dialogue moves its reader
// after the length, the reader goes on with the bytes it had buffered, a
// token cut by the first buffer's end among them: from buffers of a few
// bytes, and from the dialogue's own, which hands on thousands.
TEST(read_through, reads_on_from_where_the_first_buffer_stopped) {
  std::string input = "3 -12";
  std::vector<std::int32_t> expected = {3, -12};
  for (int i = 0; i < 2000; ++i) {
    input += i % 2 == 0 ? "\n+" : " ";
    input += std::to_string(i * 7919 % 100003);
    expected.push_back(i * 7919 % 100003);
  }
  input += '\n';
  for (const std::size_t capacity :
       {std::size_t{1}, std::size_t{4}, std::size_t{7}, std::size_t{64}, length_read_bytes}) {
    SCOPED_TRACE(capacity);
    const temporary_file file(input);
    std::vector<char> first(capacity);
    std::vector<char> then(4096);
    int_reader reader = make_int_reader(file.fd(), first.data(), first.size());
    std::vector<std::int32_t> values(expected.size());
    ASSERT_EQ(read_int32(reader).value, expected[0]);
    read_through(reader, then.data(), then.size());
    ASSERT_EQ(read_int32s(reader, values.data() + 1, values.size() - 1).failure.status, read_status::ok);
    values[0] = expected[0];
    EXPECT_EQ(values, expected);
    EXPECT_EQ(read_int32(reader).failure.status, read_status::end_of_input);
  }
}

TEST(read_int32, reads_a_token_of_a_million_leading_zeros) {
  const temporary_file file(std::string(1'000'000, '0') + "123\n");
  char buffer[4096];
  int_reader reader = make_int_reader(file.fd(), buffer, sizeof buffer);
  const read_result got = read_int32(reader);
  ASSERT_EQ(got.failure.status, read_status::ok);
  EXPECT_EQ(got.value, 123);
}

}  // namespace
}  // namespace two_largest_reader
