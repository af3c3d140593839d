// The integer reader alone, in MB/s of input text, with each kernel this CPU
// runs, for tuning and for comparing the kernels with one another: read_all
// reads a file through the reader (the reads, the byte-at-a-time scan and
// the kernel); kernel_alone gives the kernel the text of 10^6 values in
// memory (11 MB, in the last-level cache); kernel_in_one_read gives it the
// text of one read (input_read_bytes, in the second-level cache), where
// the program's kernel finds its text.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "platform/io.hpp"
#include "reader/int_reader.hpp"
#include "reader/kernels/dispatch.hpp"

namespace two_largest_reader {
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

// The shapes of text, as they are named in the benchmarks' names.
constexpr const char* shape_names[] = {"random", "padded", "short"};

// Reads the text of `shape` (0 random, 1 padded, 2 short) with `kernel`.
void read_all(benchmark::State& state, int shape, const reader_kernel* kernel) {
  const std::string& text = text_of(shape);
  std::FILE* file = std::tmpfile();
  if (file == nullptr) {
    state.SkipWithError("no temporary file for the input");
    return;
  }
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0) {
    state.SkipWithError("the input could not be written to a temporary file");
    std::fclose(file);
    return;
  }
  std::vector<char> buffer(input_read_bytes);
  std::vector<std::int32_t> values(value_count);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the library's own idiom
    lseek(fileno(file), 0, SEEK_SET);
    int_reader reader = make_int_reader(fileno(file), buffer.data(), buffer.size(), *kernel);
    read_many_result result = read_int32s(reader, values.data(), values.size());
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(values.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
  std::fclose(file);
}

// The kernel alone over `text` in memory, from the reach it needs before
// its first block to the blanks that close its last.
void run_kernel(benchmark::State& state, const std::string& text, std::size_t values_in_text,
                const reader_kernel* kernel) {
  constexpr auto lead_in = static_cast<std::size_t>(hook_reach);
  const std::string buffer = std::string(lead_in, ' ') + text + std::string(block_bytes, ' ');
  std::vector<std::int32_t> values(values_in_text);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the library's own idiom
    read_progress progress{lead_in, 0};
    while (progress.values_read < values.size()) {
      const read_progress next = kernel->read_whole_tokens(buffer, values, progress);
      if (next.values_read == progress.values_read) {
        state.SkipWithError("the kernel stopped before the last value");
        return;
      }
      progress = next;
    }
    benchmark::DoNotOptimize(values.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(buffer.size()));
}

// The kernel over the text of 10^6 values of `shape`.
void kernel_alone(benchmark::State& state, int shape, const reader_kernel* kernel) {
  run_kernel(state, text_of(shape), value_count, kernel);
}

// The kernel over the values of `shape` that lie whole in one read's bytes.
void kernel_in_one_read(benchmark::State& state, int shape, const reader_kernel* kernel) {
  const std::string& text = text_of(shape);
  const std::size_t cut = text.find_last_of(" \n", input_read_bytes - 1) + 1;
  const auto values_in_read = static_cast<std::size_t>(std::count_if(
      text.begin(), text.begin() + static_cast<std::ptrdiff_t>(cut), [](char c) { return c == ' ' || c == '\n'; }));
  run_kernel(state, text.substr(0, cut), values_in_read, kernel);
}

// One benchmark a shape and a kernel this CPU runs, named
// "read_all/SHAPE/KERNEL", "kernel_alone/SHAPE/KERNEL" and
// "kernel_in_one_read/SHAPE/KERNEL".
void register_benchmarks() {
  for (int shape = 0; shape < static_cast<int>(std::size(shape_names)); ++shape) {
    for (const reader_kernel* kernel : runnable_kernels()) {
      const std::string name = std::string(shape_names[shape]) + "/" + kernel->name;
      // Google Benchmark 1.7 (Debian 12) takes the name as a C string.
      // NOLINTBEGIN(readability-redundant-string-cstr)
      benchmark::RegisterBenchmark(("read_all/" + name).c_str(), read_all, shape, kernel)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("kernel_alone/" + name).c_str(), kernel_alone, shape, kernel)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("kernel_in_one_read/" + name).c_str(), kernel_in_one_read, shape, kernel)
          ->Unit(benchmark::kMicrosecond);
      // NOLINTEND(readability-redundant-string-cstr)
    }
  }
}

}  // namespace
}  // namespace two_largest_reader

int main(int argc, char** argv) {
  two_largest_reader::register_benchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
