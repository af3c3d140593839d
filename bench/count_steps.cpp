// count_steps COMMAND [ARG...]: runs COMMAND with this process's standard
// streams, single-stepping it with ptrace, and prints the instructions it
// ran (those of the process, the system's own excepted) to standard error.
// It counts what no emulator runs and where a virtual machine has no
// hardware counters: the AVX-512 kernel among them. A step is a trap, a
// microsecond or two: count a few hundred thousand items at most, and take
// the difference of two sizes so that start-up does not count.

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: count_steps COMMAND [ARG...]\n", stderr);
    return 2;
  }
  const pid_t child = fork();
  if (child == 0) {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  // Stopped at the exec, before the command's first instruction.
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
    std::fputs("count_steps: the command did not start under ptrace\n", stderr);
    return 2;
  }
  std::uint64_t steps = 0;
  for (;;) {
    if (ptrace(PTRACE_SINGLESTEP, child, nullptr, nullptr) != 0) {
      std::perror("count_steps: PTRACE_SINGLESTEP");
      return 2;
    }
    if (waitpid(child, &status, 0) != child) {
      std::perror("count_steps: waitpid");
      return 2;
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      break;
    }
    ++steps;
  }
  std::fprintf(stderr, "%llu instructions\n", static_cast<unsigned long long>(steps));
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
