// The kernels as a user's CPU meets them: the whole program run with each
// kernel by name; the kernel it takes on this CPU; and the kernel it takes
// and the report it gives where the build's better kernels cannot run,
// under qemu-user's models of older x86 CPUs.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "child_process.hpp"
#include "dialogue_texts.hpp"
#include "int32_limits.hpp"
#include "kernel_test.hpp"
#include "program_under_test.hpp"

namespace two_largest_reader {
namespace {

// `command` as found on PATH, or empty.
std::string find_on_path(const std::string& command) {
  const char* path = std::getenv("PATH");
  std::string directories = path != nullptr ? path : "";
  for (std::size_t start = 0; start <= directories.size();) {
    const std::size_t colon = std::min(directories.find(':', start), directories.size());
    std::string candidate = directories.substr(start, colon - start) + "/" + command;
    if (access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = colon + 1;
  }
  return "";
}

// Items that take every way through the reader: tiny tokens in passes of
// their own (tiny batches), long ones (the other batches), zero-padded ones
// past sixteen digits (the careful pass), signs and every kind of white
// space, across many buffers (tokens across a buffer's end go to the
// byte-at-a-time scan).
std::string input_of_every_kind(std::vector<std::int32_t>& items) {
  std::mt19937 random(19);
  std::uniform_int_distribution<std::int32_t> any_value(min32, max32);
  std::uniform_int_distribution<std::int32_t> tiny_value(-99, 999);
  std::string tokens;
  for (int i = 0; i < 40000; ++i) {
    const int kind = (i / 4000) % 4;
    const std::int32_t value = kind == 0 ? tiny_value(random) : any_value(random);
    std::string token = std::to_string(value);
    if (kind == 2) {
      const std::size_t at = value < 0 ? 1 : 0;
      token.insert(at, std::string(i % 3 == 0 ? 12 : 28 - token.size(), '0'));
    }
    tokens += (kind == 3 && value >= 0 ? "+" : "") + token + (i % 7 == 0 ? "\r\n" : i % 5 == 0 ? "\t" : " ");
    items.push_back(value);
  }
  return std::to_string(items.size()) + "\n" + tokens;
}

using program_with_kernel = kernel_test<>;

// Every kernel that this CPU runs gives the right report as the whole
// program's fast path.
TEST_P(program_with_kernel, gives_the_report_on_input_of_every_kind) {
  std::vector<std::int32_t> items;
  const std::string input = input_of_every_kind(items);
  const child_result run = run_two_largest(input, {.program = program_with_kernel_command(kernel().name)});
  EXPECT_EQ(run.out, prompts + "\n" + report_of(items));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
}

// Hostile input through the whole program, from a pipe and from a file: a
// valid item, then a run of signs longer than a pass, glued to it or apart,
// where every byte ends a token. The run ends by itself, as extraction
// does, at the item after the valid one.
TEST_P(program_with_kernel, refuses_a_run_of_signs_from_a_pipe_and_a_file) {
  constexpr std::size_t run_length = 20000;
  for (const std::string sign : {"+", "-", "+-"}) {
    std::string run;
    while (run.size() < run_length) {
      run += sign;
    }
    for (const std::string after_item : {"", " "}) {
      const std::string expected_err = "two_largest: item 1 (counted from 0): expected a decimal integer, found \"" +
                                       run.substr(0, 32) + "...\"" +
                                       (after_item.empty() ? ", just after the 5 taken as item 0" : "") + "\n";
      std::string input = std::to_string(run_length) + "\n" + std::string(100, ' ') + "5";
      input += after_item;
      input += run;
      input += '\n';
      for (const bool from_file : {false, true}) {
        SCOPED_TRACE(testing::Message() << "a run of \"" << sign << "\" after \"5" << after_item << "\" from a "
                                        << (from_file ? "file" : "pipe"));
        const child_result result = run_two_largest(
            input, {.program = program_with_kernel_command(kernel().name), .input_from_file = from_file});
        EXPECT_EQ(result.out, prompts);
        EXPECT_EQ(result.err, expected_err);
        EXPECT_EQ(result.exit_status, 1);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(kernels, program_with_kernel, testing::Combine(every_compiled_kernel()), kernel_test_name());

// The kernel that the program takes, as the runner tells it when it is
// given none, run through `emulator`.
std::string kernel_taken(const std::vector<std::string>& emulator = {}) {
  const child_result run = run_two_largest("", {.program = runner_command(), .emulator = emulator});
  constexpr std::string_view told = "the program takes: ";
  const std::size_t at = run.err.find(told);
  if (at == std::string::npos) {
    return "nothing told, in: " + run.err;
  }
  const std::size_t name = at + told.size();
  return run.err.substr(name, run.err.find('\n', name) - name);
}

// The flags by which Linux's /proc/cpuinfo reports the units the kernels
// are built for: a way to ask the CPU apart from the dispatch's own.
constexpr std::pair<std::string_view, std::string_view> unit_flags[] = {
    {"ssse3", "ssse3"},
    {"sse4.1", "sse4_1"},
    {"popcnt", "popcnt"},
    {"bmi", "bmi1"},
    {"bmi2", "bmi2"},
    {"lzcnt", "abm"},
    {"avx2", "avx2"},
    {"avx512f", "avx512f"},
    {"avx512bw", "avx512bw"},
    {"avx512vl", "avx512vl"},
    {"avx512cd", "avx512cd"},
    {"avx512vbmi", "avx512vbmi"},
    {"avx512vbmi2", "avx512_vbmi2"},
};

// The flags of the first CPU in /proc/cpuinfo, each between blanks.
std::string cpuinfo_flags() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);) {
    if (line.starts_with("flags")) {
      line.push_back(' ');
      return line.substr(line.find(':') + 1);
    }
  }
  return "";
}

// Whether `flags`, each after a blank, holds `flag`.
bool has_flag(std::string_view flags, std::string_view flag) {
  for (std::size_t at = flags.find(flag); at != std::string_view::npos; at = flags.find(flag, at + 1)) {
    if (flags[at - 1] == ' ' && flags[at + flag.size()] == ' ') {
      return true;
    }
  }
  return false;
}

// The best kernel of this build whose every unit /proc/cpuinfo reports.
std::string best_kernel_by_cpuinfo(const std::string& flags) {
  std::string best;
  for (const reader_kernel& kernel : compiled_kernels()) {
    bool runs = true;
    std::string_view units = kernel.units;
    while (runs && !units.empty()) {
      const std::string_view unit = units.substr(0, units.find(','));
      const auto* flag = std::ranges::find(unit_flags, unit, &std::pair<std::string_view, std::string_view>::first);
      runs = flag != std::end(unit_flags) && has_flag(flags, flag->second);
      units.remove_prefix(std::min(units.size(), unit.size() + 1));
    }
    if (runs) {
      best = kernel.name;
    }
  }
  return best;
}

// On this CPU the program takes the best kernel that it runs, by what
// Linux reports of the CPU.
TEST(dispatch, takes_the_best_kernel_this_cpu_runs) {
  const std::string flags = cpuinfo_flags();
  if (flags.empty()) {
    GTEST_SKIP() << "no /proc/cpuinfo flags to tell what this CPU runs";
  }
  EXPECT_EQ(kernel_taken(), best_kernel_by_cpuinfo(flags)) << "the CPU's flags:" << flags;
}

struct cpu_case {
  const char* model;
  const char* kernel;  // the best that the model runs, which the dispatch takes
};

// Under qemu's models of older CPUs, which refuse the instructions they
// lack, the program takes the best kernel that each model runs, and gives
// the report that the CPU this runs on gives, the right one.
TEST(dispatch, takes_the_kernel_of_each_cpu_model_and_gives_the_report) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "qemu's x86-64 CPU models run only an x86-64 build";
#endif
  if (program_under_emulator()) {
    GTEST_SKIP() << "the program already runs under an emulator";
  }
  if (under_address_sanitizer) {
    GTEST_SKIP() << "qemu-user cannot map AddressSanitizer's shadow memory";
  }
  const std::string qemu = find_on_path("qemu-x86_64");
  if (qemu.empty()) {
    GTEST_SKIP() << "qemu-x86_64 is not installed (Debian's qemu-user)";
  }
  std::vector<std::int32_t> items;
  const std::string input = input_of_every_kind(items);
  const std::string expected = prompts + "\n" + report_of(items);
  const child_result native = run_two_largest(input);
  EXPECT_EQ(native.out, expected);
  EXPECT_EQ(native.err, "");
  static constexpr cpu_case cases[] = {{"core2duo", "portable"}, {"Nehalem", "sse4"}, {"Haswell", "avx2"}};
  for (const cpu_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "qemu -cpu " << c.model << ", the " << c.kernel << " kernel");
    const std::vector<std::string> emulator = {qemu, "-cpu", c.model};
    EXPECT_EQ(kernel_taken(emulator), c.kernel);
    // Its standard error holds qemu's warnings about the model's features.
    const child_result run = run_two_largest(input, {.emulator = emulator});
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.exit_status, 0);
  }
}

}  // namespace
}  // namespace two_largest_reader
