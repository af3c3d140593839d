#ifndef TWO_LARGEST_READER_KERNELS_KERNEL_ENTRIES_HPP
#define TWO_LARGEST_READER_KERNELS_KERNEL_ENTRIES_HPP

// The entry point of each kernel, and its stages for the tests, declared
// once for the dispatch table and for the kernel's own source, which
// defines them in its namespace (the one its prelude opens) from its block
// loop: a loop whose type does not match fails to compile.

#include "reader/kernels/kernel_contract.hpp"
#include "reader/kernels/kernel_stages.hpp"

// What each kernel's namespace declares.
#define TWO_LARGEST_KERNEL_ENTRY(kernel)                      \
  namespace two_largest_reader::kernel {                      \
  extern read_whole_tokens_function* const read_whole_tokens; \
  extern const kernel_stages stages;                          \
  }

TWO_LARGEST_KERNEL_ENTRY(portable)
TWO_LARGEST_KERNEL_ENTRY(sse4)
TWO_LARGEST_KERNEL_ENTRY(avx2)
TWO_LARGEST_KERNEL_ENTRY(avx512)
TWO_LARGEST_KERNEL_ENTRY(neon)

#undef TWO_LARGEST_KERNEL_ENTRY

#endif
