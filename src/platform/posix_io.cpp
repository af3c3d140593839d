#include "platform/io.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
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

#if defined(F_SETPIPE_SZ)

// The most bytes that a process without privilege may give a pipe, as the
// system is set; its default where that cannot be read.
int most_pipe_bytes() {
  constexpr int default_most = 1 << 20;
  const int fd = open("/proc/sys/fs/pipe-max-size", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return default_most;
  }
  char text[16] = {};
  const ssize_t count = read(fd, text, sizeof text - 1);
  close(fd);
  // Past INT_MAX, which no pipe can have, the count stops growing.
  constexpr std::int64_t too_many = std::int64_t{INT_MAX} + 1;
  std::int64_t most = 0;
  for (ssize_t i = 0; i < count && text[i] >= '0' && text[i] <= '9'; ++i) {
    most = std::min(most * 10 + (text[i] - '0'), too_many);
  }
  return most > 0 && most < too_many ? static_cast<int>(most) : default_most;
}

#endif

}  // namespace

// Linux alone sets a pipe's capacity from its reading end; Windows sets it
// where the pipe is made, by its writer.
std::size_t prepare_input(int fd) {
#if defined(F_SETPIPE_SZ)
  struct stat status = {};
  if (fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) {
    return input_read_bytes;
  }
  const int most = most_pipe_bytes();
  int capacity = fcntl(fd, F_GETPIPE_SZ);
  if (capacity < most) {
    // A refusal (a spent quota, a kernel without the call) changes nothing.
    const int raised = fcntl(fd, F_SETPIPE_SZ, most);
    capacity = raised > 0 ? raised : capacity;
  }
  return std::clamp(static_cast<std::size_t>(std::max(capacity, 0)), input_read_bytes, most_input_read_bytes);
#else
  static_cast<void>(fd);
  return input_read_bytes;
#endif
}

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

// AddressSanitizer checks bounds, and its allocation limits hold, only in
// memory of its own allocator: under it, the items take malloc's.
#if defined(__SANITIZE_ADDRESS__)
#define TWO_LARGEST_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TWO_LARGEST_ADDRESS_SANITIZER
#endif
#endif

#if defined(MADV_HUGEPAGE) && !defined(TWO_LARGEST_ADDRESS_SANITIZER)

namespace {

// Where larger pages are 2 MiB (x86-64, AArch64 with 4 KiB pages); the
// alignment costs nothing elsewhere.
constexpr std::size_t large_page = std::size_t{2} << 20;

// Whole large pages: a mapping that ended inside one would leave its tail
// to small pages, hundreds of faults where a large page takes one. Where
// the system has no large pages, the rounding costs address space alone.
std::size_t whole_large_pages(std::size_t size) { return (size + large_page - 1) / large_page * large_page; }

// A new mapping of `size` bytes, or null.
void* map_anonymous(std::size_t size) {
  void* const start = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return start == MAP_FAILED ? nullptr : start;
}

}  // namespace

// Memory of a large page or more is mapped in whole large pages, a large
// page longer than that, and the bytes before its first large page
// boundary and after its end are given back: a mapping's address lies
// anywhere between two boundaries, which would leave the first and last
// large page of the items to small ones. Smaller memory is mapped as it
// is: malloc would set up its heap first, three calls to the system more.
void* allocate_to_fill(std::size_t size) {
  if (size < large_page) {
    return map_anonymous(size);
  }
  if (size > SIZE_MAX - 2 * large_page) {
    return nullptr;
  }
  const std::size_t length = whole_large_pages(size);
  const std::size_t mapped = length + large_page;
  void* const start = map_anonymous(mapped);
  if (start == nullptr) {
    return nullptr;
  }
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  const std::size_t head = (large_page - address % large_page) % large_page;
  char* const data = static_cast<char*>(start) + head;
  if (head != 0) {
    munmap(start, head);
  }
  if (const std::size_t tail = mapped - head - length; tail != 0) {
    munmap(data + length, tail);
  }
  madvise(data, length, MADV_HUGEPAGE);
  return data;
}

void release_filled(void* data, std::size_t size) {
  if (data != nullptr) {
    munmap(data, size < large_page ? size : whole_large_pages(size));
  }
}

#else

void* allocate_to_fill(std::size_t size) { return std::malloc(size); }

void release_filled(void* data, std::size_t /*size*/) { std::free(data); }

#endif

const char* describe_error(int error_number) { return std::strerror(error_number); }
