#ifndef TWO_LARGEST_TESTS_CHILD_PROCESS_HPP
#define TWO_LARGEST_TESTS_CHILD_PROCESS_HPP

#include <cstddef>
#include <string>
#include <vector>

struct child_options {
  std::vector<std::string> arguments = {};
  const char* stdout_path = nullptr;  // a file to open instead of a pipe
  std::size_t address_space_limit = 0;  // bytes; 0 for none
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
