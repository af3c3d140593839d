#ifndef TWO_LARGEST_TESTS_SUPPORT_KERNEL_TEST_HPP
#define TWO_LARGEST_TESTS_SUPPORT_KERNEL_TEST_HPP

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "reader/kernels/block_loop/pass_shape.hpp"
#include "reader/kernels/dispatch.hpp"

namespace two_largest_reader {

// A test of the reader's kernels, run once for each kernel this build
// compiles (the first parameter) and each value of the `more` parameters. A
// kernel that this CPU cannot run is reported as skipped, with what it
// needs, so that the log shows what went untested.
template <class... more>
class kernel_test : public testing::TestWithParam<std::tuple<const reader_kernel*, more...>> {
 protected:
  void SetUp() override {
    if (!cpu_runs(kernel())) {
      GTEST_SKIP() << "this CPU cannot run the " << kernel().name << " kernel, which needs " << kernel().needs;
    }
  }

  const reader_kernel& kernel() const { return *std::get<0>(this->GetParam()); }
};

// For GoogleTest's messages: a kernel by its name.
inline void PrintTo(const reader_kernel* kernel, std::ostream* out) { *out << kernel->name << " kernel"; }

// Every kernel this build compiles, as the first parameter of a kernel_test.
inline auto every_compiled_kernel() {
  static const std::vector<const reader_kernel*> kernels = [] {
    std::vector<const reader_kernel*> all;
    std::ranges::transform(compiled_kernels(), std::back_inserter(all),
                           [](const reader_kernel& kernel) { return &kernel; });
    return all;
  }();
  return testing::ValuesIn(kernels);
}

// Names each run of a kernel_test that has no more parameters by its
// kernel ("avx2").
struct kernel_test_name {
  std::string operator()(const testing::TestParamInfo<std::tuple<const reader_kernel*>>& info) const {
    return std::get<0>(info.param)->name;
  }
};

// Bytes as a part of a test's name: runs of letters and digits as they
// are, a run of five zeros or more counted, other bytes by name or in hex,
// the parts joined by '_': "minus_1_24zeros_42".
inline std::string name_of_bytes(std::string_view bytes) {
  std::string name;
  const auto add = [&name](std::string_view part) {
    name += name.empty() ? "" : "_";
    name += part;
  };
  for (std::size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    const std::size_t zeros = std::min(bytes.find_first_not_of('0', i), bytes.size()) - i;
    if (zeros >= 5) {
      add(std::to_string(zeros) + "zeros");
      i += zeros;
      continue;
    }
    if (std::isalnum(byte) != 0) {
      std::size_t run = i;
      while (run < bytes.size() && std::isalnum(static_cast<unsigned char>(bytes[run])) != 0 &&
             bytes.compare(run, 5, "00000") != 0) {
        ++run;
      }
      add(bytes.substr(i, run - i));
      i = run;
      continue;
    }
    static constexpr char hex[] = "0123456789abcdef";
    add(byte == '-'   ? "minus"
        : byte == '+' ? "plus"
        : byte == '.' ? "dot"
                      : std::string{'x', hex[byte >> 4], hex[byte & 0xf]});
    ++i;
  }
  return name.empty() ? "nothing" : name;
}

// Tokens in a buffer as a kernel takes them: after the lead-in that the
// block loop needs (it starts only hook_reach bytes into a buffer),
// and before a block of blanks, so that every token lies in a whole block.
struct kernel_buffer {
  std::string bytes;
  std::size_t tokens_offset;
};

inline constexpr auto kernel_lead_in = static_cast<std::size_t>(hook_reach);
inline constexpr std::size_t kernel_tail = block_bytes;

inline kernel_buffer kernel_buffer_of(const std::string& tokens, char blank = ' ') {
  return {std::string(kernel_lead_in, blank) + tokens + std::string(kernel_tail, blank), kernel_lead_in};
}

// What `kernel` reads of `buffer` in one call, from its tokens on, into
// `values`.
inline read_progress read_kernel_buffer(const reader_kernel& kernel, const kernel_buffer& buffer,
                                        std::span<std::int32_t> values) {
  return kernel.read_whole_tokens(buffer.bytes, values, {buffer.tokens_offset, 0});
}

}  // namespace two_largest_reader

#endif
