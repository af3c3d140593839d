#ifndef TWO_LARGEST_TESTS_SUPPORT_PROGRAM_UNDER_TEST_HPP
#define TWO_LARGEST_TESTS_SUPPORT_PROGRAM_UNDER_TEST_HPP

#include <string>
#include <vector>

// The command line that starts the built two_largest: through the cross
// build's emulator, where there is one.
std::vector<std::string> program_command();

// The command line that starts the built program with a kernel named
// (two_largest_with_kernel), before the name.
std::vector<std::string> runner_command();

// The command line that starts the built program with the kernel called
// `kernel`.
std::vector<std::string> program_with_kernel_command(const std::string& kernel);

// Whether the program runs under an emulator, where an address-space limit
// or a peak RSS measures the emulator rather than the program.
bool program_under_emulator();

// Whether this build runs under AddressSanitizer, whose shadow memory and
// allocator limits the memory tests must allow for, and which no emulator
// runs.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool under_address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool under_address_sanitizer = true;
#else
inline constexpr bool under_address_sanitizer = false;
#endif
#else
inline constexpr bool under_address_sanitizer = false;
#endif

// The program's command line as a shell would take it, each word quoted.
std::string program_command_for_shell();

#endif
