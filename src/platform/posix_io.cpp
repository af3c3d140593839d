#include "platform/io.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Waits until `fd` is ready for `events` (POLLIN: input or its end to read;
// POLLOUT: room to write). Returns false if it cannot be waited for.
bool wait_until_ready(int fd, short events) {
  pollfd ready{fd, events, 0};
  while (poll(&ready, 1, -1) < 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

// Whether a call failed only because `fd`, handed over without blocking
// (O_NONBLOCK), would have blocked: nothing is lost by waiting.
bool would_block() { return errno == EAGAIN || errno == EWOULDBLOCK; }

}  // namespace

std::ptrdiff_t read_input(int fd, char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t count = read(fd, buffer, capacity);
    if (count >= 0) {
      return count;
    }
    if (errno != EINTR && (!would_block() || !wait_until_ready(fd, POLLIN))) {
      return -1;
    }
  }
}

bool write_output(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written >= 0) {
      text.remove_prefix(static_cast<std::size_t>(written));
    } else if (errno != EINTR && (!would_block() || !wait_until_ready(fd, POLLOUT))) {
      return false;
    }
  }
  return true;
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

std::string describe_error(int error_number) { return std::strerror(error_number); }
