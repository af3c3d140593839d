# TWO_LARGEST_COMPILER_HAS_AVX512: whether the compiler builds the AVX-512
# kernel's instructions in a region of their own, for the units the kernel
# is compiled for, read from src/reader/kernels/kernel_units.hpp (GCC 8,
# clang 8, Visual Studio 2019 and later do).
include(CheckCXXSourceCompiles)
file(STRINGS ${PROJECT_SOURCE_DIR}/src/reader/kernels/kernel_units.hpp avx512_units
     REGEX "^#define TWO_LARGEST_AVX512_UNITS ")
string(REGEX REPLACE "^#define TWO_LARGEST_AVX512_UNITS (\"[^\"]*\")$" "\\1" avx512_units "${avx512_units}")
check_cxx_source_compiles("
#include <immintrin.h>
#if defined(__GNUC__)
__attribute__((target(${avx512_units})))
#endif
int compress_and_count(const void* bytes) {
  const __m512i offsets = _mm512_maskz_compress_epi8(0x5, _mm512_loadu_si512(bytes));
  return _mm_cvtsi128_si32(_mm512_castsi512_si128(_mm512_lzcnt_epi64(offsets)));
}
int main() { return 0; }
" TWO_LARGEST_COMPILER_HAS_AVX512)
