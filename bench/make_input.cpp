// Writes `count` random 32-bit integers, one a line, after the count itself,
// to standard output: the input of two_largest for a large array.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_input COUNT\n", stderr);
    return 1;
  }
  const long long count = std::atoll(argv[1]);
  std::mt19937_64 random(12345);
  std::uniform_int_distribution<std::int32_t> any_value(INT32_MIN, INT32_MAX);
  std::printf("%lld\n", count);
  for (long long i = 0; i < count; ++i) {
    std::printf("%d\n", any_value(random));
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
