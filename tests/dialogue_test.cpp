/*
 * Runs the whole dialogue in this process over short input texts and compares the exact bytes on
 * both output streams and the returned status. converse_over puts a text in a temporary file,
 * reads it through a fresh reader and hands back what was written. One parameterised suite feeds
 * it inputs that must give a report, the other inputs that must be refused. Each case makes its
 * own files and reader, so none depends on the order of the tests.
 */
#include "dialogue.hpp"

#include <string>

#include <gtest/gtest.h>

#include "dialogue_texts.hpp"
#include "platform/io.hpp"
#include "reader/int_reader.hpp"
#include "temporary_file.hpp"

namespace two_largest_reader {
namespace {

struct dialogue_result {
  std::string out;
  std::string err;
  // What run_dialogue returned: 0 is expected after a report, 1 after bad input.
  int status;
};

// The whole exchange over `input`, in this process, as main runs it.
dialogue_result converse_over(const std::string& input) {
  // The reader is made from this file's descriptor and the array below, so both are declared
  // before it and last until the dialogue is over.
  const temporary_file file(input);
  char buffer[256];
  int_reader reader = make_int_reader(file.fd(), buffer, sizeof buffer);
  // Two files, so that text sent to the wrong stream fails a test rather than blending in.
  const temporary_file out;
  const temporary_file err;
  const int status = run_dialogue(reader, input_read_bytes, out.fd(), err.fd());
  return {out.contents(), err.contents(), status};
}

struct layout_case {
  // Borrowed: whatever it points into, such as example_input, must outlive the suite. It becomes a
  // std::string by its terminator, so a NUL inside a text would cut it short.
  const char* input;
  // Only what follows the prompts and the newline, which the test puts in front itself.
  std::string report;
};

class dialogue_layout_test : public testing::TestWithParam<layout_case> {};

TEST_P(dialogue_layout_test, reports_the_same_whatever_the_layout) {
  const dialogue_result run = converse_over(GetParam().input);
  // EXPECT rather than ASSERT: after a mismatch here the error text and status are still compared
  // and shown.
  EXPECT_EQ(run.out, prompts + "\n" + GetParam().report);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

// In "4 3 9 4 9" the length is 4 and the items are 3 9 4 9: the first 9 wins at index 1, and the 9
// at index 3 beats the 4 for second place. In "2 6 6" the tie leaves index 0 first. The pair of
// -2147483648 would expose a search that started from a lowest-value sentinel and a strict
// comparison, as its indexes would never be set.
INSTANTIATE_TEST_SUITE_P(
    layouts, dialogue_layout_test,
    testing::Values(layout_case{example_input.c_str(), example_report}, layout_case{"4 3 9 4 9\n", example_report},
                    layout_case{"4\n3\n9\n4\n9\n", example_report}, layout_case{"\t4\r\n\n3\t9\v4\f9", example_report},
                    layout_case{"+4 003 +9 04 0009\n", example_report},
                    // What follows the last item is never read.
                    layout_case{"4 3 9 4 9 100 not-a-number", example_report},
                    layout_case{"4 3 9 4 9junk", example_report},
                    layout_case{"2 6 6", "first max= 6 and the index is 0\nand second max= 6 and the index is 1\n"},
                    layout_case{"3 -4 -9 -1\n",
                                "first max= -1 and the index is 2\nand second max= -4 and the index is 0\n"},
                    layout_case{"2 -2147483648 -2147483648\n",
                                "first max= -2147483648 and the index is 0\n"
                                "and second max= -2147483648 and the index is 1\n"}));

struct bad_input_case {
  std::string input;
  // first_prompt when the length is refused, prompts when an item is: the second prompt appears
  // only once the length is accepted.
  std::string out;  // what was written before the fault was found
  std::string err;
};

class dialogue_bad_input_test : public testing::TestWithParam<bad_input_case> {};

TEST_P(dialogue_bad_input_test, says_what_is_wrong_and_fails_without_a_report) {
  const dialogue_result run = converse_over(GetParam().input);
  // An exact match, so even the start of a report after the prompts would fail.
  EXPECT_EQ(run.out, GetParam().out);
  EXPECT_EQ(run.err, GetParam().err);
  EXPECT_EQ(run.status, 1);
}

// A glued token is reported where reading stops. "3x 1 2" has a valid length, 3, so the x is
// blamed on item 0, after both prompts; "1.5 2 3" already fails on the length 1, and the .5 is
// only mentioned. A length that fits 32 bits but is too small is shown as a number, while
// 2147483648, one past the top, is quoted as text. Of the 100 sevens, 32 are quoted before the
// dots.
INSTANTIATE_TEST_SUITE_P(
    bad_inputs, dialogue_bad_input_test,
    testing::Values(
        bad_input_case{"", first_prompt, "two_largest: length: expected a decimal integer, found end of input\n"},
        bad_input_case{" \n\t", first_prompt, "two_largest: length: expected a decimal integer, found end of input\n"},
        bad_input_case{"four 3 9", first_prompt, "two_largest: length: expected a decimal integer, found \"four\"\n"},
        bad_input_case{"2147483648 1 2", first_prompt,
                       "two_largest: length: expected a length from 2 to 2147483647, found \"2147483648\"\n"},
        bad_input_case{"99999999999", first_prompt,
                       "two_largest: length: expected a length from 2 to 2147483647, found \"99999999999\"\n"},
        // What a person needs to find the typo: an item as the report counts
        // it, what was taken just before a token glued to it, and how many
        // items came of how many.
        bad_input_case{"4 3 9 4o 9", prompts,
                       "two_largest: item 3 (counted from 0): expected a decimal integer, found \"o\", "
                       "just after the 4 taken as item 2\n"},
        bad_input_case{"3 1.5 2 3", prompts,
                       "two_largest: item 1 (counted from 0): expected a decimal integer, found \".5\", "
                       "just after the 1 taken as item 0\n"},
        bad_input_case{"1.5 2 3", first_prompt,
                       "two_largest: length: expected at least 2, found 1, just before \".5\" glued to it\n"},
        bad_input_case{"3x 1 2", prompts,
                       "two_largest: item 0 (counted from 0): expected a decimal integer, found \"x\", "
                       "just after the 3 taken as the length\n"},
        bad_input_case{"40 1 2\n", prompts,
                       "two_largest: item 2 (counted from 0): expected a decimal integer, found end of input "
                       "after 2 of 40 items\n"},
        bad_input_case{"1 5", first_prompt, "two_largest: length: expected at least 2, found 1\n"},
        bad_input_case{"-3 5", first_prompt, "two_largest: length: expected at least 2, found -3\n"},
        bad_input_case{"0x10 1 2", first_prompt,
                       "two_largest: length: expected at least 2, found 0, just before \"x10\" glued to it\n"},
        bad_input_case{"3 1 2\n", prompts,
                       "two_largest: item 2 (counted from 0): expected a decimal integer, found end of input after 2 "
                       "of 3 items\n"},
        bad_input_case{"3 1 x 2", prompts,
                       "two_largest: item 1 (counted from 0): expected a decimal integer, found \"x\"\n"},
        bad_input_case{"3 1 2,5", prompts,
                       "two_largest: item 2 (counted from 0): expected a decimal integer, found \",5\", just after the "
                       "2 taken as item 1\n"},
        bad_input_case{"2 1 -2147483649", prompts,
                       "two_largest: item 1 (counted from 0): expected an integer from -2147483648 to 2147483647, "
                       "found \"-2147483649\"\n"},
        // What is quoted is shortened, and never reaches the terminal raw.
        bad_input_case{
            "2 1 \x1b[2J\"\\\xff", prompts,
            "two_largest: item 1 (counted from 0): expected a decimal integer, found \"\\x1b[2J\\\"\\\\\\xff\"\n"},
        bad_input_case{
            "2 1 " + std::string(100, '7'), prompts,
            "two_largest: item 1 (counted from 0): expected an integer from -2147483648 to 2147483647, found \"" +
                std::string(32, '7') + "...\"\n"}));

}  // namespace
}  // namespace two_largest_reader
