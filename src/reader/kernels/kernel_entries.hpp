#ifndef TWO_LARGEST_READER_KERNELS_KERNEL_ENTRIES_HPP
#define TWO_LARGEST_READER_KERNELS_KERNEL_ENTRIES_HPP

// The entry point of each kernel, declared once for the dispatch table and
// for the kernel's own source, which defines it in its namespace (the one
// its prelude opens) as its block loop: a loop whose type does not match
// fails to compile.

#include "reader/kernels/kernel_contract.hpp"

namespace two_largest_reader::portable {
extern read_whole_tokens_function* const read_whole_tokens;
}
namespace two_largest_reader::sse4 {
extern read_whole_tokens_function* const read_whole_tokens;
}
namespace two_largest_reader::avx2 {
extern read_whole_tokens_function* const read_whole_tokens;
}
namespace two_largest_reader::avx512 {
extern read_whole_tokens_function* const read_whole_tokens;
}
namespace two_largest_reader::neon {
extern read_whole_tokens_function* const read_whole_tokens;
}

#endif
