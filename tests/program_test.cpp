#include <string>

#include <gtest/gtest.h>

#include "child_process.hpp"

namespace {

const std::string prompts = "enter lenght of your array\nenter items of your array\n";
const std::string example_report = "first max= 9 and the index is 1\nand second max= 9 and the index is 3\n";

TEST(program, writes_the_example_dialogue_exactly) {
  const child_result run = run_two_largest("4\n3 9 4 9\n", {.arguments = {"--help", "x"}});
  EXPECT_EQ(run.out, prompts + "\n" + example_report);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
}

struct layout_case {
  const char* input;
  std::string report;
};

class program_layout_test : public testing::TestWithParam<layout_case> {};

TEST_P(program_layout_test, reports_the_same_whatever_the_layout) {
  const child_result run = run_two_largest(GetParam().input);
  EXPECT_EQ(run.out, prompts + "\n" + GetParam().report);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    layouts, program_layout_test,
    testing::Values(
        layout_case{"4 3 9 4 9\n", example_report}, layout_case{"4\n3\n9\n4\n9\n", example_report},
        layout_case{"\t4\r\n\n3\t9\v4\f9", example_report}, layout_case{"+4 003 +9 04 0009\n", example_report},
        // What follows the last item is never read.
        layout_case{"4 3 9 4 9 100 not-a-number", example_report}, layout_case{"4 3 9 4 9junk", example_report},
        layout_case{"2 6 6", "first max= 6 and the index is 0\nand second max= 6 and the index is 1\n"},
        layout_case{"3 -4 -9 -1\n", "first max= -1 and the index is 2\nand second max= -4 and the index is 0\n"},
        layout_case{"2 -2147483648 -2147483648\n",
                    "first max= -2147483648 and the index is 0\n"
                    "and second max= -2147483648 and the index is 1\n"}));

struct bad_input_case {
  std::string input;
  std::string out;  // what was written before the fault was found
  std::string err;
};

class program_bad_input_test : public testing::TestWithParam<bad_input_case> {};

TEST_P(program_bad_input_test, says_what_is_wrong_and_fails_without_a_report) {
  const child_result run = run_two_largest(GetParam().input);
  EXPECT_EQ(run.out, GetParam().out);
  EXPECT_EQ(run.err, GetParam().err);
  EXPECT_EQ(run.exit_status, 1);
}

const std::string first_prompt = "enter lenght of your array\n";

INSTANTIATE_TEST_SUITE_P(
    bad_inputs, program_bad_input_test,
    testing::Values(
        bad_input_case{"", first_prompt, "two_largest: length: expected a decimal integer, found end of input\n"},
        bad_input_case{" \n\t", first_prompt, "two_largest: length: expected a decimal integer, found end of input\n"},
        bad_input_case{"four 3 9", first_prompt, "two_largest: length: expected a decimal integer, found \"four\"\n"},
        bad_input_case{"2147483648 1 2", first_prompt,
                       "two_largest: length: expected an integer from -2147483648 to 2147483647, "
                       "found \"2147483648\"\n"},
        bad_input_case{"1 5", first_prompt, "two_largest: length: expected at least 2, found 1\n"},
        bad_input_case{"-3 5", first_prompt, "two_largest: length: expected at least 2, found -3\n"},
        bad_input_case{"0x10 1 2", first_prompt, "two_largest: length: expected at least 2, found 0\n"},
        bad_input_case{"3 1 2\n", prompts, "two_largest: item 2: expected a decimal integer, found end of input\n"},
        bad_input_case{"3 1 x 2", prompts, "two_largest: item 1: expected a decimal integer, found \"x\"\n"},
        bad_input_case{"3 1 2,5", prompts, "two_largest: item 2: expected a decimal integer, found \",5\"\n"},
        bad_input_case{"2 1 -2147483649", prompts,
                       "two_largest: item 1: expected an integer from -2147483648 to 2147483647, "
                       "found \"-2147483649\"\n"},
        // What is quoted is shortened, and never reaches the terminal raw.
        bad_input_case{"2 1 \x1b[2J\"\\\xff", prompts,
                       "two_largest: item 1: expected a decimal integer, found \"\\x1b[2J\\\"\\\\\\xff\"\n"},
        bad_input_case{"2 1 " + std::string(100, '7'), prompts,
                       "two_largest: item 1: expected an integer from -2147483648 to 2147483647, found \"" +
                           std::string(32, '7') + "...\"\n"}));

// A mistyped huge length must not cost its memory before items arrive.
TEST(program, fails_at_once_on_a_huge_length_without_items) {
  // AddressSanitizer would write the shadow of the whole array at once.
  const child_options options{.environment = {"ASAN_OPTIONS=poison_heap=0"}};
  const child_result run = run_two_largest("2147483647\n", options);
  EXPECT_EQ(run.out, prompts);
  EXPECT_EQ(run.err, "two_largest: item 0: expected a decimal integer, found end of input\n");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_LT(run.peak_rss_kib, 64 * 1024);
}

TEST(program, fails_when_the_items_cannot_be_allocated) {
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

TEST(program, fails_when_standard_output_cannot_be_written) {
  const child_result run = run_two_largest("4 3 9 4 9\n", {.stdout_path = "/dev/full"});
  EXPECT_EQ(run.err, "two_largest: write error: No space left on device\n");
  EXPECT_EQ(run.exit_status, 1);
}

}  // namespace
