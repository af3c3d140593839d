#ifndef TWO_LARGEST_TESTS_INPUT_FILE_HPP
#define TWO_LARGEST_TESTS_INPUT_FILE_HPP

#include <cstdio>
#include <string>

// Bytes behind a file descriptor, as standard input is when redirected.
class input_file {
 public:
  explicit input_file(const std::string& bytes) : file_(std::tmpfile()) {
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    std::fflush(file_);
    std::rewind(file_);
  }
  ~input_file() { std::fclose(file_); }
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;

  int fd() const { return fileno(file_); }

  // Starts the bytes over, for another reader.
  void rewind() const { std::fseek(file_, 0, SEEK_SET); }

 private:
  std::FILE* file_;
};

#endif
