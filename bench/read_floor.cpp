// The floor under two_largest's time: all that it does but parse. It reads
// standard input through a 64 KiB buffer with the program's own read, takes
// the first line's count, stores a 32-bit value for every `bytes_per_item`
// bytes after it (the first argument, 11 by default: the random input's
// average) into an array of that many items, given the program's hint for
// its pages, as each read arrives, and finds the two largest with the
// program's own search. It prints their values, which mean nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "platform/io.hpp"
#include "two_largest.hpp"

int main(int argc, char** argv) {
  const long bytes_per_item = argc > 1 ? std::atol(argv[1]) : 11;
  static char buffer[1 << 16];
  std::ptrdiff_t got = read_input(standard_input, buffer, sizeof buffer);
  if (got <= 0 || bytes_per_item <= 0) {
    return 1;
  }
  char* line_end = nullptr;
  const long count = std::strtol(buffer, &line_end, 10);
  if (count < 2 || count > INT32_MAX) {
    return 1;
  }
  const auto length = static_cast<std::size_t>(count);
  const std::unique_ptr<std::int32_t[]> items(new (std::nothrow) std::int32_t[length]);
  if (!items) {
    return 1;
  }
  advise_filled_in_full(items.get(), length * sizeof(std::int32_t));
  // As many items as the bytes read so far hold, each a value of its own,
  // written in order: as little as storing them can cost.
  std::size_t stored = 0;
  std::size_t bytes_read = static_cast<std::size_t>(got - (line_end - buffer));
  while (got > 0) {
    const std::size_t held = std::min(length, bytes_read / static_cast<std::size_t>(bytes_per_item));
    const auto seed = static_cast<std::int32_t>(buffer[0]);
    for (; stored < held; ++stored) {
      items[stored] = seed + static_cast<std::int32_t>(stored);
    }
    got = read_input(standard_input, buffer, sizeof buffer);
    bytes_read += static_cast<std::size_t>(std::max<std::ptrdiff_t>(got, 0));
  }
  for (; stored < length; ++stored) {
    items[stored] = 0;
  }
  const two_largest found = find_two_largest(items.get(), static_cast<std::int32_t>(length));
  std::printf("%d %d\n", found.first_max, found.second_max);
  return 0;
}
