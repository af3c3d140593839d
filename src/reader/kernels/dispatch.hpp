#ifndef TWO_LARGEST_READER_KERNELS_DISPATCH_HPP
#define TWO_LARGEST_READER_KERNELS_DISPATCH_HPP

// The integer reader's fast path: one kernel for each vector unit, chosen
// once at run time from what the CPU reports. A kernel takes the tokens that
// lie whole inside a buffer; the byte-at-a-time scan takes the rest. What a
// kernel is: kernel_contract.hpp.

#include <span>

#include "reader/kernels/kernel_contract.hpp"

struct reader_kernel {
  const char* name;       // the vector unit: "portable" (a word at a time), "sse4", "avx2", ...
  const char* cpu_needs;  // what the CPU must have to run it, for the tests that skip it
  read_whole_tokens_function* read_whole_tokens;
  bool (*cpu_runs_it)();
};

// The kernels that this build has, the portable one first and the best last.
std::span<const reader_kernel> compiled_kernels();

// Those of them that this CPU runs, in the same order; found once.
std::span<const reader_kernel* const> runnable_kernels();

// The last of runnable_kernels().
const reader_kernel& best_kernel();

#endif
