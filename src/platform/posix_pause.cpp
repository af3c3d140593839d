#include "platform/pause.hpp"

#include <cerrno>
#include <csignal>
#include <string_view>

#include <termios.h>
#include <unistd.h>

#include "platform/io.hpp"

namespace {

// The pause at a terminal. It switches the terminal to key modes (one key,
// unechoed, no Enter) and back, and keeps the terminal as the person had it
// whatever signal arrives: one that ends the process restores the modes
// first; one that stops it restores them, stops, and the key modes and the
// prompt come back when the process is continued in the foreground: by
// then the shell's lines have scrolled the prompt away.
//
// The handlers read and write only these, and touch the terminal only while
// the process is in its foreground: from the background, changing the modes
// would stop the process (SIGTTOU) or overwrite the shell's own.
constexpr std::string_view prompt = "Press any key to continue . . . ";
termios saved_modes;
termios key_modes;
volatile std::sig_atomic_t waiting_for_key = 0;
volatile std::sig_atomic_t key_modes_applied = 0;
volatile std::sig_atomic_t prompt_shown = 0;
volatile std::sig_atomic_t stopped_since_prompt = 0;

// The signals that stop the process by default, and are caught to restore
// the modes before the stop.
constexpr int stop_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// The signals whose default action ends the process, beside the real-time
// ones. Each can be sent to the process while it waits.
constexpr int ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
#if defined(SIGPOLL)
    SIGPOLL,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
#if defined(SIGEMT)
    SIGEMT,
#endif
#if defined(SIGLOST)
    SIGLOST,
#endif
};

// Calls `act` with each signal whose default action ends the process: those
// above and the real-time ones.
template <class action>
void for_each_ending_signal(action act) {
  for (const int signal_number : ending_signals) {
    act(signal_number);
  }
#if defined(SIGRTMIN)
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    act(signal_number);
  }
#endif
}

bool in_foreground() { return tcgetpgrp(standard_input) == getpgrp(); }

void apply_key_modes() {
  if (waiting_for_key != 0 && key_modes_applied == 0 && in_foreground() &&
      tcsetattr(standard_input, TCSANOW, &key_modes) == 0) {
    key_modes_applied = 1;
  }
}

void restore_saved_modes(int when) {
  if (key_modes_applied != 0 && in_foreground() && tcsetattr(standard_input, when, &saved_modes) == 0) {
    key_modes_applied = 0;
  }
}

// Every signal the pause handles, blocked while any of its handlers runs so
// that they never interleave. Found once, before any handler is installed,
// so that the handlers only read it.
sigset_t handled_signals;

sigset_t find_handled_signals() {
  sigset_t set;
  sigemptyset(&set);
  for_each_ending_signal([&set](int signal_number) { sigaddset(&set, signal_number); });
  for (const int signal_number : stop_signals) {
    sigaddset(&set, signal_number);
  }
  sigaddset(&set, SIGCONT);
  return set;
}

void install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  action.sa_mask = handled_signals;
  sigaction(signal_number, &action, nullptr);
}

// Handlers: only async-signal-safe calls, errno kept for the code they
// interrupt. The signal is sent again with kill rather than raise: the same
// for one thread, and plainly a call that returns.
void restore_then_end(int signal_number) {
  restore_saved_modes(TCSANOW);
  // Installed with SA_RESETHAND: once this handler returns and unblocks the
  // signal, it meets its default action and the process ends.
  kill(getpid(), signal_number);
}

// Whether a signal that ends the process waits, blocked, for a handler to
// return.
bool ending_signal_pending() {
  sigset_t pending;
  if (sigpending(&pending) != 0) {
    return false;
  }
  bool found = false;
  for_each_ending_signal([&](int signal_number) { found = found || sigismember(&pending, signal_number) == 1; });
  return found;
}

void restore_then_stop(int signal_number) {
  const int saved_errno = errno;
  restore_saved_modes(TCSANOW);
  stopped_since_prompt = prompt_shown;
  // Stop as the default action would: the signal, sent again to its default
  // disposition, takes effect once it is unblocked. SIGCONT goes on from
  // there; its own handler runs once this one has returned.
  install(signal_number, SIG_DFL, 0);
  kill(getpid(), signal_number);
  if (ending_signal_pending()) {
    // A kill of the job (a SIGTERM, then the SIGCONT that lets a stopped
    // job act on it) came while this handler ran, before the stop: stopping
    // now would leave the job stopped, its SIGCONT spent and its SIGTERM
    // blocked. The ending signal ends it instead once this handler returns;
    // ignoring the stop discards it.
    install(signal_number, SIG_IGN, 0);
  } else {
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  }
  install(signal_number, restore_then_stop, 0);
  errno = saved_errno;
}

void reapply_after_continue(int /*signal_number*/) {
  const int saved_errno = errno;
  apply_key_modes();
  // Continued in the background, the prompt waits for the foreground.
  if (stopped_since_prompt != 0 && key_modes_applied != 0) {
    stopped_since_prompt = 0;
    static_cast<void>(write_output(standard_output, prompt));
  }
  errno = saved_errno;
}

// The dispositions the pause replaced, put back when it ends.
struct saved_dispositions {
  struct sigaction previous[NSIG];
  bool replaced[NSIG];
};

saved_dispositions dispositions;

// Installs `handler` for `signal_number` unless the signal was ignored from
// the start (as under nohup), which stays so.
void take_over(int signal_number, void (*handler)(int), int flags) {
  struct sigaction& previous = dispositions.previous[signal_number];
  if (sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
    return;
  }
  install(signal_number, handler, flags);
  dispositions.replaced[signal_number] = true;
}

void take_over_signals() {
  for_each_ending_signal(
      [](int signal_number) { take_over(signal_number, restore_then_end, static_cast<int>(SA_RESETHAND)); });
  for (const int signal_number : stop_signals) {
    take_over(signal_number, restore_then_stop, 0);
  }
  take_over(SIGCONT, reapply_after_continue, 0);
}

void give_back_signals() {
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (dispositions.replaced[signal_number]) {
      sigaction(signal_number, &dispositions.previous[signal_number], nullptr);
      dispositions.replaced[signal_number] = false;
    }
  }
}

// A person can answer only at a terminal on both streams, and only while we
// are in its foreground.
bool person_at_console() { return isatty(standard_input) == 1 && isatty(standard_output) == 1 && in_foreground(); }

}  // namespace

void console_pause() {
  if (!person_at_console() || tcgetattr(standard_input, &saved_modes) != 0) {
    return;
  }
  key_modes = saved_modes;
  key_modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  key_modes.c_cc[VMIN] = 1;
  key_modes.c_cc[VTIME] = 0;

  // The modes and the handlers change with every handled signal blocked, so
  // that no handler sees them half-way.
  handled_signals = find_handled_signals();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &handled_signals, &before);
  take_over_signals();
  // TCSAFLUSH: keys typed before the prompt do not count as its key.
  if (tcsetattr(standard_input, TCSAFLUSH, &key_modes) == 0) {
    key_modes_applied = 1;
    waiting_for_key = 1;
    // Written with the signals still blocked: a stop sent the moment the
    // prompt appears must find it shown, to show it again after the stop.
    prompt_shown = write_output(standard_output, prompt) ? 1 : 0;
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);

  if (waiting_for_key != 0) {
    if (prompt_shown != 0) {
      // One byte; end of input or an error ends the wait as well.
      char key = 0;
      static_cast<void>(read_input(standard_input, &key, 1));
    }
    sigprocmask(SIG_BLOCK, &handled_signals, nullptr);
    waiting_for_key = 0;
    prompt_shown = 0;
    // TCSAFLUSH again: the rest of a multi-byte key (an arrow's escape
    // sequence) must not reach whatever reads the terminal next.
    restore_saved_modes(TCSAFLUSH);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    write_output(standard_output, "\n");
  }

  sigprocmask(SIG_BLOCK, &handled_signals, nullptr);
  give_back_signals();
  sigprocmask(SIG_SETMASK, &before, nullptr);
}
