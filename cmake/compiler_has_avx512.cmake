# TWO_LARGEST_COMPILER_HAS_AVX512: whether the compiler builds the AVX-512
# kernel's instructions in a region of their own, as the kernel asks for
# them (GCC 8, clang 8, Visual Studio 2019 and later do).
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([=[
#include <immintrin.h>
#if defined(__GNUC__)
__attribute__((target("avx512f,avx512bw,avx512vl,avx512cd,avx512vbmi2")))
#endif
int compress_and_count(const void* bytes) {
  const __m512i offsets = _mm512_maskz_compress_epi8(0x5, _mm512_loadu_si512(bytes));
  return _mm_cvtsi128_si32(_mm512_castsi512_si128(_mm512_lzcnt_epi64(offsets)));
}
int main() { return 0; }
]=] TWO_LARGEST_COMPILER_HAS_AVX512)
