#ifndef TWO_LARGEST_TESTS_CHILD_PROCESS_HPP
#define TWO_LARGEST_TESTS_CHILD_PROCESS_HPP

#include <cstddef>
#include <string>
#include <vector>

// Whether the programs of this build run under AddressSanitizer, whose
// shadow memory and allocator limits the memory tests must allow for.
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

struct child_options {
  std::vector<std::string> arguments = {};
  std::vector<std::string> environment = {};  // NAME=value, added to this process's
  const char* stdout_path = nullptr;          // a file to open instead of a pipe
  std::size_t address_space_limit = 0;        // bytes; 0 for none
};

struct child_result {
  std::string out;
  std::string err;
  int exit_status;  // -1 when a signal ended the child
  long peak_rss_kib;
};

// Runs the built two_largest with `input` on its standard input (a pipe that
// is closed once all of it has been written) and collects what it writes.
child_result run_two_largest(const std::string& input, const child_options& options = {});

#endif
