#ifndef TWO_LARGEST_TESTS_SUPPORT_READ_IN_CALLS_HPP
#define TWO_LARGEST_TESTS_SUPPORT_READ_IN_CALLS_HPP

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "reader/int_reader.hpp"
#include "reference_extraction.hpp"

namespace two_largest_reader {

// What the reader gives for all that `fd` holds, read from where it stands
// through a buffer of `capacity` bytes with `kernel`, in calls of read_int32s
// of `call_sizes`, taken in turn, until one fails: so that calls end at every
// kind of place (the dialogue reads one value, the length, then the rest).
inline read_outcome read_in_calls(int fd, std::size_t capacity, const reader_kernel& kernel,
                                  std::initializer_list<std::size_t> call_sizes) {
  std::vector<char> buffer(capacity);
  int_reader reader = make_int_reader(fd, buffer.data(), buffer.size(), kernel);
  read_outcome outcome{{}, read_status::ok};
  for (;;) {
    for (const std::size_t size : call_sizes) {
      std::vector<std::int32_t> values(size);
      const read_many_result result = read_int32s(reader, values.data(), values.size());
      outcome.values.insert(outcome.values.end(), values.begin(),
                            values.begin() + static_cast<std::ptrdiff_t>(result.count));
      if (result.failure.status != read_status::ok) {
        outcome.last = result.failure.status;
        return outcome;
      }
    }
  }
}

}  // namespace two_largest_reader

#endif
