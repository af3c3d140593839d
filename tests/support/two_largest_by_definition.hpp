#ifndef TWO_LARGEST_TESTS_SUPPORT_TWO_LARGEST_BY_DEFINITION_HPP
#define TWO_LARGEST_TESTS_SUPPORT_TWO_LARGEST_BY_DEFINITION_HPP

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "two_largest.hpp"

// The two largest of `items` (two or more) by their definition rather than
// by the scan's own method: the earliest largest item, then the earliest
// largest of the others.
inline two_largest two_largest_by_definition(const std::vector<std::int32_t>& items) {
  const auto first = std::ranges::max_element(items);
  const auto first_index = static_cast<std::int32_t>(std::distance(items.begin(), first));
  two_largest expected{*first, first_index, 0, -1};
  for (std::int32_t k = 0; k < static_cast<std::int32_t>(items.size()); ++k) {
    const std::int32_t value = items[static_cast<std::size_t>(k)];
    if (k != first_index && (expected.second_index < 0 || value > expected.second_max)) {
      expected.second_max = value;
      expected.second_index = k;
    }
  }
  return expected;
}

#endif
