#include "reader_kernels.hpp"

#if defined(TWO_LARGEST_X86_KERNELS) && defined(_MSC_VER)
#include <intrin.h>
#endif

namespace {

#if defined(TWO_LARGEST_X86_KERNELS)
#if defined(_MSC_VER)
// CPUID leaf 1 and leaf 7, and whether the system saves the YMM registers.
bool cpu_has_avx2_and_bmi() {
  int leaf1[4];
  int leaf7[4];
  __cpuid(leaf1, 1);
  __cpuidex(leaf7, 7, 0);
  const bool os_saves_ymm = (leaf1[2] & (1 << 27)) != 0 && (_xgetbv(0) & 0x6) == 0x6;
  const bool avx2 = (leaf7[1] & (1 << 5)) != 0;
  const bool bmi1 = (leaf7[1] & (1 << 3)) != 0;
  const bool bmi2 = (leaf7[1] & (1 << 8)) != 0;
  return os_saves_ymm && avx2 && bmi1 && bmi2;
}
bool cpu_has_sse2() {
  int leaf1[4];
  __cpuid(leaf1, 1);
  return (leaf1[3] & (1 << 26)) != 0;
}
#else
bool cpu_has_avx2_and_bmi() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}
bool cpu_has_sse2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2");
}
#endif
#endif

#if defined(TWO_LARGEST_X86_KERNELS)
// A benchmark's build may leave AVX2 out, to run as an x86 without it does.
#if defined(TWO_LARGEST_WITHOUT_AVX2)
constexpr bool avx2_wanted = false;
#else
constexpr bool avx2_wanted = true;
#endif
#endif

std::vector<kernel_level> find_runnable_levels() {
  std::vector<kernel_level> levels{kernel_level::portable};
#if defined(TWO_LARGEST_X86_KERNELS)
  if (cpu_has_sse2()) {
    levels.push_back(kernel_level::sse2);
    if (avx2_wanted && cpu_has_avx2_and_bmi()) {
      levels.push_back(kernel_level::avx2);
    }
  }
#endif
#if defined(TWO_LARGEST_NEON_KERNEL)
  // Every AArch64 CPU has Advanced SIMD.
  levels.push_back(kernel_level::neon);
#endif
  return levels;
}

}  // namespace

const std::vector<kernel_level>& runnable_kernel_levels() {
  static const std::vector<kernel_level> levels = find_runnable_levels();
  return levels;
}

kernel_level best_kernel_level() {
  static const kernel_level best = runnable_kernel_levels().back();
  return best;
}

std::size_t read_whole_tokens(kernel_level level, const char* buffer, std::size_t& begin, std::size_t end,
                              std::int32_t* values, std::size_t k, std::size_t count) {
  switch (level) {
#if defined(TWO_LARGEST_X86_KERNELS)
    case kernel_level::sse2:
      return sse2_kernel::read_whole_tokens(buffer, begin, end, values, k, count);
    case kernel_level::avx2:
      return avx2_kernel::read_whole_tokens(buffer, begin, end, values, k, count);
#else
    case kernel_level::sse2:
    case kernel_level::avx2:
#endif
#if defined(TWO_LARGEST_NEON_KERNEL)
    case kernel_level::neon:
      return neon_kernel::read_whole_tokens(buffer, begin, end, values, k, count);
#else
    case kernel_level::neon:
#endif
    case kernel_level::portable:
      break;
  }
  return portable_kernel::read_whole_tokens(buffer, begin, end, values, k, count);
}
