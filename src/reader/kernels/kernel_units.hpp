#ifndef TWO_LARGEST_READER_KERNELS_KERNEL_UNITS_HPP
#define TWO_LARGEST_READER_KERNELS_KERNEL_UNITS_HPP

// The units each x86 kernel is compiled for, by GCC's and clang's target
// names: the one list of them. The kernel's source opens its region for
// them, its row in dispatch.cpp asks the CPU for each of them (and for the
// register state they need), and cmake/compiler_has_avx512.cmake reads the
// AVX-512 kernel's here. A kernel of another family that every CPU of it
// runs has none.

#define TWO_LARGEST_SSE4_UNITS "ssse3,sse4.1,popcnt"
#define TWO_LARGEST_AVX2_UNITS "avx2,bmi,bmi2,lzcnt,popcnt"
#define TWO_LARGEST_AVX512_UNITS "avx512f,avx512bw,avx512vl,avx512cd,avx512vbmi,avx512vbmi2,avx2,bmi,bmi2,lzcnt,popcnt"

#endif
