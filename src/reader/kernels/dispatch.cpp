// The table of the reader's kernels, and the choice among them at start from
// what the CPU reports. Each kernel's units are parsed when the program is
// built; the CPU is asked once, at start, each CPUID leaf and XGETBV once.

#include "reader/kernels/dispatch.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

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

// Named in the build error of a kernel whose unit the dispatch cannot ask
// the CPU for: called where no constant may call it, and never defined.
void unit_that_the_dispatch_cannot_ask_the_cpu_for();

namespace two_largest_reader {

namespace {

#if defined(TWO_LARGEST_X86_CPU)

// The leaves of CPUID that report the units, each asked once.
enum class cpuid_leaf : std::uint8_t { features, extended_features, amd_features };

// Where CPUID reports a feature: the leaf, the register (EBX, ECX or EDX,
// 1 to 3) and the bit.
struct cpu_feature {
  cpuid_leaf leaf;
  int cpuid_register;
  int bit;
};

constexpr int ebx = 1;
constexpr int ecx = 2;

constexpr cpu_feature osxsave{cpuid_leaf::features, ecx, 27};  // the system lets XGETBV tell what it saves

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

// A unit by its target name: where CPUID reports it, and the register
// state it needs the system to save.
struct cpu_unit {
  std::string_view name;
  cpu_feature feature;
  std::uint64_t state;
};

constexpr cpu_unit cpu_units[] = {
    {"ssse3", {cpuid_leaf::features, ecx, 9}, 0},
    {"sse4.1", {cpuid_leaf::features, ecx, 19}, 0},
    {"popcnt", {cpuid_leaf::features, ecx, 23}, 0},
    {"bmi", {cpuid_leaf::extended_features, ebx, 3}, 0},
    {"avx2", {cpuid_leaf::extended_features, ebx, 5}, avx_state},
    {"bmi2", {cpuid_leaf::extended_features, ebx, 8}, 0},
    {"avx512f", {cpuid_leaf::extended_features, ebx, 16}, avx512_state},
    {"avx512cd", {cpuid_leaf::extended_features, ebx, 28}, avx512_state},
    {"avx512bw", {cpuid_leaf::extended_features, ebx, 30}, avx512_state},
    {"avx512vl", {cpuid_leaf::extended_features, ebx, 31}, avx512_state},
    {"avx512vbmi", {cpuid_leaf::extended_features, ecx, 1}, avx512_state},
    {"avx512vbmi2", {cpuid_leaf::extended_features, ecx, 6}, avx512_state},
    {"lzcnt", {cpuid_leaf::amd_features, ecx, 5}, 0},
};
static_assert(std::size(cpu_units) <= 32, "a set of units is 32 bits");

// The set of `units`, a comma-separated list of target names, a bit a unit
// of cpu_units. A name it does not know ends the evaluation, so that a
// kernel needing a unit the dispatch cannot ask the CPU for does not build
// (each row of the table takes it as a template argument).
constexpr std::uint32_t unit_bits_of(std::string_view units) {
  std::uint32_t bits = 0;
  while (!units.empty()) {
    const std::size_t comma = units.find(',');
    const std::string_view name = units.substr(0, comma);
    const auto* const unit = std::ranges::find(cpu_units, name, &cpu_unit::name);
    if (unit == std::end(cpu_units)) {
      unit_that_the_dispatch_cannot_ask_the_cpu_for();
    }
    bits |= std::uint32_t{1} << (unit - std::begin(cpu_units));
    units = comma == std::string_view::npos ? std::string_view{} : units.substr(comma + 1);
  }
  return bits;
}

// The register state that the units of `bits` need the system to save.
constexpr std::uint64_t state_of(std::uint32_t bits) {
  std::uint64_t state = 0;
  for (std::size_t i = 0; i < std::size(cpu_units); ++i) {
    state |= (bits >> i & 1U) != 0 ? cpu_units[i].state : 0;
  }
  return state;
}

// What this CPU has of cpu_units, and the register state the system saves.
struct cpu_report {
  std::uint32_t unit_bits;
  std::uint64_t saved_state;
};

// EAX to EDX of CPUID `leaf` (subleaf 0), which the CPU must report.
std::array<std::uint32_t, 4> cpuid(std::uint32_t leaf) {
  std::array<std::uint32_t, 4> reported{};
#if defined(_MSC_VER)
  int registers[4];
  __cpuidex(registers, static_cast<int>(leaf), 0);
  std::ranges::transform(registers, reported.begin(), [](int r) { return static_cast<std::uint32_t>(r); });
#else
  __cpuid_count(leaf, 0, reported[0], reported[1], reported[2], reported[3]);
#endif
  return reported;
}

// Asks the CPU: the highest basic and extended leaves, each leaf of
// cpuid_leaf where the CPU has it (all zeros where not), and XGETBV where
// the system lets it tell.
cpu_report read_cpu() {
  constexpr std::uint32_t extended = 0x80000000U;
  const std::uint32_t highest_basic = cpuid(0)[0];
  const std::uint32_t highest_extended = cpuid(extended)[0];
  const auto leaf_if = [](bool has, std::uint32_t leaf) { return has ? cpuid(leaf) : std::array<std::uint32_t, 4>{}; };
  const std::array<std::array<std::uint32_t, 4>, 3> leaves = {
      leaf_if(highest_basic >= 1, 1), leaf_if(highest_basic >= 7, 7),
      leaf_if(highest_extended >= (extended | 1), extended | 1)};
  const auto has = [&leaves](cpu_feature feature) {
    return (leaves[static_cast<std::size_t>(feature.leaf)][static_cast<std::size_t>(feature.cpuid_register)] >>
                feature.bit &
            1U) != 0;
  };
  cpu_report report{0, 0};
  for (std::size_t i = 0; i < std::size(cpu_units); ++i) {
    report.unit_bits |= has(cpu_units[i].feature) ? std::uint32_t{1} << i : 0;
  }
  if (has(osxsave)) {
#if defined(_MSC_VER)
    report.saved_state = _xgetbv(0);
#else
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    report.saved_state = (std::uint64_t{high} << 32) | low;
#endif
  }
  return report;
}

bool runs_on(const reader_kernel& kernel, cpu_report cpu) {
  const std::uint64_t state = state_of(kernel.unit_bits);
  return (cpu.unit_bits & kernel.unit_bits) == kernel.unit_bits && (cpu.saved_state & state) == state;
}

#else

// Every kernel of another family runs on each of its CPUs.
constexpr std::uint32_t unit_bits_of(std::string_view /*units*/) { return 0; }

struct cpu_report {};
cpu_report read_cpu() { return {}; }
bool runs_on(const reader_kernel& /*kernel*/, cpu_report /*cpu*/) { return true; }

#endif

// A kernel's row of the table, its units parsed when the program is built.
template <std::uint32_t unit_bits>
constexpr reader_kernel row_of(const char* name, const char* units, const char* needs,
                               read_whole_tokens_function* entry, const kernel_stages* stages) {
  return {name, units, needs, unit_bits, entry, stages};
}

// The row of the kernel whose namespace is `kernel`.
#define TWO_LARGEST_KERNEL_ROW(kernel, units, needs) \
  row_of<unit_bits_of(units)>(#kernel, units, needs, kernel::read_whole_tokens, &kernel::stages)

// The kernels of this build, from the least to the best: the one list of
// them, each with what it needs in words. Each kernel's row stands where
// CMake has compiled it (TWO_LARGEST_<NAME>_KERNEL). Initialised at start,
// from the kernels' entries, constants of their own sources; so are the
// two below.
const reader_kernel compiled[] = {
    TWO_LARGEST_KERNEL_ROW(portable, "", "nothing"),
#if defined(TWO_LARGEST_SSE4_KERNEL)
    TWO_LARGEST_KERNEL_ROW(sse4, TWO_LARGEST_SSE4_UNITS, "SSSE3, SSE4.1 and POPCNT"),
#endif
#if defined(TWO_LARGEST_AVX2_KERNEL)
    TWO_LARGEST_KERNEL_ROW(avx2, TWO_LARGEST_AVX2_UNITS, "AVX2, BMI1, BMI2, LZCNT, POPCNT and the system's YMM state"),
#endif
#if defined(TWO_LARGEST_AVX512_KERNEL)
    TWO_LARGEST_KERNEL_ROW(avx512, TWO_LARGEST_AVX512_UNITS,
                           "AVX-512 F, BW, VL, CD, VBMI and VBMI2, AVX2, BMI1, BMI2, LZCNT, POPCNT and the system's "
                           "YMM, ZMM and mask state"),
#endif
#if defined(TWO_LARGEST_NEON_KERNEL)
    TWO_LARGEST_KERNEL_ROW(neon, "", "nothing"),
#endif
};

#undef TWO_LARGEST_KERNEL_ROW

// What this CPU reports, asked once.
const cpu_report this_cpu = read_cpu();

// The kernels this CPU runs, in the table's order.
struct kernel_list {
  std::array<const reader_kernel*, std::size(compiled)> kernels;
  std::size_t count;
};

kernel_list find_runnable() {
  kernel_list found{{}, 0};
  for (const reader_kernel& kernel : compiled) {
    if (runs_on(kernel, this_cpu)) {
      found.kernels[found.count++] = &kernel;
    }
  }
  return found;
}

const kernel_list runnable = find_runnable();

}  // namespace

std::span<const reader_kernel> compiled_kernels() { return compiled; }

const reader_kernel* compiled_kernel_named(std::string_view name) {
  const auto* const kernel = std::ranges::find_if(compiled, [&](const reader_kernel& k) { return k.name == name; });
  return kernel != std::end(compiled) ? kernel : nullptr;
}

bool cpu_runs(const reader_kernel& kernel) { return runs_on(kernel, this_cpu); }

std::span<const reader_kernel* const> runnable_kernels() { return {runnable.kernels.data(), runnable.count}; }

const reader_kernel& best_kernel() { return *runnable.kernels[runnable.count - 1]; }

}  // namespace two_largest_reader
