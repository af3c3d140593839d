// What every kernel's source begins with, once its unit's intrinsics header
// is in, TWO_LARGEST_KERNEL names it and TWO_LARGEST_KERNEL_UNITS its units
// (kernel_units.hpp), where it has any: the headers that the block loop and
// the kernels use, then the kernel's namespace (two_largest_reader::avx2,
// as simdjson's begin.h opens simdjson::haswell) and its target region, and
// the block loop inside them, so that the loop is compiled for the
// kernel's units. The headers come before the region, so that nothing they
// define is compiled for one unit and shared with code compiled for
// another. block_loop/end.inl closes the region and the namespace.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "reader/kernels/block_loop/inlining.hpp"
#include "reader/kernels/block_loop/pass_shape.hpp"
#include "reader/kernels/block_loop/target_region.hpp"
#include "reader/kernels/kernel_contract.hpp"
#include "reader/kernels/kernel_entries.hpp"
#include "reader/kernels/kernel_stages.hpp"
#include "reader/kernels/kernel_units.hpp"
#include "reader/kernels/word_tricks.hpp"
#include "reader/token_rules.hpp"

namespace two_largest_reader::TWO_LARGEST_KERNEL {

#if defined(TWO_LARGEST_KERNEL_UNITS)
TWO_LARGEST_TARGET_REGION(TWO_LARGEST_KERNEL_UNITS)
#endif

#include "reader/kernels/block_loop/block_loop.inl"
