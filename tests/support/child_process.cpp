#include "child_process.hpp"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "program_under_test.hpp"
#include "temporary_file.hpp"

void exec_command(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  std::ranges::transform(command, std::back_inserter(argv),
                         [](const std::string& word) { return const_cast<char*>(word.c_str()); });
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

namespace {

// Waits for `pid` to end, and kills it when child_deadline passes first.
// Returns the waitpid status, or -1 after the deadline.
int wait_with_deadline(pid_t pid, long& peak_rss_kib) {
  const auto deadline = std::chrono::steady_clock::now() + child_deadline;
  for (;;) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, WNOHANG, &usage) == pid) {
      peak_rss_kib = usage.ru_maxrss;
      return status;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

[[noreturn]] void exec_child(int in, int out, int err, const child_options& options) {
  if (options.stdout_path != nullptr) {
    out = open(options.stdout_path, O_WRONLY | O_CLOEXEC);
    if (out < 0) {
      _exit(127);
    }
  }
  if (options.stdout_closed) {
    out = -1;
  }
  if (options.nonblocking_input) {
    fcntl(in, F_SETFL, fcntl(in, F_GETFL) | O_NONBLOCK);
  }
  dup2(in, STDIN_FILENO);
  if (out >= 0) {
    dup2(out, STDOUT_FILENO);
  } else {
    close(STDOUT_FILENO);
  }
  dup2(err, STDERR_FILENO);
  // As a shell starts it: a closed pipe ends it, though the test ignores
  // that for itself.
  std::signal(SIGPIPE, SIG_DFL);
  for (const std::string& setting : options.environment) {
    putenv(const_cast<char*>(setting.c_str()));
  }
  if (options.address_space_limit != 0) {
    const rlimit limit{options.address_space_limit, options.address_space_limit};
    setrlimit(RLIMIT_AS, &limit);
  }
  std::vector<std::string> command = options.emulator;
  const std::vector<std::string> program = options.program.empty() ? program_command() : options.program;
  command.insert(command.end(), program.begin(), program.end());
  command.insert(command.end(), options.arguments.begin(), options.arguments.end());
  exec_command(command);
}

// Writes to the non-blocking `fd` until it takes no more; returns the count.
std::size_t fill_to_the_brim(int fd) {
  std::size_t filled = 0;
  const std::string page(4096, '.');
  // Whole pages, then single bytes into what is left of the last.
  for (const std::size_t size : {page.size(), std::size_t{1}}) {
    ssize_t written = 0;
    while ((written = write(fd, page.data(), size)) > 0) {
      filled += static_cast<std::size_t>(written);
    }
  }
  return filled;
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
  std::size_t filler = 0;
  if (options.full_nonblocking_output) {
    fcntl(out[1], F_SETFL, fcntl(out[1], F_GETFL) | O_NONBLOCK);
    filler = fill_to_the_brim(out[1]);
  }
  const temporary_file input_file(options.input_from_file ? input : std::string());
  const pid_t pid = fork();
  if (pid == 0) {
    exec_child(options.input_from_file ? input_file.fd() : in[0], out[1], err[1], options);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (options.stdout_reader_gone) {
    close(out[0]);
  }
  std::this_thread::sleep_for(options.output_delay);

  child_result result{};
  std::size_t written = 0;
  pollfd fds[3] = {{options.stdout_reader_gone ? -1 : out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
  if (input.empty() || options.input_from_file) {
    close(in[1]);
    fds[2].fd = -1;
  }
  std::string* sinks[2] = {&result.out, &result.err};
  const auto deadline = std::chrono::steady_clock::now() + child_deadline;
  const int input_fd = fds[2].fd;
  if (options.input_delay.count() > 0) {
    fds[2].fd = -1;
  }
  while ((fds[0].fd >= 0 || fds[1].fd >= 0) && std::chrono::steady_clock::now() < deadline) {
    if (fds[2].fd < 0 && input_fd >= 0 && written < input.size() && !result.out.empty()) {
      std::this_thread::sleep_for(options.input_delay);
      fds[2].fd = input_fd;
    }
    if (poll(fds, 3, 1000) <= 0) {
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) {
        continue;
      }
      char chunk[65536];
      const ssize_t count =
          read(fds[i].fd, chunk, i == 0 ? std::min(options.output_read_size, sizeof chunk) : sizeof chunk);
      if (count <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        continue;
      }
      sinks[i]->append(chunk, static_cast<std::size_t>(count));
    }
    if (fds[2].revents != 0) {
      const ssize_t count = write(in[1], input.data() + written, input.size() - written);
      written = count > 0 ? written + static_cast<std::size_t>(count) : input.size();
      if (written == input.size()) {
        close(in[1]);
        fds[2].fd = -1;
      }
    }
  }
  for (const int fd : {fds[0].fd, fds[1].fd, written < input.size() ? input_fd : -1}) {
    if (fd >= 0) {
      close(fd);
    }
  }
  result.out.erase(0, filler);
  const int status = wait_with_deadline(pid, result.peak_rss_kib);
  result.exit_status = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.end_signal = status >= 0 && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}
