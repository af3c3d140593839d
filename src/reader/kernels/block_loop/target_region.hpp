#ifndef TWO_LARGEST_READER_KERNELS_BLOCK_LOOP_TARGET_REGION_HPP
#define TWO_LARGEST_READER_KERNELS_BLOCK_LOOP_TARGET_REGION_HPP

// TWO_LARGEST_TARGET_REGION(units) ... TWO_LARGEST_END_TARGET_REGION: every
// function between them is compiled for the vector units named (GCC's and
// clang's target names, "avx2,bmi"), whatever the build's baseline, the way
// simdjson opens a CPU's region; the dispatch runs such code only where the
// CPU has the units. MSVC compiles any intrinsic anywhere and needs neither.

#define TWO_LARGEST_PRAGMA(...) _Pragma(#__VA_ARGS__)

#if defined(__clang__)
#define TWO_LARGEST_TARGET_REGION(units) \
  TWO_LARGEST_PRAGMA(clang attribute push(__attribute__((target(units))), apply_to = function))
#define TWO_LARGEST_END_TARGET_REGION TWO_LARGEST_PRAGMA(clang attribute pop)
#elif defined(__GNUC__)
#define TWO_LARGEST_TARGET_REGION(units) TWO_LARGEST_PRAGMA(GCC push_options) TWO_LARGEST_PRAGMA(GCC target(units))
#define TWO_LARGEST_END_TARGET_REGION TWO_LARGEST_PRAGMA(GCC pop_options)
#else
#define TWO_LARGEST_TARGET_REGION(units)
#define TWO_LARGEST_END_TARGET_REGION
#endif

#endif
