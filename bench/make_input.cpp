// make_input COUNT [SHAPE]: writes the input of two_largest for a large
// array to standard output: the count, then `count` integers of one shape:
//   random    random 32-bit values, one a line (the default)
//   padded    random 32-bit values zero-padded to 12 characters, sign
//             included, one a line (fixed-width columns)
//   short     values from 0 to 999, all on one line, one blank apart
//   signs     random 32-bit values, the positive ones with a '+'
//   crlf      random 32-bit values, one a line, lines ended by CR LF
//   blanks    random 32-bit values apart by tabs and runs of one to four
//             blanks
//   negative  random values from -2147483648 to -1, one a line
//   digit     one digit a line
//   maximum   2147483647 on every line
//   rows      random 32-bit values, ten a line, one blank apart
//   wide      values from -999 to 999, one a line, every second one
//             zero-padded to 40 digits after its sign (wide columns)
//   glued     values from -999999 to 999999, every second one glued by
//             its sign to the one before ("12-34 5+6"), one blank apart
//   apart     the same values, with a blank before every sign that glued
//             does not have

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>

namespace {

// How a shape writes its i-th value.
struct shape {
  const char* name;
  void (*write)(long long i, long long count, std::mt19937_64& random);
};

std::int32_t any_value(std::mt19937_64& random) {
  return std::uniform_int_distribution<std::int32_t>(INT32_MIN, INT32_MAX)(random);
}

const shape shapes[] = {
    {"random", [](long long, long long, std::mt19937_64& random) { std::printf("%d\n", any_value(random)); }},
    {"padded", [](long long, long long, std::mt19937_64& random) { std::printf("%012d\n", any_value(random)); }},
    {"short",
     [](long long i, long long count, std::mt19937_64& random) {
       std::printf(i + 1 < count ? "%d " : "%d\n", std::uniform_int_distribution<std::int32_t>(0, 999)(random));
     }},
    {"signs", [](long long, long long, std::mt19937_64& random) { std::printf("%+d\n", any_value(random)); }},
    {"crlf", [](long long, long long, std::mt19937_64& random) { std::printf("%d\r\n", any_value(random)); }},
    {"blanks",
     [](long long i, long long, std::mt19937_64& random) {
       const int value = any_value(random);
       std::printf(i % 3 == 0 ? "%d\t" : "%d%.*s", value, static_cast<int>(1 + i % 4), "    ");
     }},
    {"negative",
     [](long long, long long, std::mt19937_64& random) {
       std::printf("%d\n", std::uniform_int_distribution<std::int32_t>(INT32_MIN, -1)(random));
     }},
    {"digit", [](long long, long long,
                 std::mt19937_64& random) { std::printf("%d\n", std::uniform_int_distribution<int>(0, 9)(random)); }},
    {"maximum", [](long long, long long, std::mt19937_64&) { std::printf("%d\n", INT32_MAX); }},
    {"rows", [](long long i, long long,
                std::mt19937_64& random) { std::printf(i % 10 == 9 ? "%d\n" : "%d ", any_value(random)); }},
    {"wide",
     [](long long i, long long, std::mt19937_64& random) {
       const int value = std::uniform_int_distribution<int>(-999, 999)(random);
       std::printf(i % 2 == 0 ? "%s%040d\n" : "%s%d\n", value < 0 ? "-" : "", value < 0 ? -value : value);
     }},
    {"glued",
     [](long long i, long long, std::mt19937_64& random) {
       std::printf(i % 2 == 0 ? "%d" : "%+d ", std::uniform_int_distribution<int>(-999999, 999999)(random));
     }},
    {"apart",
     [](long long i, long long, std::mt19937_64& random) {
       std::printf(i % 2 == 0 ? "%d " : "%+d ", std::uniform_int_distribution<int>(-999999, 999999)(random));
     }},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: make_input COUNT [SHAPE]\n", stderr);
    return 1;
  }
  const long long count = std::atoll(argv[1]);
  const char* const name = argc == 3 ? argv[2] : "random";
  const shape* const s =
      std::ranges::find_if(shapes, [name](const shape& each) { return std::strcmp(name, each.name) == 0; });
  if (s == std::end(shapes)) {
    std::fprintf(stderr, "make_input: unknown shape %s\n", name);
    return 1;
  }
  std::mt19937_64 random(12345);
  std::printf("%lld\n", count);
  for (long long i = 0; i < count; ++i) {
    s->write(i, count, random);
  }
  std::putchar('\n');
  return std::fflush(stdout) == 0 ? 0 : 1;
}
