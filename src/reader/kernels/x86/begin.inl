// What an x86 kernel's source begins with, once TWO_LARGEST_KERNEL_UNITS
// names its units: the intrinsics, the block loop's prelude
// (block_loop/begin.inl), and what the x86 kernels share, compiled in the
// kernel's region (SSSE3 and SSE4.1 are among every x86 kernel's units).
// block_loop/end.inl closes the region.

#include <immintrin.h>

#include "reader/kernels/keep_last_bytes.hpp"
#include "reader/kernels/x86/nibble_tables.hpp"

#include "reader/kernels/block_loop/begin.inl"

#include "reader/kernels/x86/sse_conversion.inl"
