#include "reader/int_reader.hpp"

#include <chrono>
#include <cstddef>
#include <future>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace two_largest_reader {
namespace {

using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;

struct pipe_ends {
  int read_end;
  int write_end;
};

pipe_ends open_pipe(bool nonblocking) {
  int fds[2] = {-1, -1};
  EXPECT_EQ(pipe(fds), 0);
  if (nonblocking) {
    EXPECT_EQ(fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  }
  return {fds[0], fds[1]};
}

// A terminal delivers a line at a time; a token already ended in the buffer
// must be returned without asking for more. The reads run beside the test:
// a needless read would wait for input that only comes after the deadline.
TEST(read_int32, never_reads_past_a_buffered_token) {
  for (const std::size_t capacity : {std::size_t{1}, std::size_t{64}}) {
    SCOPED_TRACE(capacity);
    const pipe_ends ends = open_pipe(false);
    ASSERT_EQ(write(ends.write_end, "4\n3 9", 5), 5);
    std::vector<char> buffer(capacity);
    int_reader reader = make_int_reader(ends.read_end, buffer.data(), buffer.size());
    auto first_two = std::async(std::launch::async, [&reader] {
      const read_result length = read_int32(reader);
      const read_result item = read_int32(reader);
      return length.failure.status == read_status::ok && length.value == 4 && item.failure.status == read_status::ok &&
             item.value == 3;
    });
    const bool in_time = first_two.wait_for(10s) == std::future_status::ready;
    // "9" may go on: only here does the reader have to wait for input.
    ASSERT_EQ(write(ends.write_end, "\n", 1), 1);
    EXPECT_TRUE(in_time) << "the reader waited for input beyond a whole token";
    EXPECT_TRUE(first_two.get());
    const read_result last = read_int32(reader);
    EXPECT_EQ(last.failure.status, read_status::ok);
    EXPECT_EQ(last.value, 9);
    close(ends.read_end);
    close(ends.write_end);
  }
}

// Input handed over without blocking is waited for, not taken as an error.
TEST(read_int32, waits_for_input_that_does_not_block) {
  const pipe_ends ends = open_pipe(true);
  char buffer[64];
  int_reader reader = make_int_reader(ends.read_end, buffer, sizeof buffer);
  std::thread writer([&ends] {
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(write(ends.write_end, "7 ", 2), 2);
    close(ends.write_end);
  });
  const read_result got = read_int32(reader);
  writer.join();
  EXPECT_EQ(got.failure.status, read_status::ok);
  EXPECT_EQ(got.value, 7);
  EXPECT_EQ(read_int32(reader).failure.status, read_status::end_of_input);
  close(ends.read_end);
}

}  // namespace
}  // namespace two_largest_reader
