#include "int_reader.hpp"

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "input_file.hpp"

namespace {

constexpr std::int32_t min32 = INT32_MIN;
constexpr std::int32_t max32 = INT32_MAX;

struct reader_case {
  std::string input;
  std::vector<std::int32_t> values;  // what the first reads give
  read_status then;                  // what the read after them gives
  std::string found = {};            // what that read quotes, if it fails on a token
  bool found_truncated = false;
};

// Each case runs through several buffer capacities, the tiny ones making
// every token straddle refills.
class read_int32_test : public testing::TestWithParam<std::tuple<reader_case, std::size_t>> {};

TEST_P(read_int32_test, reads_like_formatted_extraction) {
  const auto& [c, capacity] = GetParam();
  const input_file file(c.input);
  std::vector<char> buffer(capacity);
  int_reader reader = make_int_reader(file.fd(), buffer.data(), buffer.size());
  for (const std::int32_t expected : c.values) {
    const read_result got = read_int32(reader);
    ASSERT_EQ(got.status, read_status::ok);
    EXPECT_EQ(got.value, expected);
  }
  EXPECT_EQ(read_int32(reader).status, c.then);
  EXPECT_EQ(reader.found, c.found);
  EXPECT_EQ(reader.found_truncated, c.found_truncated);
}

const reader_case reader_cases[] = {
    {"", {}, read_status::end_of_input},
    {" \t\n\v\f\r", {}, read_status::end_of_input},
    {"1 2\t3\n4\v5\f6\r7\r\n", {1, 2, 3, 4, 5, 6, 7}, read_status::end_of_input},
    {"42", {42}, read_status::end_of_input},
    {"+5 -5 -0 +0", {5, -5, 0, 0}, read_status::end_of_input},
    {"012 -0009 " + std::string(1000, '0') + "7", {12, -9, 7}, read_status::end_of_input},
    {"2147483647 -2147483648 +02147483647", {max32, min32, max32}, read_status::end_of_input},
    {"2147483648", {}, read_status::out_of_range, "2147483648"},
    {"-2147483649", {}, read_status::out_of_range, "-2147483649"},
    {"+0004294967296", {}, read_status::out_of_range, "+0004294967296"},
    {std::string(40, '9'), {}, read_status::out_of_range, std::string(32, '9'), true},
    // The first byte that cannot continue a token is left for the next read.
    {"0x10", {0}, read_status::not_a_number, "x10"},
    {"12abc 5", {12}, read_status::not_a_number, "abc"},
    {"5,6", {5}, read_status::not_a_number, ",6"},
    {"7-", {7}, read_status::not_a_number, "-"},
    {"+-5", {}, read_status::not_a_number, "+-5"},
    {"- 5", {}, read_status::not_a_number, "-"},
    {"3 +", {3}, read_status::not_a_number, "+"},
    {"1.5", {1}, read_status::not_a_number, ".5"},
    {"\x01\x7f\xff", {}, read_status::not_a_number, "\x01\x7f\xff"},
    {std::string(40, 'z'), {}, read_status::not_a_number, std::string(32, 'z'), true},
};

INSTANTIATE_TEST_SUITE_P(cases, read_int32_test,
                         testing::Combine(testing::ValuesIn(reader_cases),
                                          testing::Values(std::size_t{1}, std::size_t{2}, std::size_t{3},
                                                          std::size_t{7}, std::size_t{4096})));

TEST(read_int32, reads_a_token_of_a_million_leading_zeros) {
  const input_file file(std::string(1'000'000, '0') + "123\n");
  char buffer[4096];
  int_reader reader = make_int_reader(file.fd(), buffer, sizeof buffer);
  const read_result got = read_int32(reader);
  ASSERT_EQ(got.status, read_status::ok);
  EXPECT_EQ(got.value, 123);
}

// A terminal delivers a line at a time; a token already ended in the buffer
// must be returned without asking for more. The pipe stays open and does not
// block, so a needless read shows up as a read error instead of a hang.
TEST(read_int32, never_reads_past_a_buffered_token) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  for (const std::size_t capacity : {std::size_t{1}, std::size_t{64}}) {
    SCOPED_TRACE(capacity);
    ASSERT_EQ(write(fds[1], "4\n3 9", 5), 5);
    std::vector<char> buffer(capacity);
    int_reader reader = make_int_reader(fds[0], buffer.data(), buffer.size());
    const read_result length = read_int32(reader);
    EXPECT_EQ(length.status, read_status::ok);
    EXPECT_EQ(length.value, 4);
    const read_result item = read_int32(reader);
    EXPECT_EQ(item.status, read_status::ok);
    EXPECT_EQ(item.value, 3);
    // "9" may go on: only here does the reader have to wait for input.
    EXPECT_EQ(read_int32(reader).status, read_status::read_error);
    EXPECT_EQ(reader.read_errno, EAGAIN);
  }
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
