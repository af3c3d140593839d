#ifndef TWO_LARGEST_TESTS_SUPPORT_DIALOGUE_TEXTS_HPP
#define TWO_LARGEST_TESTS_SUPPORT_DIALOGUE_TEXTS_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// The report on `items` (two or more), found by the definition rather than
// by the scan's own method: the earliest largest, then the earliest largest
// of the others.
inline std::string report_of(const std::vector<std::int32_t>& items) {
  std::size_t first = 0;
  for (std::size_t k = 1; k < items.size(); ++k) {
    first = items[k] > items[first] ? k : first;
  }
  std::size_t second = first == 0 ? 1 : 0;
  for (std::size_t k = 0; k < items.size(); ++k) {
    second = k != first && items[k] > items[second] ? k : second;
  }
  return "first max= " + std::to_string(items[first]) + " and the index is " + std::to_string(first) +
         "\nand second max= " + std::to_string(items[second]) + " and the index is " + std::to_string(second) + "\n";
}

#endif
