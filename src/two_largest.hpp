#ifndef TWO_LARGEST_TWO_LARGEST_HPP
#define TWO_LARGEST_TWO_LARGEST_HPP

#include <cstdint>

// The largest and the second-largest item, each with its index in entry order.
struct two_largest {
  std::int32_t first_max;
  std::int32_t first_index;
  std::int32_t second_max;
  std::int32_t second_index;
};

// Finds the largest item (its earliest index) and the largest of the others
// (its earliest index other than first_index). Requires length >= 2; reads
// items[0 .. length-1] and nothing else.
two_largest find_two_largest(const std::int32_t* items, std::int32_t length);

#endif
