#include "two_largest.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct scan_case {
  std::vector<std::int32_t> items;
  two_largest expected;
};

class find_two_largest_test : public testing::TestWithParam<scan_case> {};

TEST_P(find_two_largest_test, finds_largest_and_second_with_earliest_indices) {
  const scan_case& c = GetParam();
  const two_largest got = find_two_largest(c.items.data(), static_cast<std::int32_t>(c.items.size()));
  EXPECT_EQ(got.first_max, c.expected.first_max);
  EXPECT_EQ(got.first_index, c.expected.first_index);
  EXPECT_EQ(got.second_max, c.expected.second_max);
  EXPECT_EQ(got.second_index, c.expected.second_index);
}

constexpr std::int32_t min32 = INT32_MIN;
constexpr std::int32_t max32 = INT32_MAX;

INSTANTIATE_TEST_SUITE_P(cases, find_two_largest_test,
                         testing::Values(scan_case{{6, 6}, {6, 0, 6, 1}}, scan_case{{3, 9}, {9, 1, 3, 0}},
                                         scan_case{{9, 3}, {9, 0, 3, 1}}, scan_case{{3, 9, 4, 9}, {9, 1, 9, 3}},
                                         scan_case{{9, 9, 9}, {9, 0, 9, 1}}, scan_case{{5, 1, 7, 7, 2}, {7, 2, 7, 3}},
                                         scan_case{{8, 8, 10}, {10, 2, 8, 0}}, scan_case{{2, 1, 5, 4}, {5, 2, 4, 3}},
                                         scan_case{{1, 2, 3, 4, 5}, {5, 4, 4, 3}},
                                         scan_case{{5, 4, 3, 2, 1}, {5, 0, 4, 1}},
                                         scan_case{{-4, -9, -1}, {-1, 2, -4, 0}},
                                         // The ends of the range compare as signed values.
                                         scan_case{{min32, min32, min32}, {min32, 0, min32, 1}},
                                         scan_case{{min32, max32, -1, 0}, {max32, 1, 0, 3}},
                                         scan_case{{max32, min32, max32}, {max32, 0, max32, 2}},
                                         scan_case{{0, min32, min32 + 1}, {0, 0, min32 + 1, 2}}));

}  // namespace
