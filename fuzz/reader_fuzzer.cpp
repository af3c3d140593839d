// libFuzzer target: the integer reader must agree with formatted extraction
// into an int32_t (same values, same point and kind of failure) for every
// buffer size, and the whole dialogue over the same bytes must report
// exactly when the input is valid, and then the right two values.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "dialogue.hpp"
#include "dialogue_texts.hpp"
#include "platform/io.hpp"
#include "read_in_calls.hpp"
#include "reader/int_reader.hpp"
#include "reference_extraction.hpp"

namespace two_largest_reader {
namespace {

// The fuzzed bytes behind a file descriptor, as standard input holds them.
int load_input(const std::string& bytes) {
  static const int fd = memfd_create("fuzzed-input", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 ||
      pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) || lseek(fd, 0, SEEK_SET) != 0) {
    std::abort();
  }
  return fd;
}

// What the dialogue wrote to `fd`.
std::string written_to(int fd) {
  std::string text;
  char chunk[4096];
  ssize_t count = 0;
  for (off_t at = 0; (count = pread(fd, chunk, sizeof chunk, at)) > 0; at += count) {
    text.append(chunk, static_cast<std::size_t>(count));
  }
  return text;
}

void check_dialogue(const std::string& bytes, const read_outcome& reference) {
  // Lengths beyond what a fuzzed input can hold only allocate and fail; the
  // program's own tests cover them.
  if (!reference.values.empty() && reference.values[0] > (1 << 16)) {
    return;
  }
  std::vector<char> buffer(256);
  int_reader reader = make_int_reader(load_input(bytes), buffer.data(), buffer.size());
  static const int out = memfd_create("dialogue-output", 0);
  static const int err = open("/dev/null", O_WRONLY);
  if (out < 0 || err < 0 || ftruncate(out, 0) != 0 || lseek(out, 0, SEEK_SET) != 0) {
    std::abort();
  }
  const int status = run_dialogue(reader, input_read_bytes, out, err);
  const std::string shown = written_to(out);

  const bool valid = !reference.values.empty() && reference.values[0] >= 2 &&
                     reference.values.size() > static_cast<std::size_t>(reference.values[0]);
  if (!valid) {
    if (status != 1 || shown.find("max=") != std::string::npos) {
      std::abort();
    }
    return;
  }
  const std::vector<std::int32_t> items(reference.values.begin() + 1,
                                        reference.values.begin() + 1 + reference.values[0]);
  if (status != 0 || shown != prompts + "\n" + report_of(items)) {
    std::abort();
  }
}

// Says which kernels go unfuzzed here, as the tests say which they skip.
void say_which_kernels_go_unfuzzed() {
  for (const reader_kernel& kernel : compiled_kernels()) {
    if (!cpu_runs(kernel)) {
      std::fprintf(stderr, "reader_fuzzer: not fuzzing the %s kernel: this CPU lacks %s\n", kernel.name, kernel.needs);
    }
  }
}

// The reader, through every buffer size and kernel, and the dialogue, over
// `bytes`; aborts where either differs from extraction.
void check_input(const std::string& bytes) {
  const std::size_t size = bytes.size();
  const read_outcome reference = extract_with_istream(bytes);
  for (const std::size_t capacity : {std::size_t{1}, std::size_t{7}, std::size_t{130}, std::size_t{65536}}) {
    // A read a byte or two: only for short inputs, or the runs crawl.
    if (capacity < 128 && size > 512) {
      continue;
    }
    // Every kernel this CPU runs; tiny buffers never reach them.
    for (const reader_kernel* kernel : runnable_kernels()) {
      // One value, as the length is read, then the rest at once.
      if ((capacity >= 128 || kernel == runnable_kernels().front()) &&
          read_in_calls(load_input(bytes), capacity, *kernel, {1, size + 1}) != reference) {
        std::abort();
      }
    }
  }
  check_dialogue(bytes, reference);
}

}  // namespace
}  // namespace two_largest_reader

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  two_largest_reader::say_which_kernels_go_unfuzzed();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  two_largest_reader::check_input(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
