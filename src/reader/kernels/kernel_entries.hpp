#ifndef TWO_LARGEST_READER_KERNELS_KERNEL_ENTRIES_HPP
#define TWO_LARGEST_READER_KERNELS_KERNEL_ENTRIES_HPP

// The entry point of each kernel, declared once for the dispatch table and
// for the kernel's own source, which defines it by its qualified name as
// its block loop: a loop whose type does not match fails to compile.

#include "reader/kernels/kernel_contract.hpp"

namespace portable_kernel {
extern read_whole_tokens_function* const read_whole_tokens;
}
namespace sse4_kernel {
extern read_whole_tokens_function* const read_whole_tokens;
}
namespace avx2_kernel {
extern read_whole_tokens_function* const read_whole_tokens;
}
namespace avx512_kernel {
extern read_whole_tokens_function* const read_whole_tokens;
}
namespace neon_kernel {
extern read_whole_tokens_function* const read_whole_tokens;
}

#endif
