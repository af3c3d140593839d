#ifndef TWO_LARGEST_READER_KERNELS_DISPATCH_HPP
#define TWO_LARGEST_READER_KERNELS_DISPATCH_HPP

// The integer reader's fast path: one kernel for each vector unit, chosen
// once at run time from what the CPU reports. A kernel takes the tokens that
// lie whole inside a buffer; the byte-at-a-time scan takes the rest. How a
// kernel reads is explained at the top of block_loop.inl.

#include <cstddef>
#include <cstdint>
#include <span>

// How far a read through a buffer has come.
struct read_progress {
  std::size_t next_byte;    // the buffer offset of the first byte not taken
  std::size_t values_read;  // how many values have been written
};

// Goes on from `from`: writes values[from.values_read ..], up to the end of
// `values`, from the tokens that lie whole in `buffered` and that the kernel
// takes (a sign and the digits of a 32-bit value, any number of leading
// zeros, white space around), and returns where it stopped: at white space,
// at a token for the byte-at-a-time scan, or once `values` is full. Loads no
// byte outside `buffered`.
using read_whole_tokens_function = read_progress(std::span<const char> buffered, std::span<std::int32_t> values,
                                                 read_progress from);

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
