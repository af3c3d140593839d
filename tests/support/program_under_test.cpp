#include "program_under_test.hpp"

#include <algorithm>
#include <iterator>

#include "program_path.hpp"

std::vector<std::string> program_command() {
  return {std::begin(program_command_words), std::end(program_command_words)};
}

std::vector<std::string> runner_command() { return {std::begin(runner_command_words), std::end(runner_command_words)}; }

std::vector<std::string> program_with_kernel_command(const std::string& kernel) {
  std::vector<std::string> command;
  std::ranges::copy(runner_command_words, std::back_inserter(command));
  command.push_back(kernel);
  return command;
}

bool program_under_emulator() { return std::size(program_command_words) > 1; }

std::string program_command_for_shell() {
  std::string line;
  for (const std::string& word : program_command()) {
    line += (line.empty() ? "'" : " '") + word + "'";
  }
  return line;
}
