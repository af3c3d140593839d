#include "two_largest.hpp"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "int32_limits.hpp"
#include "two_largest_by_definition.hpp"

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

// Long lists are passed over in runs, and a run is looked into only when it
// holds an item above the second largest so far: the answer must not depend
// on where the runs fall, on ties at their edges, nor on the order of the
// items (ascending lists change the answer in every run).
TEST(find_two_largest, agrees_with_the_definition_on_long_lists) {
  std::mt19937 random(7);
  for (const std::int32_t span : {2, 5, 1000, max32}) {
    std::uniform_int_distribution<std::int32_t> values(-span, span - 1);
    for (std::size_t length = 2; length <= 300; ++length) {
      std::vector<std::int32_t> items(length);
      std::ranges::generate(items, [&] { return values(random); });
      for (int order = 0; order < 3; ++order) {
        if (order == 1) {
          std::ranges::sort(items);
        } else if (order == 2) {
          std::ranges::reverse(items);
        }
        const two_largest expected = two_largest_by_definition(items);
        const two_largest got = find_two_largest(items.data(), static_cast<std::int32_t>(length));
        ASSERT_EQ((std::vector{got.first_max, got.first_index, got.second_max, got.second_index}),
                  (std::vector{expected.first_max, expected.first_index, expected.second_max, expected.second_index}))
            << "span " << span << ", length " << length << ", order " << order;
      }
    }
  }
}

}  // namespace
