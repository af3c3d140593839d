#ifndef TWO_LARGEST_DIALOGUE_HPP
#define TWO_LARGEST_DIALOGUE_HPP

#include <cstddef>

#include "reader/int_reader.hpp"

// Runs the console exchange once: asks for the length and the items, reads
// them from `input` (the items through room of its own, beside them, in
// reads of `items_read_bytes`), and
// writes the report of the two largest to the file
// descriptor `out`, each line whole as it ends. On bad input it writes one
// "two_largest: ..." line to `err` and no report. Returns the exit status: 0
// after a report that reached `out`, 1 otherwise.
int run_dialogue(two_largest_reader::int_reader& input, std::size_t items_read_bytes, int out, int err);

#endif
