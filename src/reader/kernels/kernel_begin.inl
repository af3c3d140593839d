// Opens a kernel's source, as simdjson's begin.h opens a CPU's: the headers
// that every kernel uses, then the region compiled for the kernel's units,
// and in it the block loop and its batches, so that they are compiled for
// those units too. kernel_end.inl closes the region.
//
// A kernel's source includes its unit's intrinsics header first; where its
// unit is not the build's baseline, it defines TWO_LARGEST_KERNEL_UNITS (the
// target's units, as target_region.hpp takes them) before this file.
// Everything here has internal linkage, so that nothing compiled for one
// unit is shared with code compiled for another.

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

#include "reader/kernels/blocks.hpp"
#include "reader/kernels/kernel_entries.hpp"
#include "reader/kernels/target_region.hpp"
#include "reader/kernels/word_tricks.hpp"
#include "reader/token_rules.hpp"

#if defined(TWO_LARGEST_KERNEL_UNITS)
TWO_LARGEST_TARGET_REGION(TWO_LARGEST_KERNEL_UNITS)
#endif

#include "reader/kernels/block_loop.inl"

// Its batches, which call the loop's careful pass.
#include "reader/kernels/batches.inl"
