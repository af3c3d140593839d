#ifndef TWO_LARGEST_TESTS_SUPPORT_TEMPORARY_FILE_HPP
#define TWO_LARGEST_TESTS_SUPPORT_TEMPORARY_FILE_HPP

#include <cstdio>
#include <cstdlib>
#include <string>

// A new temporary file, open for reading and writing in binary mode, removed
// when closed: bytes behind a file descriptor, as standard input is when
// redirected, or a place for what the code under test writes to one.
class temporary_file {
 public:
  explicit temporary_file(const std::string& bytes = {}) : file_(open()) {
    // Without its input no test means anything.
    if (file_ == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() ||
        std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) {
      std::abort();
    }
  }
  ~temporary_file() { std::fclose(file_); }
  temporary_file(const temporary_file&) = delete;
  temporary_file& operator=(const temporary_file&) = delete;

  int fd() const {
#if defined(_MSC_VER)
    return _fileno(file_);
#else
    return fileno(file_);
#endif
  }

  // Starts the bytes over, for another reader.
  void rewind() const { std::fseek(file_, 0, SEEK_SET); }

  // Everything the file holds, whoever wrote it through fd(): read until a
  // read comes back short.
  std::string contents() const {
    rewind();
    std::string text;
    char chunk[4096];
    std::size_t count = sizeof chunk;
    while (count == sizeof chunk) {
      count = std::fread(chunk, 1, sizeof chunk, file_);
      text.append(chunk, count);
    }
    return text;
  }

 private:
  static std::FILE* open() {
#if defined(_MSC_VER)
    // The CRT deprecates tmpfile for tmpfile_s.
    std::FILE* file = nullptr;
    return tmpfile_s(&file) == 0 ? file : nullptr;
#else
    return std::tmpfile();
#endif
  }

  std::FILE* file_;
};

#endif
