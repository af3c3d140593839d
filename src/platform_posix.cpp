#include "platform.hpp"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <iterator>

#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The signals that end a wait at the terminal by default. The modes are
// restored before one of them takes its course.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int ending_signal_count = static_cast<int>(std::size(ending_signals));

// Read by the signal handler, so set before any handler is installed.
termios saved_modes;

void restore_and_resend(int signal_number) {
  // Only async-signal-safe calls. The handler was installed with
  // SA_RESETHAND, so the resent signal meets its default action once this
  // handler returns and unblocks it.
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
  raise(signal_number);
}

bool write_all(int fd, const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, text, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    text += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// A person can answer only at a terminal on both streams, and only while we
// are in its foreground: changing the modes from the background would stop
// the process with SIGTTOU.
bool person_at_console() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1 && tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// Waits for one byte from the terminal; end of input or an error ends the
// wait as well.
void wait_for_key() {
  char key = 0;
  while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::ptrdiff_t read_input(int fd, char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t count = read(fd, buffer, capacity);
    if (count >= 0 || errno != EINTR) {
      return count;
    }
  }
}

void advise_filled_in_full(void* data, std::size_t size) {
#if defined(MADV_HUGEPAGE)
  // madvise takes whole pages: advise the pages that lie inside the range.
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto address = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t skip = (page - address % page) % page;
  const std::uintptr_t cut = (address + size) % page;
  if (size > skip + cut) {
    madvise(static_cast<char*>(data) + skip, size - skip - cut, MADV_HUGEPAGE);
  }
#else
  static_cast<void>(data);
  static_cast<void>(size);
#endif
}

void console_pause() {
  if (!person_at_console() || tcgetattr(STDIN_FILENO, &saved_modes) != 0) {
    return;
  }
  struct sigaction previous[ending_signal_count];
  bool installed[ending_signal_count] = {};
  for (int i = 0; i < ending_signal_count; ++i) {
    sigaction(ending_signals[i], nullptr, &previous[i]);
    // A signal ignored from the start (as under nohup) stays ignored.
    if (previous[i].sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction restoring = {};
    restoring.sa_handler = restore_and_resend;
    restoring.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&restoring.sa_mask);
    installed[i] = sigaction(ending_signals[i], &restoring, nullptr) == 0;
  }

  // One key, unechoed, without Enter. TCSAFLUSH drops keys typed before the
  // prompt; signal keys keep working.
  termios key_modes = saved_modes;
  key_modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  key_modes.c_cc[VMIN] = 1;
  key_modes.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &key_modes) == 0) {
    static constexpr char prompt[] = "Press any key to continue . . . ";
    if (write_all(STDOUT_FILENO, prompt, sizeof prompt - 1)) {
      wait_for_key();
    }
    // TCSAFLUSH again: the rest of a multi-byte key (an arrow's escape
    // sequence) must not reach whatever reads the terminal next.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_modes);
    write_all(STDOUT_FILENO, "\n", 1);
  }

  for (int i = 0; i < ending_signal_count; ++i) {
    if (installed[i]) {
      sigaction(ending_signals[i], &previous[i], nullptr);
    }
  }
}
