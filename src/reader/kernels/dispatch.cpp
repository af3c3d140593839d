// The table of the reader's kernels, and the choice among them at run time
// from what the CPU reports.

#include "reader/kernels/dispatch.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include "reader/kernels/kernel_entries.hpp"

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#define TWO_LARGEST_X86_CPU
#if defined(_MSC_VER)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#endif

namespace {

// Every CPU of the family runs it: the portable kernel everywhere, NEON on
// every AArch64 CPU.
bool every_cpu() { return true; }

// What an x86 CPU reports, asked by CPUID and, for the registers the
// system saves, XGETBV. Compiled for the build's baseline, never for a
// kernel's unit.
#if defined(TWO_LARGEST_X86_CPU)

// Where CPUID reports a feature: the leaf, the register (EBX, ECX or EDX,
// 1 to 3) and the bit.
struct cpu_feature {
  std::uint32_t leaf;
  int cpuid_register;
  int bit;
};

constexpr int ebx = 1;
constexpr int ecx = 2;

constexpr cpu_feature ssse3{1, ecx, 9};
constexpr cpu_feature sse4_1{1, ecx, 19};
constexpr cpu_feature popcnt{1, ecx, 23};
constexpr cpu_feature osxsave{1, ecx, 27};  // the system lets XGETBV tell what it saves
constexpr cpu_feature bmi1{7, ebx, 3};
constexpr cpu_feature avx2{7, ebx, 5};
constexpr cpu_feature bmi2{7, ebx, 8};
constexpr cpu_feature avx512f{7, ebx, 16};
constexpr cpu_feature avx512cd{7, ebx, 28};
constexpr cpu_feature avx512bw{7, ebx, 30};
constexpr cpu_feature avx512vl{7, ebx, 31};
constexpr cpu_feature avx512vbmi2{7, ecx, 6};
constexpr cpu_feature lzcnt{0x80000001, ecx, 5};

// The register state the system saves on a switch (XCR0): SSE's XMM
// registers, AVX's upper halves of the YMM ones, and AVX-512's mask
// registers, upper halves of the ZMM registers and ZMM16 to ZMM31.
constexpr std::uint64_t xmm_state = std::uint64_t{1} << 1;
constexpr std::uint64_t ymm_state = std::uint64_t{1} << 2;
constexpr std::uint64_t opmask_state = std::uint64_t{1} << 5;
constexpr std::uint64_t zmm_upper_state = std::uint64_t{1} << 6;
constexpr std::uint64_t zmm_high_state = std::uint64_t{1} << 7;

// EAX to EDX of CPUID `leaf` (subleaf 0); all zeros where the CPU has no
// such leaf.
std::array<std::uint32_t, 4> cpuid(std::uint32_t leaf) {
#if defined(_MSC_VER)
  int highest[4];
  __cpuid(highest, static_cast<int>(leaf & 0x80000000U));
  if (static_cast<std::uint32_t>(highest[0]) < leaf) {
    return {};
  }
  int reported[4];
  __cpuidex(reported, static_cast<int>(leaf), 0);
  return {static_cast<std::uint32_t>(reported[0]), static_cast<std::uint32_t>(reported[1]),
          static_cast<std::uint32_t>(reported[2]), static_cast<std::uint32_t>(reported[3])};
#else
  std::array<std::uint32_t, 4> reported{};
  if (__get_cpuid_count(leaf, 0, &reported[0], &reported[1], &reported[2], &reported[3]) == 0) {
    return {};
  }
  return reported;
#endif
}

bool cpu_has(cpu_feature feature) {
  return ((cpuid(feature.leaf)[static_cast<std::size_t>(feature.cpuid_register)] >> feature.bit) & 1U) != 0;
}

// Whether the system saves every register state of `states`.
bool system_saves(std::uint64_t states) {
  if (!cpu_has(osxsave)) {
    return false;
  }
#if defined(_MSC_VER)
  const std::uint64_t saved = _xgetbv(0);
#else
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  const std::uint64_t saved = (std::uint64_t{high} << 32) | low;
#endif
  return (saved & states) == states;
}

[[maybe_unused]] bool cpu_has_sse4() { return cpu_has(ssse3) && cpu_has(sse4_1) && cpu_has(popcnt); }

[[maybe_unused]] bool cpu_has_avx2_and_bmi() {
  return cpu_has(avx2) && cpu_has(bmi1) && cpu_has(bmi2) && cpu_has(lzcnt) && cpu_has(popcnt) &&
         system_saves(xmm_state | ymm_state);
}

[[maybe_unused]] bool cpu_has_avx512() {
  return cpu_has_avx2_and_bmi() && cpu_has(avx512f) && cpu_has(avx512bw) && cpu_has(avx512vl) && cpu_has(avx512cd) &&
         cpu_has(avx512vbmi2) && system_saves(xmm_state | ymm_state | opmask_state | zmm_upper_state | zmm_high_state);
}

#endif

}  // namespace

// The kernels of this build, from the least to the best: the one list of
// them. Each kernel's row stands where CMake has compiled it
// (TWO_LARGEST_<NAME>_KERNEL), with what its CPU check asks for. Made on
// first use: the entry points are the kernels' own sources' constants.
std::span<const reader_kernel> compiled_kernels() {
  static const reader_kernel table[] = {
    {"portable", "nothing", portable_kernel::read_whole_tokens, every_cpu},
#if defined(TWO_LARGEST_SSE4_KERNEL)
    {"sse4", "SSSE3, SSE4.1 and POPCNT", sse4_kernel::read_whole_tokens, cpu_has_sse4},
#endif
#if defined(TWO_LARGEST_AVX2_KERNEL)
    {"avx2", "AVX2, BMI1, BMI2, LZCNT, POPCNT and the system's YMM state", avx2_kernel::read_whole_tokens,
     cpu_has_avx2_and_bmi},
#endif
#if defined(TWO_LARGEST_AVX512_KERNEL)
    {"avx512", "AVX-512 F, BW, VL, CD and VBMI2, what the AVX2 kernel needs, and the system's ZMM and mask state",
     avx512_kernel::read_whole_tokens, cpu_has_avx512},
#endif
#if defined(TWO_LARGEST_NEON_KERNEL)
    {"neon", "nothing", neon_kernel::read_whole_tokens, every_cpu},
#endif
  };
  return table;
}

std::span<const reader_kernel* const> runnable_kernels() {
  static const std::vector<const reader_kernel*> runnable = [] {
    std::vector<const reader_kernel*> kernels;
    for (const reader_kernel& kernel : compiled_kernels()) {
      if (kernel.cpu_runs_it()) {
        kernels.push_back(&kernel);
      }
    }
    return kernels;
  }();
  return runnable;
}

const reader_kernel& best_kernel() { return *runnable_kernels().back(); }
