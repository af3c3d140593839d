#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "dialogue_texts.hpp"
#include "program_under_test.hpp"

namespace {

TEST(program, writes_the_example_dialogue_exactly_and_ignores_arguments) {
  const child_result run = run_two_largest(example_input, {.arguments = {"--help", "x"}});
  EXPECT_EQ(run.out, example_dialogue);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
}

TEST(program, bad_input_ends_with_status_1) {
  const child_result run = run_two_largest("3 1 x\n");
  EXPECT_EQ(run.out, prompts);
  EXPECT_EQ(run.err, "two_largest: item 1 (counted from 0): expected a decimal integer, found \"x\"\n");
  EXPECT_EQ(run.exit_status, 1);
}

TEST(program, waits_for_input_on_a_non_blocking_pipe) {
  const child_result run =
      run_two_largest(example_input, {.nonblocking_input = true, .input_delay = std::chrono::milliseconds(200)});
  EXPECT_EQ(run.out, example_dialogue);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
}

// The most bytes the system lets a process give a pipe.
int most_pipe_bytes() {
  std::ifstream setting("/proc/sys/fs/pipe-max-size");
  int most = 0;
  setting >> most;
  return most;
}

// Through a pipe, the program raises its capacity to the most the system
// allows, and gives the report it gives from a file, however the writer
// sends the items: at once, in pieces with pauses, or without closing the
// pipe after them; where the system refuses the raise, the same, with
// nothing said.
TEST(program, reads_a_pipe_as_a_file_however_it_is_written) {
  struct way_in {
    const char* name;
    child_options options;
    bool refused;
  };
  using std::chrono::milliseconds;
  const way_in ways[] = {
      {"from a file", {.input_from_file = true}, false},
      {"through a pipe", {}, false},
      {"in pieces", {.input_piece_bytes = 20000, .input_piece_delay = milliseconds(3)}, false},
      {"without closing", {.input_kept_open = true}, false},
      {"refused", {.input_kept_open = true, .pipe_widening_refused = true}, true},
  };
  std::vector<std::int32_t> items;
  std::string input;
  for (std::int32_t i = 0; i < 100000; ++i) {
    items.push_back(i * 7919 % 1000003 - 500000);
    input += std::to_string(items.back()) + (i % 9 == 0 ? "\n" : " ");
  }
  input = std::to_string(items.size()) + "\n" + input;
  const int most = most_pipe_bytes();
  for (const way_in& way : ways) {
    SCOPED_TRACE(way.name);
    if (way.options.pipe_widening_refused && !can_refuse_pipe_widening()) {
      continue;
    }
    const child_result run = run_two_largest(input, way.options);
    EXPECT_EQ(run.out, prompts + "\n" + report_of(items));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
    if (way.options.input_kept_open) {
      // A new pipe's capacity is the system's default, 64 KiB.
      EXPECT_EQ(run.input_pipe_bytes, way.refused ? 65536 : std::max(most, 65536));
    }
  }
}

// A mistyped huge length must not cost its memory before items arrive.
TEST(program, fails_at_once_on_a_huge_length_without_items) {
  if (program_under_emulator()) {
    GTEST_SKIP() << "the peak RSS would be the emulator's";
  }
  if (sizeof(void*) < 8) {
    GTEST_SKIP() << "a 32-bit build refuses this length before allocating";
  }
  // AddressSanitizer would write the shadow of the whole array at once.
  const child_options options{.environment = {"ASAN_OPTIONS=poison_heap=0"}};
  const child_result run = run_two_largest("2147483647\n", options);
  EXPECT_EQ(run.err,
            "two_largest: item 0 (counted from 0): expected a decimal integer, found end of input after 0 of "
            "2147483647 items\n");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_LT(run.peak_rss_kib, 64 * 1024);
}

// Lengths whose items no 32-bit address space can hold: there they get the
// allocation error; elsewhere the array is taken and the missing items are
// the error.
TEST(program, fails_cleanly_on_lengths_beyond_a_32_bit_address_space) {
  const child_options options{.environment = {"ASAN_OPTIONS=poison_heap=0"}};
  for (const std::int32_t length : {536870912, 1073741823, 1073741824, 2147483647}) {
    SCOPED_TRACE(length);
    const child_result run = run_two_largest(std::to_string(length) + "\n", options);
    const std::string expected_err =
        sizeof(void*) < 8
            ? "two_largest: length: cannot allocate memory for " + std::to_string(length) + " items\n"
            : "two_largest: item 0 (counted from 0): expected a decimal integer, found end of input after 0 of " +
                  std::to_string(length) + " items\n";
    EXPECT_EQ(run.err, expected_err);
    EXPECT_EQ(run.exit_status, 1);
  }
}

TEST(program, fails_when_the_items_cannot_be_allocated) {
  if (program_under_emulator()) {
    GTEST_SKIP() << "an address-space limit would bind the emulator, not the program";
  }
  // Too little address space for 400 MB of items. AddressSanitizer needs
  // terabytes of address space to start; it gets an allocation limit of its
  // own instead, and its warning about the failed allocation goes to a file.
  const std::string sanitizer_log = testing::TempDir() + "asan-allocation";
  const child_options options =
      under_address_sanitizer
          ? child_options{.environment = {"ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=256:"
                                          "log_path=" +
                                          sanitizer_log}}
          : child_options{.address_space_limit = std::size_t{256} << 20};
  const child_result run = run_two_largest("100000000\n1 2\n", options);
  EXPECT_EQ(run.out, first_prompt);
  EXPECT_EQ(run.err, "two_largest: length: cannot allocate memory for 100000000 items\n");
  EXPECT_EQ(run.exit_status, 1);
}

// A pipe that cannot take the report yet is waited for, as input is: the
// reader comes late, or drains a byte at a time.
TEST(program, waits_for_a_full_non_blocking_output_pipe) {
  for (const auto& [delay, read_size] : {std::pair{std::chrono::milliseconds(300), std::size_t{65536}},
                                         std::pair{std::chrono::milliseconds(0), std::size_t{1}}}) {
    SCOPED_TRACE(testing::Message() << "drained after " << delay.count() << " ms, " << read_size << " bytes a read");
    const child_result run = run_two_largest(
        "4\n3 9 4 9\n", {.full_nonblocking_output = true, .output_delay = delay, .output_read_size = read_size});
    EXPECT_EQ(run.out, example_dialogue);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
  }
}

struct write_failure_case {
  child_options options;
  const char* error;
};

// One run, one error line: the first failure.
TEST(program, fails_once_when_standard_output_cannot_be_written) {
  const write_failure_case cases[] = {
      {{.stdout_path = "/dev/full"}, "two_largest: write error: No space left on device\n"},
      {{.stdout_closed = true}, "two_largest: write error: Bad file descriptor\n"},
  };
  for (const write_failure_case& c : cases) {
    for (const char* input : {"4 3 9 4 9\n", "1\n", "3 1 x\n"}) {
      SCOPED_TRACE(testing::Message() << c.error << input);
      const child_result run = run_two_largest(input, c.options);
      EXPECT_EQ(run.err, c.error);
      EXPECT_EQ(run.exit_status, 1);
    }
  }
}

// As for any command in a pipeline whose reader has gone.
TEST(program, a_closed_output_pipe_ends_it_by_sigpipe) {
  const child_result run = run_two_largest("4 3 9 4 9\n", {.stdout_reader_gone = true});
  EXPECT_EQ(run.end_signal, SIGPIPE);
  EXPECT_EQ(run.err, "");
}

}  // namespace
