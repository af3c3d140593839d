#ifndef TWO_LARGEST_READER_KERNELS_BLOCKS_HPP
#define TWO_LARGEST_READER_KERNELS_BLOCKS_HPP

// What the block loop and its kernels pass to each other.

#include <cstdint>

inline constexpr int block_bytes = 64;

// The classes of a block's bytes; bit i stands for byte i.
struct block_classes {
  std::uint64_t spaces;  // white space in the "C" locale: blank, \t \n \v \f \r
  std::uint64_t signs;   // '+' and '-'
  // Not zero when some byte is anything else but '0' to '9': the loop needs
  // no more than that, and a word at a time gets it for less.
  std::uint64_t others;
};

#endif
