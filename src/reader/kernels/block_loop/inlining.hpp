#ifndef TWO_LARGEST_READER_KERNELS_BLOCK_LOOP_INLINING_HPP
#define TWO_LARGEST_READER_KERNELS_BLOCK_LOOP_INLINING_HPP

// TWO_LARGEST_ALWAYS_INLINE: inlined whatever the optimiser's estimate, for
// the kernels' helpers, which pay only inside their block loops.
// TWO_LARGEST_NOINLINE: never inlined, for their cold paths and their loops
// apart. TWO_LARGEST_OPAQUE(value): the value, in a general register, as the
// optimiser may not see through, so that it does not rebuild it into its
// uses.

#if defined(_MSC_VER) && !defined(__clang__)
#define TWO_LARGEST_ALWAYS_INLINE __forceinline
#define TWO_LARGEST_NOINLINE __declspec(noinline)
#define TWO_LARGEST_OPAQUE(value) static_cast<void>(value)
#else
#define TWO_LARGEST_ALWAYS_INLINE inline __attribute__((always_inline))
#define TWO_LARGEST_NOINLINE __attribute__((noinline))
#define TWO_LARGEST_OPAQUE(value) __asm__("" : "+r"(value))
#endif

#endif
