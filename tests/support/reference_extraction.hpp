#ifndef TWO_LARGEST_TESTS_SUPPORT_REFERENCE_EXTRACTION_HPP
#define TWO_LARGEST_TESTS_SUPPORT_REFERENCE_EXTRACTION_HPP

#include <cstdint>
#include <limits>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "reader/read_status.hpp"

namespace two_largest_reader {

// What a run of reads gives: the values up to the first failure, and why the
// read after them failed.
struct read_outcome {
  std::vector<std::int32_t> values;
  read_status last;
  bool operator==(const read_outcome&) const = default;
};

// For GoogleTest's messages: the values, then the status that ended them.
inline void PrintTo(const read_outcome& outcome, std::ostream* out) {
  *out << outcome.values.size() << " values {";
  for (const std::int32_t value : outcome.values) {
    *out << ' ' << value;
  }
  *out << " }, then status " << static_cast<int>(outcome.last);
}

// The reference for the reader: formatted extraction into an int32_t in the
// "C" locale, repeated until it fails.
inline read_outcome extract_with_istream(const std::string& input) {
  std::istringstream in(input);
  in.imbue(std::locale::classic());
  read_outcome outcome{{}, read_status::ok};
  for (;;) {
    in >> std::ws;
    if (in.eof()) {
      outcome.last = read_status::end_of_input;
      return outcome;
    }
    std::int32_t value = 0;
    if (!(in >> value)) {
      // A value out of range fails with the nearest end of the range.
      const bool clamped =
          value == std::numeric_limits<std::int32_t>::max() || value == std::numeric_limits<std::int32_t>::min();
      outcome.last = clamped ? read_status::out_of_range : read_status::not_a_number;
      return outcome;
    }
    outcome.values.push_back(value);
  }
}

}  // namespace two_largest_reader

#endif
