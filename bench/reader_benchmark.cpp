// The integer reader alone, in MB/s of input text, with each kernel this CPU
// runs, for tuning and for comparing the kernels with one another.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "int_reader.hpp"
#include "reader_kernels.hpp"

namespace {

constexpr int value_count = 1'000'000;

// `value_count` integers drawn from [low, high], each written by `format`
// and followed by `separator`.
std::string make_text(std::int32_t low, std::int32_t high, const char* format, char separator) {
  std::mt19937 random(1);
  std::uniform_int_distribution<std::int32_t> values(low, high);
  std::string text;
  char token[32];
  for (int i = 0; i < value_count; ++i) {
    std::snprintf(token, sizeof token, format, values(random));
    text += token;
    text += separator;
  }
  return text;
}

const std::string& text_of(int shape) {
  static const std::string random_lines = make_text(INT32_MIN, INT32_MAX, "%d", '\n');
  static const std::string padded_lines = make_text(INT32_MIN, INT32_MAX, "%012d", '\n');
  static const std::string short_values = make_text(0, 999, "%d", ' ');
  return shape == 0 ? random_lines : shape == 1 ? padded_lines : short_values;
}

// Reads the text of `shape` (0 random, 1 padded, 2 short) with `level`'s
// kernel, if this CPU runs it.
void read_all(benchmark::State& state, int shape, kernel_level level) {
  const std::vector<kernel_level>& runnable = runnable_kernel_levels();
  if (std::find(runnable.begin(), runnable.end(), level) == runnable.end()) {
    state.SkipWithError("this CPU does not run the kernel");
    return;
  }
  const std::string& text = text_of(shape);
  std::FILE* file = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), file);
  std::fflush(file);
  std::vector<char> buffer(1 << 16);
  std::vector<std::int32_t> values(value_count);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the library's own idiom
    lseek(fileno(file), 0, SEEK_SET);
    int_reader reader = make_int_reader(fileno(file), buffer.data(), buffer.size());
    reader.kernel = level;
    const read_many_result result = read_int32s(reader, values.data(), values.size());
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(values.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
  std::fclose(file);
}

BENCHMARK_CAPTURE(read_all, random / portable, 0, kernel_level::portable)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_all, random / sse2, 0, kernel_level::sse2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_all, random / avx2, 0, kernel_level::avx2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_all, random / neon, 0, kernel_level::neon)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_all, padded / portable, 1, kernel_level::portable)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_all, padded / sse2, 1, kernel_level::sse2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_all, padded / avx2, 1, kernel_level::avx2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_all, padded / neon, 1, kernel_level::neon)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_all, short / portable, 2, kernel_level::portable)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_all, short / sse2, 2, kernel_level::sse2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_all, short / avx2, 2, kernel_level::avx2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_all, short / neon, 2, kernel_level::neon)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
