#ifndef TWO_LARGEST_PLATFORM_IO_HPP
#define TWO_LARGEST_PLATFORM_IO_HPP

#include <cstddef>
#include <string_view>

// The standard streams' descriptors, the same on every system.
inline constexpr int standard_input = 0;
inline constexpr int standard_output = 1;
inline constexpr int standard_error = 2;

// How many bytes a read of the items asks for: the size that read a file
// fastest, whether readahead or small writes had cached it
// (doc/performance.md, "The reads"); from a pipe, as much as it holds, up
// to most_input_read_bytes. A terminal gives less. The length is read a
// page at most, so that a run of two items touches a page of input.
inline constexpr std::size_t input_read_bytes = std::size_t{1} << 18;
inline constexpr std::size_t most_input_read_bytes = std::size_t{1} << 20;
inline constexpr std::size_t length_read_bytes = std::size_t{1} << 12;

// Readies `fd` for the reads of the items, before the first read, and
// returns how many bytes each should ask for. Where `fd` is a pipe, raises
// its capacity to the most that the system lets any process give one: a
// writer on another core then wakes the reader once a megabyte, not once
// every 64 KiB, and a read takes what a full pipe holds, up to
// most_input_read_bytes (doc/performance.md, "Pipes"). A file, a terminal
// or a socket is left as it is, and so is a pipe where the system refuses,
// silently: the reads then go on as before.
std::size_t prepare_input(int fd);

// Reads up to `capacity` bytes from `fd` into `buffer`, waiting for input
// when the descriptor does not block and retrying reads that a signal
// interrupts. Returns the count, 0 at end of input, or -1 with errno set on
// error.
std::ptrdiff_t read_input(int fd, char* buffer, std::size_t capacity);

// Writes all of `text` to `fd`, going on after a partial write, waiting
// where the descriptor does not block and would, and retrying writes that a
// signal interrupts. Returns false, with errno set, if the output failed.
bool write_output(int fd, std::string_view text);

// Memory for `size` bytes that are about to be written in full, in order,
// their contents not initialised; null where the system refuses it. Where
// the system offers larger pages, the memory is aligned to them, taken in
// whole ones and hinted, so that they back all of it: a page fault every
// few megabytes, not every few kilobytes. Released by release_filled, with
// the same size.
void* allocate_to_fill(std::size_t size);
void release_filled(void* data, std::size_t size);

// What holds memory of allocate_to_fill: a std::unique_ptr's deleter.
struct filled_release {
  std::size_t size;
  void operator()(void* data) const { release_filled(data, size); }
};

// The system's text for the error number `error_number`, until the next
// call.
const char* describe_error(int error_number);

#endif
