// The integer reader alone, in MB/s of input text, for tuning.

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "int_reader.hpp"

namespace {

constexpr int value_count = 1'000'000;

// One integer a line, drawn from [low, high].
std::string make_lines(std::int32_t low, std::int32_t high) {
  std::mt19937 random(1);
  std::uniform_int_distribution<std::int32_t> values(low, high);
  std::string text;
  for (int i = 0; i < value_count; ++i) {
    text += std::to_string(values(random));
    text += '\n';
  }
  return text;
}

void read_all(benchmark::State& state, const std::string& text) {
  std::FILE* file = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), file);
  std::fflush(file);
  std::vector<char> buffer(1 << 16);
  std::vector<std::int32_t> values(value_count);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the library's own idiom
    lseek(fileno(file), 0, SEEK_SET);
    int_reader reader = make_int_reader(fileno(file), buffer.data(), buffer.size());
    const read_many_result result = read_int32s(reader, values.data(), values.size());
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(values.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
  std::fclose(file);
}

void full_range(benchmark::State& state) {
  static const std::string text = make_lines(INT32_MIN, INT32_MAX);
  read_all(state, text);
}

void small_values(benchmark::State& state) {
  static const std::string text = make_lines(-999, 999);
  read_all(state, text);
}

BENCHMARK(full_range)->Unit(benchmark::kMillisecond);
BENCHMARK(small_values)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
