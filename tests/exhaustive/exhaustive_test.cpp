// exhaustive_test [--slice]: reads every 32-bit value, in four spellings,
// through the reader's public API with each kernel this CPU runs, at two
// buffer alignments, and the values just out of range at both ends and far
// beyond, apart and glued to the value before, each of which must fail as
// out of range with its text quoted. It checks each value against its
// counter, on every core; prints, per kernel and spelling, the values
// checked and the time; names the kernels it skips; and stops at the first
// wrong value with its text, the kernel and what was expected. As it goes,
// it prints what is done and what is left, every 10 seconds. With --slice,
// only the values around every power of ten and both ends of the range, for
// CI.

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include "reader/int_reader.hpp"
#include "reader/int_scan.hpp"
#include "reader/kernels/dispatch.hpp"

namespace two_largest_reader {
namespace {

constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();

// How a value is written, and what comes after it.
enum class after_value : std::uint8_t { line_end, mixed_space, a_blank_every_eighth };
struct spelling {
  const char* name;
  bool plus;         // '+' before values of 0 and up
  int zero_padding;  // at least this many digits, the sign before them
  after_value after;
};

constexpr spelling spellings[] = {
    {"plain", false, 0, after_value::line_end},
    {"plus, mixed white space", true, 0, after_value::mixed_space},
    {"zero-padded to 12 digits", false, 12, after_value::line_end},
    // Seven values of eight glued by their sign to the one before, "+7+8-9",
    // and a blank after the eighth, so that a loop that read a run of them
    // as one token would read a wrong value.
    {"glued by their signs", true, 0, after_value::a_blank_every_eighth},
};

// Appends `value` as `how` writes it.
void append_token(std::string& text, std::int64_t value, const spelling& how) {
  char digits[24];
  const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  const char* const end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  if (value < 0) {
    text += '-';
  } else if (how.plus) {
    text += '+';
  }
  const auto count = static_cast<int>(end - digits);
  if (how.zero_padding > count) {
    text.append(static_cast<std::size_t>(how.zero_padding - count), '0');
  }
  text.append(digits, static_cast<std::size_t>(end - digits));
}

// Appends what `how` writes after its `index`-th value.
void append_space(std::string& text, const spelling& how, std::int64_t index) {
  static constexpr std::string_view spaces[] = {" ", "\t", "\n", "\r\n", "  ", "\v", "\f", " \t "};
  switch (how.after) {
    case after_value::line_end:
      text += '\n';
      break;
    case after_value::mixed_space:
      text += spaces[static_cast<std::size_t>(index) % std::size(spaces)];
      break;
    case after_value::a_blank_every_eighth:
      if (index % 8 == 7) {
        text += ' ';
      }
      break;
  }
}

std::string token_of(std::int64_t value, const spelling& how) {
  std::string text;
  append_token(text, value, how);
  return text;
}

// Bytes for a reader to read, in a memory file of their own.
class memory_file {
 public:
  memory_file() : fd_(memfd_create("exhaustive_test", 0)) {
    if (fd_ < 0) {
      std::perror("exhaustive_test: memfd_create");
      std::exit(2);
    }
  }
  ~memory_file() { close(fd_); }
  memory_file(const memory_file&) = delete;
  memory_file& operator=(const memory_file&) = delete;

  void hold(std::string_view bytes) const {
    if (ftruncate(fd_, 0) != 0 ||
        pwrite(fd_, bytes.data(), bytes.size(), 0) != static_cast<std::ptrdiff_t>(bytes.size())) {
      std::perror("exhaustive_test: writing the memory file");
      std::exit(2);
    }
  }

  // The descriptor, to be read from `offset` on.
  int from(off_t offset) const {
    lseek(fd_, offset, SEEK_SET);
    return fd_;
  }

 private:
  int fd_;
};

// Two places of the text in the reader's buffer: the buffer aligned and the
// text read from its first value on, and the buffer a byte off and the text
// read from a few blanks before it, so that each token falls elsewhere in
// the blocks and across other buffer ends.
constexpr int alignments = 2;
constexpr std::string_view blanks_before = "       ";
constexpr std::size_t buffer_bytes = std::size_t{1} << 16;

// What a run found wrong, the first report only.
std::mutex failure_lock;
std::string first_failure;
std::atomic<bool> failed{false};

void fail(const std::string& what) {
  const std::lock_guard<std::mutex> lock(failure_lock);
  if (!failed.exchange(true)) {
    first_failure = what;
  }
}

// What one kernel did with one spelling, summed over the threads.
struct tally {
  std::atomic<std::uint64_t> values{0};
  std::atomic<std::int64_t> nanoseconds{0};
};

// The buffers of one thread.
struct worker {
  memory_file file;
  std::string text;
  std::vector<std::int32_t> values;
  std::vector<char> buffer = std::vector<char>(buffer_bytes + 64);
  char* aligned_buffer() {
    const auto address = reinterpret_cast<std::uintptr_t>(buffer.data());
    return buffer.data() + ((64 - address % 64) % 64);
  }
};

// Reads the values [first, first + count) of `how`, which `w.file` holds,
// with `kernel` at both alignments, and checks each against its counter.
void check_values(worker& w, const reader_kernel& kernel, const spelling& how, std::int64_t first, std::size_t count,
                  tally& tally_of) {
  w.values.resize(count);
  for (int alignment = 0; alignment < alignments && !failed; ++alignment) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = w.file.from(alignment == 0 ? static_cast<off_t>(blanks_before.size()) : 0);
    int_reader reader =
        make_int_reader(fd, w.aligned_buffer() + alignment, buffer_bytes - static_cast<std::size_t>(alignment), kernel);
    const read_many_result read = read_int32s(reader, w.values.data(), count);
    std::size_t right = 0;
    while (right < read.count && w.values[right] == first + static_cast<std::int64_t>(right)) {
      ++right;
    }
    tally_of.nanoseconds +=
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    tally_of.values += read.count;
    if (right != count) {
      const std::int64_t expected = first + static_cast<std::int64_t>(right);
      const std::string found = right < read.count
                                    ? "the value " + std::to_string(w.values[right])
                                    : "a failure, status " + std::to_string(static_cast<int>(read.failure.status));
      fail("the " + std::string(kernel.name) + " kernel, " + how.name + ", alignment " + std::to_string(alignment) +
           ": read " + found + " from \"" + token_of(expected, how) + "\", expected " + std::to_string(expected));
      return;
    }
  }
}

// Writes the values [first, first + count) of every spelling and checks
// them with every kernel.
void check_range(worker& w, std::span<const reader_kernel* const> kernels, std::int64_t first, std::size_t count,
                 std::vector<tally>& tallies) {
  for (std::size_t s = 0; s < std::size(spellings) && !failed; ++s) {
    w.text.assign(blanks_before);
    for (std::int64_t value = first; value < first + static_cast<std::int64_t>(count); ++value) {
      append_token(w.text, value, spellings[s]);
      append_space(w.text, spellings[s], value);
    }
    w.file.hold(w.text);
    for (std::size_t k = 0; k < kernels.size() && !failed; ++k) {
      check_values(w, *kernels[k], spellings[s], first, count, tallies[k * std::size(spellings) + s]);
    }
  }
}

// The texts of values out of range: just past both ends, in several
// spellings, and far beyond, of up to twenty digits.
std::vector<std::string> out_of_range_tokens(std::int64_t per_end) {
  static constexpr spelling more[] = {{"plain", false, 0, after_value::line_end},
                                      {"plus", true, 0, after_value::line_end},
                                      {"zero-padded to 12", false, 12, after_value::line_end},
                                      {"zero-padded to 30", false, 30, after_value::line_end},
                                      {"plus, zero-padded to 40", true, 40, after_value::line_end}};
  std::vector<std::string> tokens;
  for (std::int64_t past = 1; past <= per_end; ++past) {
    for (const spelling& how : more) {
      tokens.push_back(token_of(highest + past, how));
      tokens.push_back(token_of(lowest - past, how));
    }
  }
  std::mt19937_64 random(28);
  for (std::int64_t i = 0; i < per_end; ++i) {
    const int digits = 11 + static_cast<int>(i % 10);
    std::string token = i % 2 == 0 ? "-" : "";
    token += static_cast<char>('1' + random() % 9);
    for (int d = 1; d < digits; ++d) {
      token += static_cast<char>('0' + random() % 10);
    }
    tokens.push_back(token);
  }
  return tokens;
}

// Each token, after values that the kernel takes and among blanks enough
// for the block loop to run, must fail as out of range, quoted; one with a
// sign, glued to the value before it as well.
void check_out_of_range(worker& w, const reader_kernel& kernel, const std::vector<std::string>& tokens,
                        std::size_t first, std::size_t step, tally& tally_of) {
  static const std::string before = std::string(40, ' ') + "0 1 -2 +3";
  static const std::string after = std::string(80, ' ');
  w.values.resize(8);
  for (std::size_t i = first; i < tokens.size() * 2 && !failed; i += step) {
    const std::string& token = tokens[i / 2];
    const bool glued = i % 2 == 1;
    if (glued && token[0] != '-' && token[0] != '+') {
      continue;
    }
    w.text.assign(before);
    w.text += glued ? "" : " ";
    w.text += token;
    w.text += after;
    w.file.hold(w.text);
    int_reader reader = make_int_reader(w.file.from(0), w.aligned_buffer(), buffer_bytes, kernel);
    const read_many_result read = read_int32s(reader, w.values.data(), w.values.size());
    ++tally_of.values;
    // A failure quotes a few dozen bytes of the token at most.
    const std::string quoted = token.substr(0, int_scan::text_capacity);
    if (read.count != 4 || read.failure.status != read_status::out_of_range || read.failure.found() != quoted ||
        read.failure.found_cut != (quoted.size() < token.size())) {
      fail("the " + std::string(kernel.name) + " kernel: read \"" + token + (glued ? "\", glued," : "\"") + " as " +
           (read.count > 4 ? "the value " + std::to_string(w.values[4])
                           : "status " + std::to_string(static_cast<int>(read.failure.status)) + ", quoting \"" +
                                 std::string(read.failure.found()) + "\"") +
           ", expected out of range");
    }
  }
}

// The ranges of values to check: all of them, or those around every power
// of ten and both ends.
std::vector<std::pair<std::int64_t, std::int64_t>> ranges_to_check(bool slice) {
  if (!slice) {
    return {{lowest, highest + 1}};
  }
  constexpr std::int64_t around = 200'000;
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges = {{lowest, lowest + around},
                                                               {highest + 1 - around, highest + 1}};
  for (std::int64_t power = 1; power <= 1'000'000'000; power *= 10) {
    ranges.emplace_back(power - around / 2, power + around / 2);
    ranges.emplace_back(-power - around / 2, -power + around / 2);
  }
  ranges.emplace_back(-around / 2, around / 2);
  std::ranges::sort(ranges);
  // Around the small powers the ranges meet: joined, so that no value is read twice.
  std::vector<std::pair<std::int64_t, std::int64_t>> joined;
  for (const auto& range : ranges) {
    if (!joined.empty() && range.first <= joined.back().second) {
      joined.back().second = std::max(joined.back().second, range.second);
    } else {
      joined.push_back(range);
    }
  }
  return joined;
}

// The CPUs this process may run on, which taskset or a container may make
// fewer than the machine's.
unsigned usable_cpus() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  }
  return std::max(1U, std::thread::hardware_concurrency());
}

// Prints, every `period` until `finished` is `threads`, how many of the
// chunks are done and the time left at the pace so far; the rest are out
// of range and take a small part.
void report_progress(const std::atomic<std::size_t>& done_chunks, std::size_t chunks,
                     const std::atomic<unsigned>& finished, unsigned threads,
                     std::chrono::steady_clock::time_point start) {
  constexpr auto period = std::chrono::seconds(10);
  constexpr auto poll = std::chrono::milliseconds(50);
  auto next = start + period;
  while (finished < threads) {
    std::this_thread::sleep_for(poll);
    const auto now = std::chrono::steady_clock::now();
    if (now < next) {
      continue;
    }
    next += period;
    const std::size_t done = std::min(done_chunks.load(), chunks);
    const std::chrono::duration<double> spent = now - start;
    const double left = done == 0 ? 0 : spent.count() * static_cast<double>(chunks - done) / static_cast<double>(done);
    if (done < chunks) {
      std::printf("%.0f s: %zu of %zu chunks of values done, about %.0f s left\n", spent.count(), done, chunks, left);
    } else {
      std::printf("%.0f s: every chunk done, the values out of range left\n", spent.count());
    }
    std::fflush(stdout);
  }
}

// The test, as main runs it.
int check_every_value(int argc, char** argv) {
  const bool slice = argc == 2 && std::string_view(argv[1]) == "--slice";
  if (argc > 2 || (argc == 2 && !slice)) {
    std::fputs("usage: exhaustive_test [--slice]\n", stderr);
    return 2;
  }
  for (const reader_kernel& kernel : compiled_kernels()) {
    if (!cpu_runs(kernel)) {
      std::printf("skipped: the %s kernel, which needs %s\n", kernel.name, kernel.needs);
    }
  }
  const std::span<const reader_kernel* const> kernels = runnable_kernels();
  std::vector<tally> tallies(kernels.size() * std::size(spellings));
  std::vector<tally> out_of_range_tallies(kernels.size());
  const std::vector<std::string> out_of_range = out_of_range_tokens(slice ? 2'000 : 200'000);

  // The work in chunks that the threads take in turn.
  constexpr std::int64_t chunk = std::int64_t{1} << 20;
  std::vector<std::pair<std::int64_t, std::int64_t>> chunks;
  for (const auto& [first, end] : ranges_to_check(slice)) {
    for (std::int64_t from = first; from < end; from += chunk) {
      chunks.emplace_back(from, std::min(end, from + chunk));
    }
  }
  const unsigned threads = usable_cpus();
  std::printf("%s on %u threads: %zu chunks of values, then those out of range\n", slice ? "the slice" : "every value",
              threads, chunks.size());
  std::fflush(stdout);
  std::atomic<std::size_t> next_chunk{0};
  std::atomic<std::size_t> done_chunks{0};
  std::atomic<unsigned> finished{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      worker w;
      for (std::size_t c = next_chunk++; c < chunks.size() && !failed; c = next_chunk++) {
        check_range(w, kernels, chunks[c].first, static_cast<std::size_t>(chunks[c].second - chunks[c].first), tallies);
        ++done_chunks;
      }
      for (std::size_t k = 0; k < kernels.size() && !failed; ++k) {
        check_out_of_range(w, *kernels[k], out_of_range, t, threads, out_of_range_tallies[k]);
      }
      ++finished;
    });
  }
  report_progress(done_chunks, chunks.size(), finished, threads, start);
  for (std::thread& thread : pool) {
    thread.join();
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;

  for (std::size_t k = 0; k < kernels.size(); ++k) {
    for (std::size_t s = 0; s < std::size(spellings); ++s) {
      const tally& t = tallies[k * std::size(spellings) + s];
      std::printf("%-8s %-26s %11llu values (%d alignments), %8.2f s of thread time\n", kernels[k]->name,
                  spellings[s].name, static_cast<unsigned long long>(t.values.load()), alignments,
                  static_cast<double>(t.nanoseconds.load()) / 1e9);
    }
    std::printf("%-8s %-26s %11llu values, each out of range\n", kernels[k]->name, "out of range",
                static_cast<unsigned long long>(out_of_range_tallies[k].values.load()));
  }
  std::printf("%s on %u threads in %.1f s\n", slice ? "the slice" : "every value", threads, wall.count());
  if (failed) {
    std::printf("FAILED: %s\n", first_failure.c_str());
    return 1;
  }
  std::printf("0 failures\n");
  return 0;
}

}  // namespace
}  // namespace two_largest_reader

int main(int argc, char** argv) { return two_largest_reader::check_every_value(argc, argv); }
