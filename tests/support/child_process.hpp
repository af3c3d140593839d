#ifndef TWO_LARGEST_TESTS_SUPPORT_CHILD_PROCESS_HPP
#define TWO_LARGEST_TESTS_SUPPORT_CHILD_PROCESS_HPP

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// How long a child may take before a test gives up on it: far beyond any
// good run, even under an emulator or a sanitizer.
inline constexpr std::chrono::seconds child_deadline{60};

// Replaces this (forked) process with `command`; exits 127 if it cannot.
[[noreturn]] void exec_command(const std::vector<std::string>& command);

struct child_options {
  std::vector<std::string> program = {};   // the command in place of the built two_largest's
  std::vector<std::string> emulator = {};  // the words that run the program, as {"qemu-x86_64", "-cpu", "Nehalem"}
  std::vector<std::string> arguments = {};
  std::vector<std::string> environment = {};  // NAME=value, added to this process's
  bool input_from_file = false;               // standard input a file that holds `input`, not a pipe
  const char* stdout_path = nullptr;          // a file to open instead of a pipe
  bool stdout_closed = false;                 // no standard output at all
  bool stdout_reader_gone = false;            // a pipe whose reader has closed it
  // Standard output a pipe handed over with O_NONBLOCK and full to the brim
  // when the child starts, so that its first write would block; drained
  // only once output_delay has passed, output_read_size bytes a read.
  bool full_nonblocking_output = false;
  std::chrono::milliseconds output_delay{0};
  std::size_t output_read_size = 65536;
  std::size_t address_space_limit = 0;  // bytes; 0 for none
  bool nonblocking_input = false;       // the input pipe handed over with O_NONBLOCK
  // Input is written only once the child has written something and this
  // much more time has passed, so that its first read finds no input.
  std::chrono::milliseconds input_delay{0};
  // Input written in pieces of this many bytes at most, this long apart: a
  // slow writer. 0: as much as the pipe takes.
  std::size_t input_piece_bytes = 0;
  std::chrono::milliseconds input_piece_delay{0};
  bool input_kept_open = false;  // the input pipe not closed once written, until the child ends
  // The system refuses the child and what it runs a pipe's new capacity
  // (a seccomp filter that fails F_SETPIPE_SZ with EPERM), where it can.
  bool pipe_widening_refused = false;
};

struct child_result {
  std::string out;
  std::string err;
  int exit_status;  // -1 when a signal or the deadline ended the child
  int end_signal;   // the signal that ended it, or 0
  long peak_rss_kib;
  int input_pipe_bytes;  // with input_kept_open: the input pipe's capacity once the child ended
};

// Whether this build can refuse a child a pipe's new capacity
// (child_options::pipe_widening_refused).
bool can_refuse_pipe_widening();

// Runs the built two_largest with `input` on its standard input (a pipe that
// is closed once all of it has been written) and collects what it writes.
child_result run_two_largest(const std::string& input, const child_options& options = {});

#endif
