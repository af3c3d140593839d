#include "two_largest.hpp"

#include <algorithm>
#include <cstdint>

namespace {

// Takes items[begin .. end-1] into `result`, one at a time. Every comparison
// is strict, so equal values keep their earlier index.
void take_items(two_largest& result, const std::int32_t* items, std::int32_t begin, std::int32_t end) {
  for (std::int32_t k = begin; k < end; ++k) {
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
}

}  // namespace

// Runs of items that hold none above second_max are passed over by a
// vectorised maximum (doc/performance.md, "The scan").
two_largest find_two_largest(const std::int32_t* items, std::int32_t length) {
  constexpr std::int32_t run = 64;
  two_largest result =
      items[1] > items[0] ? two_largest{items[1], 1, items[0], 0} : two_largest{items[0], 0, items[1], 1};
  std::int32_t k = 2;
  for (; length - k >= run; k += run) {
    std::int32_t largest = INT32_MIN;
    for (std::int32_t i = 0; i < run; ++i) {
      largest = std::max(largest, items[k + i]);
    }
    if (largest > result.second_max) {
      take_items(result, items, k, k + run);
    }
  }
  take_items(result, items, k, length);
  return result;
}
