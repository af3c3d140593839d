// The floor under two_largest's time: all that it does but parse. It
// raises the capacity of a pipe on standard input as the program does,
// reads standard input with the program's own read and read size and takes
// the first line's count; then it fills an array of that many items,
// allocated as the program's are, in one go, and finds the two largest
// with the program's own search. It prints their values, which mean
// nothing. (Stores spread over the reads, as the program's are, cost more
// than the program's own on one-digit items: this floor is as low as
// storing the items can go.) With --reads, it raises the pipe and reads,
// and does nothing else: the floor under a pipe's time.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/io.hpp"
#include "two_largest.hpp"

int main(int argc, char** argv) {
  const std::size_t read_bytes = prepare_input(standard_input);
  static char buffer[most_input_read_bytes];
  std::ptrdiff_t got = read_input(standard_input, buffer, read_bytes);
  if (got <= 0) {
    return 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "--reads") == 0) {
    while (got > 0) {
      got = read_input(standard_input, buffer, read_bytes);
    }
    return got == 0 ? 0 : 1;
  }
  const long count = std::strtol(buffer, nullptr, 10);
  if (count < 2 || count > INT32_MAX) {
    return 1;
  }
  const auto length = static_cast<std::size_t>(count);
  const std::unique_ptr<std::int32_t[], filled_release> items(
      static_cast<std::int32_t*>(allocate_to_fill(length * sizeof(std::int32_t))),
      filled_release{length * sizeof(std::int32_t)});
  if (!items) {
    return 1;
  }
  while (got > 0) {
    got = read_input(standard_input, buffer, read_bytes);
  }
  std::fill_n(items.get(), length, std::int32_t{buffer[0]});
  const two_largest found = find_two_largest(items.get(), static_cast<std::int32_t>(length));
  std::printf("%d %d\n", found.first_max, found.second_max);
  return 0;
}
