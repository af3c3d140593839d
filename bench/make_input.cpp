// make_input COUNT [SHAPE]: writes the input of two_largest for a large
// array to standard output: the count, then `count` integers of one shape:
//   random  random 32-bit values, one a line (the default)
//   padded  random 32-bit values zero-padded to 12 characters, sign
//           included, one a line (fixed-width columns)
//   short   values from 0 to 999, all on one line, one blank apart

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: make_input COUNT [random|padded|short]\n", stderr);
    return 1;
  }
  const long long count = std::atoll(argv[1]);
  const char* const shape = argc == 3 ? argv[2] : "random";
  std::mt19937_64 random(12345);
  std::uniform_int_distribution<std::int32_t> any_value(INT32_MIN, INT32_MAX);
  std::uniform_int_distribution<std::int32_t> short_value(0, 999);
  std::printf("%lld\n", count);
  if (std::strcmp(shape, "random") == 0) {
    for (long long i = 0; i < count; ++i) {
      std::printf("%d\n", any_value(random));
    }
  } else if (std::strcmp(shape, "padded") == 0) {
    for (long long i = 0; i < count; ++i) {
      std::printf("%012d\n", any_value(random));
    }
  } else if (std::strcmp(shape, "short") == 0) {
    for (long long i = 0; i < count; ++i) {
      std::printf(i + 1 < count ? "%d " : "%d\n", short_value(random));
    }
  } else {
    std::fprintf(stderr, "make_input: unknown shape %s\n", shape);
    return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
