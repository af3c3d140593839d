// What an x86 kernel's source begins with, once TWO_LARGEST_KERNEL_UNITS
// names its units: the intrinsics, the block loop's prelude
// (block_loop/begin.inl), and what the x86 kernels share, compiled in the
// kernel's region (SSSE3 and SSE4.1 are among every x86 kernel's units):
// the conversion in 16-byte vectors, and what the SSE4 and AVX2 kernels
// share.
// block_loop/end.inl closes the region.

// The compilers' workarounds, here as simdutf keeps them in its prelude.
// GCC 12 takes the undefined vectors that its own AVX-512 intrinsics start
// from for values that are, or may be, used uninitialised (its bug 105593,
// mended in GCC 13): the warnings name its headers, not a kernel's code,
// and only the AVX-512 kernel meets them.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#include <immintrin.h>

#include "reader/kernels/keep_last_bytes.hpp"
#include "reader/kernels/x86/nibble_tables.hpp"

#include "reader/kernels/block_loop/begin.inl"

#include "reader/kernels/x86/sse_conversion.inl"

// Built on sse_conversion.inl's batches and digits.
#include "reader/kernels/x86/batch_kernels.inl"
