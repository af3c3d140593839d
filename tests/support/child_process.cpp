#include "child_process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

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

#if defined(__x86_64__) || defined(__i386__)

// Makes the system refuse this process, and what it runs, a pipe's new
// capacity: fcntl(F_SETPIPE_SZ) fails with EPERM, as where a user's pipe
// quota is spent. Other calls are let through. Exits 127 if it cannot.
void refuse_pipe_widening() {
#if defined(__NR_fcntl64)
  constexpr std::uint32_t fcntl_calls[] = {__NR_fcntl, __NR_fcntl64};
#else
  constexpr std::uint32_t fcntl_calls[] = {__NR_fcntl, __NR_fcntl};
#endif
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, fcntl_calls[0], 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, fcntl_calls[1], 0, 3),
      // The command, the low half of the second argument on little-endian.
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_SETPIPE_SZ, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    _exit(127);
  }
}

#else

void refuse_pipe_widening() { _exit(127); }

#endif

[[noreturn]] void exec_child(int in, int out, int err, const child_options& options) {
  if (options.pipe_widening_refused) {
    refuse_pipe_widening();
  }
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

bool can_refuse_pipe_widening() {
#if defined(__x86_64__) || defined(__i386__)
  // Not under an emulator, whose own calls the filter would meet.
  return !program_under_emulator();
#else
  return false;
#endif
}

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
      const std::size_t piece = options.input_piece_bytes != 0 ? options.input_piece_bytes : input.size();
      const ssize_t count = write(in[1], input.data() + written, std::min(piece, input.size() - written));
      written = count > 0 ? written + static_cast<std::size_t>(count) : input.size();
      if (written == input.size()) {
        if (!options.input_kept_open) {
          close(in[1]);
        }
        fds[2].fd = -1;
      }
      std::this_thread::sleep_for(options.input_piece_delay);
    }
  }
  for (const int fd : {fds[0].fd, fds[1].fd, written < input.size() && !options.input_kept_open ? input_fd : -1}) {
    if (fd >= 0) {
      close(fd);
    }
  }
  result.out.erase(0, filler);
  const int status = wait_with_deadline(pid, result.peak_rss_kib);
  if (options.input_kept_open && input_fd >= 0) {
    result.input_pipe_bytes = fcntl(input_fd, F_GETPIPE_SZ);
    close(input_fd);
  }
  result.exit_status = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.end_signal = status >= 0 && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}
