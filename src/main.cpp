#include "dialogue.hpp"
#include "platform/io.hpp"
#include "platform/pause.hpp"
#include "reader/int_reader.hpp"

namespace {

// What the length is read through: the items are read through room of
// their own (run_dialogue).
char input_buffer[length_read_bytes];

}  // namespace

int main() {
  const std::size_t items_read_bytes = prepare_input(standard_input);
  two_largest_reader::int_reader input =
      two_largest_reader::make_int_reader(standard_input, input_buffer, sizeof input_buffer);
  const int status = run_dialogue(input, items_read_bytes, standard_output, standard_error);
  // After an error too, so that a console window closing at exit leaves the
  // message readable.
  console_pause();
  return status;
}
