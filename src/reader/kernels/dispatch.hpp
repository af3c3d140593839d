#ifndef TWO_LARGEST_READER_KERNELS_DISPATCH_HPP
#define TWO_LARGEST_READER_KERNELS_DISPATCH_HPP

// The integer reader's fast path: one kernel for each vector unit, chosen
// at start from what the CPU reports, asked once. A kernel takes the tokens
// that lie whole inside a buffer; the byte-at-a-time scan takes the rest.
// What a kernel is: kernel_contract.hpp.

#include <cstdint>
#include <span>
#include <string_view>

#include "reader/kernels/kernel_contract.hpp"
#include "reader/kernels/kernel_stages.hpp"

namespace two_largest_reader {

struct reader_kernel {
  const char* name;   // the vector unit: "portable" (a word at a time), "sse4", "avx2", ...
  const char* units;  // what the CPU must have, by target names (kernel_units.hpp); "" for none
  // The same in words, for the tests that skip it: "AVX2, BMI1, ... and the
  // system's YMM state"; "nothing".
  const char* needs;
  std::uint32_t unit_bits;  // the units as a set, parsed when the program is built
  read_whole_tokens_function* read_whole_tokens;
  const kernel_stages* stages;  // each of its stages alone, for the tests
};

// Whether this CPU, and the system, run `kernel`.
bool cpu_runs(const reader_kernel& kernel);

// The kernels that this build has, the portable one first and the best last.
std::span<const reader_kernel> compiled_kernels();

// The one of them called `name`, or null.
const reader_kernel* compiled_kernel_named(std::string_view name);

// Those of them that this CPU runs, in the same order.
std::span<const reader_kernel* const> runnable_kernels();

// The last of runnable_kernels().
const reader_kernel& best_kernel();

}  // namespace two_largest_reader

#endif
