#ifndef TWO_LARGEST_READER_KERNELS_KERNEL_ENTRIES_HPP
#define TWO_LARGEST_READER_KERNELS_KERNEL_ENTRIES_HPP

// The entry point of each kernel, and its stages for the tests, declared
// once for the dispatch table and for the kernel's own source, which
// defines them in its namespace (the one its prelude opens) from its block
// loop: a loop whose type does not match fails to compile.

#include "reader/kernels/kernel_contract.hpp"
#include "reader/kernels/kernel_stages.hpp"

namespace two_largest_reader::portable {
extern read_whole_tokens_function* const read_whole_tokens;
extern const kernel_stages stages;
}  // namespace two_largest_reader::portable
namespace two_largest_reader::sse4 {
extern read_whole_tokens_function* const read_whole_tokens;
extern const kernel_stages stages;
}  // namespace two_largest_reader::sse4
namespace two_largest_reader::avx2 {
extern read_whole_tokens_function* const read_whole_tokens;
extern const kernel_stages stages;
}  // namespace two_largest_reader::avx2
namespace two_largest_reader::avx512 {
extern read_whole_tokens_function* const read_whole_tokens;
extern const kernel_stages stages;
}  // namespace two_largest_reader::avx512
namespace two_largest_reader::neon {
extern read_whole_tokens_function* const read_whole_tokens;
extern const kernel_stages stages;
}  // namespace two_largest_reader::neon

#endif
