#include "int_reader.hpp"

#include <cerrno>
#include <cstddef>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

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
