#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "dialogue_texts.hpp"
#include "program_under_test.hpp"
#include "terminal_child.hpp"

namespace {

void expect_same_modes(const termios& got, const termios& expected) {
  EXPECT_EQ(got.c_iflag, expected.c_iflag);
  EXPECT_EQ(got.c_oflag, expected.c_oflag);
  EXPECT_EQ(got.c_cflag, expected.c_cflag);
  EXPECT_EQ(got.c_lflag, expected.c_lflag);
  EXPECT_EQ(std::memcmp(got.c_cc, expected.c_cc, sizeof got.c_cc), 0);
}

std::string signal_name(const testing::TestParamInfo<int>& signal) {
  if (signal.param == SIGRTMIN || signal.param == SIGRTMAX) {
    return signal.param == SIGRTMIN ? "RTMIN" : "RTMAX";
  }
  const char* abbreviation = sigabbrev_np(signal.param);
  return abbreviation != nullptr ? abbreviation : "signal_" + std::to_string(signal.param);
}

// What a person reads in `shown`: escape sequences and carriage returns
// taken out.
std::string plain_text(std::string_view shown) {
  std::string text;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == '\x1b' && i + 1 < shown.size() && shown[i + 1] == '[') {
      i += 2;
      while (i < shown.size() && (shown[i] < '@' || shown[i] > '~')) {
        ++i;
      }
    } else if (shown[i] != '\r') {
      text += shown[i];
    }
  }
  return text;
}

constexpr std::string_view pause_prompt = "Press any key to continue . . . ";
constexpr tcflag_t key_mode_flags = ICANON | ECHO;

// Types the example run and waits until the pause is shown.
void run_to_pause(terminal_child& run) {
  ASSERT_TRUE(run.wait_for(length_prompt + "\r\n"));
  run.type("4\n");
  // The second prompt must show before any item is typed.
  ASSERT_TRUE(run.wait_for(items_prompt + "\r\n"));
  // The "x" is typed ahead, before the pause: it must not count as its key.
  run.type("3 9 4 9\nx");
  ASSERT_TRUE(run.wait_for("and second max= 9 and the index is 3\r\n"));
  ASSERT_TRUE(run.wait_for(pause_prompt));
  ASSERT_TRUE(run.wait_for_modes(key_mode_flags, false));
}

// Ends the pause with one key and expects a clean exit with the modes
// `before`, the key not echoed.
void press_key_and_expect_exit(terminal_child& run, const termios& before) {
  const std::size_t shown_before = run.shown.size();
  run.type("k");
  const int status = run.wait_status();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(run.wait_for("\r\n", shown_before));
  EXPECT_EQ(run.shown.find('k', shown_before), std::string::npos) << "the key was echoed: " << run.shown;
  expect_same_modes(run.modes(), before);
}

TEST(terminal, pause_waits_for_one_key_and_restores_the_modes) {
  terminal_child run(program_command());
  const termios before = run.modes();
  ASSERT_NO_FATAL_FAILURE(run_to_pause(run));
  ASSERT_FALSE(run.ends_within(std::chrono::milliseconds(200))) << "the pause did not wait";
  press_key_and_expect_exit(run, before);
}

TEST(terminal, non_blocking_terminal_is_waited_for) {
  terminal_child run(program_command(), {.nonblocking = true});
  const termios before = run.modes();
  // The reads find no input at first: they must wait for it, not fail.
  ASSERT_NO_FATAL_FAILURE(run_to_pause(run));
  ASSERT_FALSE(run.ends_within(std::chrono::milliseconds(200))) << "the pause did not wait\nshown: " << run.shown;
  press_key_and_expect_exit(run, before);
}

class terminal_signal_test : public testing::TestWithParam<int> {};

// Every signal that ends the process by default, sent at the pause.
TEST_P(terminal_signal_test, signal_during_pause_restores_the_modes) {
  if (program_under_emulator() && GetParam() == SIGRTMAX) {
    GTEST_SKIP() << "qemu-user keeps the highest real-time signal for itself: this test cannot send it";
  }
  terminal_child run(program_command());
  const termios before = run.modes();
  ASSERT_NO_FATAL_FAILURE(run_to_pause(run));
  ASSERT_EQ(kill(run.pid, GetParam()), 0);
  const int status = run.wait_status();
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), GetParam());
  expect_same_modes(run.modes(), before);
}

INSTANTIATE_TEST_SUITE_P(signals, terminal_signal_test,
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ,
                                         SIGVTALRM, SIGPROF, SIGPIPE, SIGABRT, SIGSEGV, SIGRTMIN, SIGRTMAX),
                         signal_name);

class terminal_stop_test : public testing::TestWithParam<int> {};

// A stop restores the modes while the process is stopped; going on in the
// foreground brings the key modes and the prompt back, and one key still
// ends the pause.
TEST_P(terminal_stop_test, stop_and_continue_at_the_pause) {
  terminal_child run(program_command());
  const termios before = run.modes();
  ASSERT_NO_FATAL_FAILURE(run_to_pause(run));
  ASSERT_EQ(kill(run.pid, GetParam()), 0);
  const int stopped = run.wait_status(true);
  ASSERT_TRUE(WIFSTOPPED(stopped)) << stopped;
  expect_same_modes(run.modes(), before);

  const std::size_t from = run.shown.size();
  ASSERT_EQ(kill(run.pid, SIGCONT), 0);
  ASSERT_TRUE(run.wait_for_modes(key_mode_flags, false));
  ASSERT_TRUE(run.wait_for(pause_prompt, from)) << run.shown.substr(from);
  press_key_and_expect_exit(run, before);
}

INSTANTIATE_TEST_SUITE_P(signals, terminal_stop_test, testing::Values(SIGTSTP, SIGTTIN, SIGTTOU), signal_name);

TEST(terminal, stopped_at_the_pause_it_can_still_be_ended) {
  terminal_child run(program_command());
  const termios before = run.modes();
  ASSERT_NO_FATAL_FAILURE(run_to_pause(run));
  ASSERT_EQ(kill(run.pid, SIGTSTP), 0);
  ASSERT_TRUE(WIFSTOPPED(run.wait_status(true)));
  // As a shell's kill does to a stopped job.
  ASSERT_EQ(kill(run.pid, SIGTERM), 0);
  ASSERT_EQ(kill(run.pid, SIGCONT), 0);
  const int status = run.wait_status();
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  expect_same_modes(run.modes(), before);
}

TEST(terminal, no_pause_when_output_is_not_a_terminal) {
  terminal_child run(program_command(), {.output_to_terminal = false});
  run.type("2 1 2\n");
  const int status = run.wait_status();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Job control as a person at an interactive shell uses it. Each step is a
// command line that ends with the shell's prompt again; `stty -g` shows the
// modes as the shell leaves them for the commands it runs.
struct interactive_shell {
  const char* name;
  std::vector<std::string> command;  // without a profile or an rc file
};

class shell_job_control_test : public testing::TestWithParam<interactive_shell> {
 protected:
  void SetUp() override {
    if (access(GetParam().command[0].c_str(), X_OK) != 0) {
      GTEST_SKIP() << GetParam().command[0] << " is not installed";
    }
    shell_ = std::make_unique<terminal_child>(GetParam().command);
    // A prompt of our own, which no output contains, nor the echo of the line
    // that sets it.
    shell_->type("PS1='<read''y>'\n");
    ASSERT_TRUE(shell_->wait_for("<ready>"));
    modes_before_ = command_output("stty -g");
  }

  // Types `line`, waits for the next prompt, and returns what showed between.
  std::string command(const std::string& line) {
    const std::size_t from = shell_->shown.size();
    shell_->type(line + "\n");
    EXPECT_TRUE(shell_->wait_for("<ready>", from));
    return shell_->shown.substr(from);
  }

  // The lines shown between `line` and the prompt that follows it.
  std::vector<std::string> command_lines(const std::string& line) {
    const std::string shown = plain_text(command(line));
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < shown.size();) {
      const std::size_t end = std::min(shown.find('\n', start), shown.size());
      lines.push_back(shown.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }

  // The last line that `line` shows before the next prompt, past the shell's
  // own news of its jobs ("[1]+ Terminated ..."), which it may print first.
  std::string command_output(const std::string& line) {
    const std::vector<std::string> lines = command_lines(line);
    for (std::size_t i = lines.size(); i-- > 1;) {
      if (!lines[i - 1].starts_with('[')) {
        return lines[i - 1];
      }
    }
    return lines.empty() ? std::string() : lines.front();
  }

  // Whether the process of job %1 has ended: gone, or a zombie that its
  // shell has not reaped. bash 5.3 now and then reports a job that a kill
  // ended as stopped, then running, and never reaps it.
  bool job_process_ended() {
    std::string pid;
    for (const std::string& shown : command_lines("jobs -p %1")) {
      if (!shown.empty() && shown.find_first_not_of("0123456789") == std::string::npos) {
        pid = shown;
      }
    }
    if (pid.empty()) {
      return false;
    }
    std::FILE* stat = std::fopen(("/proc/" + pid + "/stat").c_str(), "r");
    if (stat == nullptr) {
      return true;
    }
    char text[512] = {};
    const bool read = std::fgets(text, sizeof text, stat) != nullptr;
    std::fclose(stat);
    const char* const state = read ? std::strrchr(text, ')') : nullptr;
    return state != nullptr && std::strncmp(state, ") Z", 3) == 0;
  }

  void start_program_to_pause() {
    const std::size_t from = shell_->shown.size();
    shell_->type(program_command_for_shell() + "\n");
    ASSERT_TRUE(shell_->wait_for(length_prompt + "\r\n", from));
    shell_->type("2 1 2\n");
    ASSERT_TRUE(shell_->wait_for(pause_prompt, from));
  }

  // Ctrl-Z, as typed: the terminal stops the foreground job.
  void stop_at_terminal() {
    const std::size_t from = shell_->shown.size();
    shell_->type("\x1a");
    ASSERT_TRUE(shell_->wait_for("<ready>", from));
  }

  void expect_modes_as_before() { EXPECT_EQ(command_output("stty -g"), modes_before_); }

  // Kills the stopped job as a person would; true once the shell reports it
  // ended by SIGTERM.
  bool kill_job() {
    const std::size_t from = shell_->shown.size();
    // bash sends SIGCONT after the SIGTERM itself; dash leaves that to us.
    command("kill %1; kill -CONT %1 2>/dev/null");
    // The shell tells of the job's end before one of its next prompts; if
    // it has not after a second, the job's process itself says.
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (shell_->shown.find("Terminated", from) != std::string::npos) {
        return true;
      }
      if (attempt == 20 && job_process_ended()) {
        return true;
      }
      usleep(50'000);
      command("");
    }
    ADD_FAILURE() << "the job did not end: " << plain_text(shell_->shown.substr(from));
    return false;
  }

  std::unique_ptr<terminal_child> shell_;
  std::string modes_before_;
};

TEST_P(shell_job_control_test, ctrl_z_restores_the_modes_and_fg_resumes_the_pause) {
  ASSERT_NO_FATAL_FAILURE(start_program_to_pause());
  ASSERT_NO_FATAL_FAILURE(stop_at_terminal());
  // Modes as before while the job is stopped, even where the shell does not
  // restore its own.
  expect_modes_as_before();
  const std::size_t from = shell_->shown.size();
  shell_->type("fg\n");
  // The pause goes on, its prompt shown again below the shell's lines: one
  // key, unechoed, ends the job; the rest of the line is the shell's.
  ASSERT_TRUE(shell_->wait_for("two_largest", from));
  ASSERT_TRUE(shell_->wait_for(pause_prompt, from)) << plain_text(shell_->shown.substr(from));
  shell_->type("k");
  ASSERT_TRUE(shell_->wait_for("<ready>", from));
  EXPECT_EQ(command_output("echo \"status=$?\""), "status=0");
  expect_modes_as_before();
}

TEST_P(shell_job_control_test, a_job_stopped_at_the_pause_can_be_killed) {
  ASSERT_NO_FATAL_FAILURE(start_program_to_pause());
  ASSERT_NO_FATAL_FAILURE(stop_at_terminal());
  ASSERT_TRUE(kill_job());
  expect_modes_as_before();
}

TEST_P(shell_job_control_test, a_job_sent_to_the_background_at_the_pause_can_be_killed) {
  ASSERT_NO_FATAL_FAILURE(start_program_to_pause());
  ASSERT_NO_FATAL_FAILURE(stop_at_terminal());
  // In the background the pause cannot read the terminal: it stops again.
  command("bg");
  ASSERT_TRUE(kill_job());
  expect_modes_as_before();
}

INSTANTIATE_TEST_SUITE_P(shells, shell_job_control_test,
                         testing::Values(interactive_shell{"bash", {"/bin/bash", "--norc", "--noprofile", "-i"}},
                                         interactive_shell{"dash", {"/bin/dash", "-i"}}),
                         [](const testing::TestParamInfo<interactive_shell>& shell) { return shell.param.name; });

}  // namespace
