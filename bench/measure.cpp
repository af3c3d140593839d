// measure REPORT COMMAND [ARG...]: runs COMMAND with this process's standard
// streams and writes "SECONDS PEAK_RSS_KIB MINOR_FAULTS EXIT_STATUS" to the
// file REPORT.
// A small process of its own, so that the peak RSS that the child inherits
// at fork is small too.

#include <chrono>
#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: measure REPORT COMMAND [ARG...]\n", stderr);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::FILE* report = std::fopen(argv[1], "w");
  if (report == nullptr) {
    return 2;
  }
  std::fprintf(report, "%.6f %ld %ld %d\n", elapsed.count(), usage.ru_maxrss, usage.ru_minflt,
               WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return std::fclose(report) == 0 ? 0 : 2;
}
