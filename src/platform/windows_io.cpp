#include "platform/io.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <io.h>

namespace {

// The most bytes one call of the CRT's low-level I/O takes.
unsigned int chunk_of(std::size_t size) { return size < INT_MAX ? static_cast<unsigned int>(size) : INT_MAX; }

// The text of the last error described.
char error_text[256];

}  // namespace

// Windows sets a pipe's size where the pipe is made, by its writer
// (CreatePipe's nSize): its reading end has nothing to raise.
std::size_t prepare_input(int /*fd*/) { return input_read_bytes; }

std::ptrdiff_t read_input(int fd, char* buffer, std::size_t capacity) { return _read(fd, buffer, chunk_of(capacity)); }

// In text mode, as stdout is, _write itself turns each LF into CRLF and
// counts the bytes of `text` it took.
bool write_output(int fd, std::string_view text) {
  while (!text.empty()) {
    const int written = _write(fd, text.data(), chunk_of(text.size()));
    if (written <= 0) {
      // Nothing taken and no error told: the device is full.
      if (written == 0) {
        errno = ENOSPC;
      }
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void* allocate_to_fill(std::size_t size) { return std::malloc(size); }

void release_filled(void* data, std::size_t /*size*/) { std::free(data); }

const char* describe_error(int error_number) {
  // strerror_s: the CRT deprecates std::strerror.
  strerror_s(error_text, sizeof error_text, error_number);
  return error_text;
}
