#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// two_largest running at a pseudo-terminal of its own, as its controlling
// terminal and in its foreground.
struct terminal_run {
  int master = -1;
  int slave = -1;
  pid_t pid = -1;
  std::string shown;  // everything the terminal has displayed so far

  terminal_run(const terminal_run&) = delete;
  terminal_run& operator=(const terminal_run&) = delete;

  explicit terminal_run(bool output_to_terminal = true) {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "openpty: " << std::strerror(errno);
      return;
    }
    pid = fork();
    if (pid == 0) {
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, STDIN_FILENO);
      dup2(output_to_terminal ? slave : open("/dev/null", O_WRONLY), STDOUT_FILENO);
      dup2(slave, STDERR_FILENO);
      close(master);
      close(slave);
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      execl(TWO_LARGEST_BINARY, TWO_LARGEST_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  ~terminal_run() {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    close(master);
    close(slave);
  }

  void type(std::string_view keys) const {
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Reads the display until `text` shows; a few seconds without progress fail
  // the test instead of hanging it.
  void wait_for(std::string_view text) {
    while (shown.find(text) == std::string::npos) {
      pollfd fd{master, POLLIN, 0};
      ASSERT_EQ(poll(&fd, 1, 10'000), 1) << "never shown: " << text << "\nshown: " << shown;
      char chunk[4096];
      const ssize_t count = read(master, chunk, sizeof chunk);
      ASSERT_GT(count, 0) << "never shown: " << text << "\nshown: " << shown;
      shown.append(chunk, static_cast<std::size_t>(count));
    }
  }

  termios modes() const {
    termios current{};
    EXPECT_EQ(tcgetattr(slave, &current), 0);
    return current;
  }

  int wait_status() {
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    pid = -1;
    return status;
  }
};

void expect_same_modes(const termios& got, const termios& expected) {
  EXPECT_EQ(got.c_iflag, expected.c_iflag);
  EXPECT_EQ(got.c_oflag, expected.c_oflag);
  EXPECT_EQ(got.c_cflag, expected.c_cflag);
  EXPECT_EQ(got.c_lflag, expected.c_lflag);
  EXPECT_EQ(std::memcmp(got.c_cc, expected.c_cc, sizeof got.c_cc), 0);
}

constexpr std::string_view pause_prompt = "Press any key to continue . . . ";

// Types the example run and waits until the pause is shown.
void run_to_pause(terminal_run& run) {
  run.wait_for("enter lenght of your array\r\n");
  run.type("4\n");
  // The second prompt must show before any item is typed.
  run.wait_for("enter items of your array\r\n");
  // The "x" is typed ahead, before the pause: it must not count as its key.
  run.type("3 9 4 9\nx");
  run.wait_for("and second max= 9 and the index is 3\r\n");
  run.wait_for(pause_prompt);
}

TEST(terminal, pause_waits_for_one_key_and_restores_the_modes) {
  terminal_run run;
  const termios before = run.modes();
  run_to_pause(run);
  const termios during = run.modes();
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0U);
  usleep(200'000);
  ASSERT_EQ(waitpid(run.pid, nullptr, WNOHANG), 0) << "the pause did not wait";

  run.type("k");
  const int status = run.wait_status();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  run.wait_for(std::string(pause_prompt) + "\r\n");
  // Nothing echoed: the key press only ends the line.
  EXPECT_TRUE(run.shown.ends_with(std::string(pause_prompt) + "\r\n")) << run.shown;
  expect_same_modes(run.modes(), before);
}

class terminal_signal_test : public testing::TestWithParam<int> {};

TEST_P(terminal_signal_test, signal_during_pause_restores_the_modes) {
  terminal_run run;
  const termios before = run.modes();
  run_to_pause(run);
  ASSERT_EQ(kill(run.pid, GetParam()), 0);
  const int status = run.wait_status();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), GetParam());
  expect_same_modes(run.modes(), before);
}

INSTANTIATE_TEST_SUITE_P(signals, terminal_signal_test, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT));

TEST(terminal, no_pause_when_output_is_not_a_terminal) {
  terminal_run run(false);
  run.type("2 1 2\n");
  const int status = run.wait_status();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
