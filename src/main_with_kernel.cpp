// two_largest_with_kernel NAME: the program with its reader's fast path the
// kernel called NAME in place of the best that this CPU runs, for the tests
// and the bench that compare kernels; never installed. Exits 2 where NAME is
// none of the kernels it could run, naming them on one line and the one the
// program takes on the next: "the program takes: avx2".

#include <cstdio>
#include <string_view>

#include "dialogue.hpp"
#include "platform/io.hpp"
#include "platform/pause.hpp"
#include "reader/int_reader.hpp"
#include "reader/kernels/dispatch.hpp"

namespace {

// What the length is read through: the items are read through room of
// their own (run_dialogue).
char input_buffer[length_read_bytes];

}  // namespace

int main(int argc, char** argv) {
  namespace reader = two_largest_reader;
  const reader::reader_kernel* kernel = argc == 2 ? reader::compiled_kernel_named(argv[1]) : nullptr;
  if (kernel == nullptr || !reader::cpu_runs(*kernel)) {
    std::fputs("usage: two_largest_with_kernel NAME, NAME one of:", stderr);
    for (const reader::reader_kernel* runnable : reader::runnable_kernels()) {
      std::fprintf(stderr, " %s", runnable->name);
    }
    std::fprintf(stderr, "\nthe program takes: %s\n", reader::best_kernel().name);
    return 2;
  }
  const std::size_t items_read_bytes = prepare_input(standard_input);
  reader::int_reader input = reader::make_int_reader(standard_input, input_buffer, sizeof input_buffer, *kernel);
  const int status = run_dialogue(input, items_read_bytes, standard_output, standard_error);
  console_pause();
  return status;
}
