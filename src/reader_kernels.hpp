#ifndef TWO_LARGEST_READER_KERNELS_HPP
#define TWO_LARGEST_READER_KERNELS_HPP

// The integer reader's fast path, one kernel for each vector unit, chosen
// once at run time from what the CPU reports. Each kernel takes the tokens
// that lie whole inside a buffer; the byte-at-a-time scan takes the rest.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "int_reader.hpp"

enum class kernel_level : std::uint8_t {
  portable,  // a word at a time, on any CPU
  sse2,      // x86: 16-byte vectors
  avx2,      // x86: 32-byte vectors, BMI1 and BMI2, SSSE3's multiply-add
  neon,      // AArch64: 16-byte vectors
};

// The levels that this build has and this CPU runs, the best last.
const std::vector<kernel_level>& runnable_kernel_levels();

// The best of them, found once.
kernel_level best_kernel_level();

// Reads values[k ..] from the tokens that lie whole in buffer[begin, end)
// and that the kernel takes (a sign and digits, white space around), and
// returns the new k; at most `count` values in all. Leaves `begin` at the
// first byte not taken: white space, or a token for the byte-at-a-time scan.
// Loads no byte outside buffer[0, end).
std::size_t read_whole_tokens(kernel_level level, const char* buffer, std::size_t& begin, std::size_t end,
                              std::int32_t* values, std::size_t k, std::size_t count);

// The kernels themselves, each in a namespace of its level's name, with
// the signature and the promise of read_whole_tokens.
namespace portable_kernel {
std::size_t read_whole_tokens(const char* buffer, std::size_t& begin, std::size_t end, std::int32_t* values,
                              std::size_t k, std::size_t count);
}
namespace sse2_kernel {
std::size_t read_whole_tokens(const char* buffer, std::size_t& begin, std::size_t end, std::int32_t* values,
                              std::size_t k, std::size_t count);
}
namespace avx2_kernel {
std::size_t read_whole_tokens(const char* buffer, std::size_t& begin, std::size_t end, std::int32_t* values,
                              std::size_t k, std::size_t count);
}
namespace neon_kernel {
std::size_t read_whole_tokens(const char* buffer, std::size_t& begin, std::size_t end, std::int32_t* values,
                              std::size_t k, std::size_t count);
}

#endif
