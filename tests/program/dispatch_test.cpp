// The kernels as a user's CPU meets them: the whole program run with each
// kernel by name, and run where the build's better kernels cannot run,
// under qemu-user's models of older x86 CPUs, which refuse the instructions
// they lack, so that the dispatch must choose one they have.

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "child_process.hpp"
#include "dialogue_texts.hpp"
#include "int32_limits.hpp"
#include "kernel_test.hpp"
#include "program_under_test.hpp"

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

INSTANTIATE_TEST_SUITE_P(kernels, program_with_kernel, testing::Combine(every_compiled_kernel()), kernel_test_name());

struct cpu_case {
  const char* model;
  const char* kernel;  // the best that the model runs, which the dispatch takes
};

// Each model gives the report that the CPU this runs on gives, and the
// right one.
TEST(dispatch, each_kernel_gives_the_report_on_a_cpu_that_has_only_its_unit) {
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
    // Its standard error holds qemu's warnings about the model's features.
    const child_result run = run_two_largest(input, {.emulator = {qemu, "-cpu", c.model}});
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.exit_status, 0);
  }
}

}  // namespace
