/*
 * Runs the program at TWO_LARGEST_BINARY as a child process and gathers its output, exit status
 * and peak memory. The parent forks, closes its copies of the child's pipe ends, then feeds the
 * input and drains both outputs from one poll loop. It waits for the child only after both outputs
 * have ended.
 */
#include "child_process.hpp"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iterator>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void exec_child(int in, int out, int err, const child_options& options) {
  if (options.stdout_path != nullptr) {
    out = open(options.stdout_path, O_WRONLY | O_CLOEXEC);
  }
  // The copies dup2 makes do not carry O_CLOEXEC, so they stay open across execv while the
  // original pipe ends close.
  dup2(in, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  // putenv keeps the pointer, not a copy, so the strings in options must last until execv.
  for (const std::string& setting : options.environment) {
    putenv(const_cast<char*>(setting.c_str()));
  }
  if (options.address_space_limit != 0) {
    const rlimit limit{options.address_space_limit, options.address_space_limit};
    setrlimit(RLIMIT_AS, &limit);
  }
  std::vector<char*> argv{const_cast<char*>(TWO_LARGEST_BINARY)};
  std::transform(options.arguments.begin(), options.arguments.end(), std::back_inserter(argv),
                 [](const std::string& argument) { return const_cast<char*>(argument.c_str()); });
  argv.push_back(nullptr);
  execv(TWO_LARGEST_BINARY, argv.data());
  // Reached only if execv fails; _exit skips the exit handlers and unflushed stdio buffers
  // inherited from the test process.
  _exit(127);
}

}  // namespace

child_result run_two_largest(const std::string& input, const child_options& options) {
  // The child may stop reading early; its closed pipe must not end the test.
  std::signal(SIGPIPE, SIG_IGN);
  int in[2];
  int out[2];
  int err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    std::abort();
  }
  const pid_t pid = fork();
  if (pid == 0) {
    exec_child(in[0], out[1], err[1], options);
  }
  close(in[0]);
  // If the parent kept this write end, or that of err, read would never report end of file and the
  // loop below would not finish.
  close(out[1]);
  close(err[1]);

  child_result result{};
  std::size_t written = 0;
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
  if (input.empty()) {
    close(in[1]);
    // poll ignores an entry whose descriptor is negative and zeroes its revents, so -1 marks a
    // finished stream.
    fds[2].fd = -1;
  }
  std::string* sinks[2] = {&result.out, &result.err};
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (poll(fds, 3, -1) < 0) {
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) {
        continue;
      }
      char chunk[65536];
      const ssize_t count = read(fds[i].fd, chunk, sizeof chunk);
      if (count <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        continue;
      }
      sinks[i]->append(chunk, static_cast<std::size_t>(count));
    }
    if (fds[2].revents != 0) {
      const ssize_t count = write(in[1], input.data() + written, input.size() - written);
      // A failed write, as when the child has closed its input, counts as all written, so the pipe
      // is closed below.
      written = count > 0 ? written + static_cast<std::size_t>(count) : input.size();
      if (written == input.size()) {
        close(in[1]);
        fds[2].fd = -1;
      }
    }
  }
  // The outputs can end before the input is used up; a child still reading then needs this close
  // to see end of input.
  if (fds[2].fd >= 0) {
    close(in[1]);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.peak_rss_kib = usage.ru_maxrss;
  return result;
}
