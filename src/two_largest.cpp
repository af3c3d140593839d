#include "two_largest.hpp"

two_largest find_two_largest(const std::int32_t* items, std::int32_t length) {
  // Every comparison is strict, so equal values keep their earlier index.
  two_largest result =
      items[1] > items[0] ? two_largest{items[1], 1, items[0], 0} : two_largest{items[0], 0, items[1], 1};
  for (std::int32_t k = 2; k < length; ++k) {
    const std::int32_t value = items[k];
    if (value > result.first_max) {
      result.second_max = result.first_max;
      result.second_index = result.first_index;
      result.first_max = value;
      result.first_index = k;
    } else if (value > result.second_max) {
      result.second_max = value;
      result.second_index = k;
    }
  }
  return result;
}
