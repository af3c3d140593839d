// The table of the reader's kernels, and the choice among them at run time
// from what the CPU reports.

#include "reader/kernels/dispatch.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "reader/kernels/kernel_entries.hpp"
#include "reader/kernels/kernel_units.hpp"

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#define TWO_LARGEST_X86_CPU
#if defined(_MSC_VER)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#endif

namespace {

// Calls `each` with every name of a comma-separated list of units.
template <class function>
constexpr void for_each_unit(std::string_view units, function each) {
  while (!units.empty()) {
    const std::size_t comma = units.find(',');
    each(units.substr(0, comma));
    units = comma == std::string_view::npos ? std::string_view{} : units.substr(comma + 1);
  }
}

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

constexpr cpu_feature osxsave{1, ecx, 27};  // the system lets XGETBV tell what it saves

// The register state the system saves on a switch (XCR0): SSE's XMM
// registers, AVX's upper halves of the YMM ones, and AVX-512's mask
// registers, upper halves of the ZMM registers and ZMM16 to ZMM31.
constexpr std::uint64_t xmm_state = std::uint64_t{1} << 1;
constexpr std::uint64_t ymm_state = std::uint64_t{1} << 2;
constexpr std::uint64_t opmask_state = std::uint64_t{1} << 5;
constexpr std::uint64_t zmm_upper_state = std::uint64_t{1} << 6;
constexpr std::uint64_t zmm_high_state = std::uint64_t{1} << 7;
constexpr std::uint64_t avx_state = xmm_state | ymm_state;
constexpr std::uint64_t avx512_state = avx_state | opmask_state | zmm_upper_state | zmm_high_state;

// A unit by its target name: its name in words, where CPUID reports it, and
// the register state it needs the system to save.
struct cpu_unit {
  std::string_view name;
  std::string_view in_words;
  cpu_feature feature;
  std::uint64_t state;
};

constexpr cpu_unit cpu_units[] = {
    {"ssse3", "SSSE3", {1, ecx, 9}, 0},
    {"sse4.1", "SSE4.1", {1, ecx, 19}, 0},
    {"popcnt", "POPCNT", {1, ecx, 23}, 0},
    {"bmi", "BMI1", {7, ebx, 3}, 0},
    {"avx2", "AVX2", {7, ebx, 5}, avx_state},
    {"bmi2", "BMI2", {7, ebx, 8}, 0},
    {"avx512f", "AVX-512 F", {7, ebx, 16}, avx512_state},
    {"avx512cd", "AVX-512 CD", {7, ebx, 28}, avx512_state},
    {"avx512bw", "AVX-512 BW", {7, ebx, 30}, avx512_state},
    {"avx512vl", "AVX-512 VL", {7, ebx, 31}, avx512_state},
    {"avx512vbmi", "AVX-512 VBMI", {7, ecx, 1}, avx512_state},
    {"avx512vbmi2", "AVX-512 VBMI2", {7, ecx, 6}, avx512_state},
    {"lzcnt", "LZCNT", {0x80000001, ecx, 5}, 0},
};

// The unit called `name`, or null.
constexpr const cpu_unit* unit_named(std::string_view name) {
  const auto* const unit = std::ranges::find(cpu_units, name, &cpu_unit::name);
  return unit != std::end(cpu_units) ? unit : nullptr;
}

// Whether every unit of `units` is in cpu_units.
constexpr bool all_units_known(std::string_view units) {
  bool known = true;
  for_each_unit(units, [&](std::string_view name) { known = known && unit_named(name) != nullptr; });
  return known;
}

static_assert(all_units_known(TWO_LARGEST_SSE4_UNITS) && all_units_known(TWO_LARGEST_AVX2_UNITS) &&
                  all_units_known(TWO_LARGEST_AVX512_UNITS),
              "a kernel's unit that the dispatch cannot ask the CPU for");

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

bool cpu_has_units(std::string_view units) {
  bool has = true;
  std::uint64_t state = 0;
  for_each_unit(units, [&](std::string_view name) {
    const cpu_unit& unit = *unit_named(name);
    has = has && cpu_has(unit.feature);
    state |= unit.state;
  });
  return has && (state == 0 || system_saves(state));
}

std::string units_in_words(std::string_view units) {
  std::vector<std::string_view> words;
  std::uint64_t state = 0;
  for_each_unit(units, [&](std::string_view name) {
    const cpu_unit& unit = *unit_named(name);
    words.push_back(unit.in_words);
    state |= unit.state;
  });
  if (state != 0) {
    words.emplace_back((state & zmm_upper_state) != 0 ? "the system's YMM, ZMM and mask state"
                                                      : "the system's YMM state");
  }
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    text += i == 0 ? "" : i + 1 == words.size() ? " and " : ", ";
    text += words[i];
  }
  return text;
}

#else

// Every kernel of another family runs on each of its CPUs.
bool cpu_has_units(std::string_view /*units*/) { return true; }

std::string units_in_words(std::string_view /*units*/) { return ""; }

#endif

}  // namespace

// The kernels of this build, from the least to the best: the one list of
// them. Each kernel's row stands where CMake has compiled it
// (TWO_LARGEST_<NAME>_KERNEL). Made on first use: the entry points are the
// kernels' own sources' constants.
std::span<const reader_kernel> compiled_kernels() {
  static const std::vector<reader_kernel> table = [] {
    std::vector<reader_kernel> kernels{{"portable", "", portable_kernel::read_whole_tokens}};
#if defined(TWO_LARGEST_SSE4_KERNEL)
    kernels.push_back({"sse4", TWO_LARGEST_SSE4_UNITS, sse4_kernel::read_whole_tokens});
#endif
#if defined(TWO_LARGEST_AVX2_KERNEL)
    kernels.push_back({"avx2", TWO_LARGEST_AVX2_UNITS, avx2_kernel::read_whole_tokens});
#endif
#if defined(TWO_LARGEST_AVX512_KERNEL)
    kernels.push_back({"avx512", TWO_LARGEST_AVX512_UNITS, avx512_kernel::read_whole_tokens});
#endif
#if defined(TWO_LARGEST_NEON_KERNEL)
    kernels.push_back({"neon", "", neon_kernel::read_whole_tokens});
#endif
    return kernels;
  }();
  return table;
}

const reader_kernel* compiled_kernel_named(std::string_view name) {
  const std::span<const reader_kernel> kernels = compiled_kernels();
  const auto kernel = std::ranges::find_if(kernels, [&](const reader_kernel& k) { return k.name == name; });
  return kernel != kernels.end() ? &*kernel : nullptr;
}

bool cpu_runs(const reader_kernel& kernel) { return cpu_has_units(kernel.units); }

std::string cpu_needs(const reader_kernel& kernel) {
  const std::string needs = units_in_words(kernel.units);
  return needs.empty() ? "nothing" : needs;
}

std::span<const reader_kernel* const> runnable_kernels() {
  static const std::vector<const reader_kernel*> runnable = [] {
    std::vector<const reader_kernel*> kernels;
    for (const reader_kernel& kernel : compiled_kernels()) {
      if (cpu_runs(kernel)) {
        kernels.push_back(&kernel);
      }
    }
    return kernels;
  }();
  return runnable;
}

const reader_kernel& best_kernel() { return *runnable_kernels().back(); }
