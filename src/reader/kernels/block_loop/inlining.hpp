#ifndef TWO_LARGEST_READER_KERNELS_BLOCK_LOOP_INLINING_HPP
#define TWO_LARGEST_READER_KERNELS_BLOCK_LOOP_INLINING_HPP

// TWO_LARGEST_ALWAYS_INLINE: inlined whatever the optimiser's estimate, for
// the kernels' helpers, which pay only inside their block loops.
// TWO_LARGEST_NOINLINE: never inlined, for their cold paths and their loops
// apart.

#if defined(_MSC_VER) && !defined(__clang__)
#define TWO_LARGEST_ALWAYS_INLINE __forceinline
#define TWO_LARGEST_NOINLINE __declspec(noinline)
#else
#define TWO_LARGEST_ALWAYS_INLINE inline __attribute__((always_inline))
#define TWO_LARGEST_NOINLINE __attribute__((noinline))
#endif

#endif
