#ifndef TWO_LARGEST_TESTS_SUPPORT_INT32_LIMITS_HPP
#define TWO_LARGEST_TESTS_SUPPORT_INT32_LIMITS_HPP

#include <cstdint>
#include <limits>

// The ends of the 32-bit signed range, short enough for a table's row.
inline constexpr std::int32_t min32 = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int32_t max32 = std::numeric_limits<std::int32_t>::max();

#endif
