#ifndef TWO_LARGEST_TESTS_SUPPORT_DIALOGUE_TEXTS_HPP
#define TWO_LARGEST_TESTS_SUPPORT_DIALOGUE_TEXTS_HPP

#include <cstdint>
#include <string>
#include <vector>

#include "two_largest_by_definition.hpp"

// The dialogue's prompts, each without its line end,
inline const std::string length_prompt = "enter lenght of your array";
inline const std::string items_prompt = "enter items of your array";

// and what a run writes, a line feed ending each line.
inline const std::string first_prompt = length_prompt + "\n";
inline const std::string prompts = first_prompt + items_prompt + "\n";

// The example run: its input, its report, and all it writes.
inline const std::string example_input = "4\n3 9 4 9\n";
inline const std::string example_report = "first max= 9 and the index is 1\nand second max= 9 and the index is 3\n";
inline const std::string example_dialogue = prompts + "\n" + example_report;

// The report on `items` (two or more), of the two largest by definition.
inline std::string report_of(const std::vector<std::int32_t>& items) {
  const two_largest expected = two_largest_by_definition(items);
  return "first max= " + std::to_string(expected.first_max) + " and the index is " +
         std::to_string(expected.first_index) + "\nand second max= " + std::to_string(expected.second_max) +
         " and the index is " + std::to_string(expected.second_index) + "\n";
}

#endif
