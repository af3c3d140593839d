#ifndef TWO_LARGEST_READER_KERNELS_X86_NIBBLE_TABLES_HPP
#define TWO_LARGEST_READER_KERNELS_X86_NIBBLE_TABLES_HPP

#include <cstdint>

namespace two_largest_reader {

// White space and signs by table, for the x86 kernels' byte shuffle by each
// byte's low nibble: the byte at each low nibble is the one blank or sign
// with that nibble (the others have bit 7 set, which no byte that looks them
// up can equal); a byte is of the class when its lookup gives it back.
alignas(16) constexpr std::uint8_t blank_of_nibble[16] = {' ',  0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
                                                          0x88, '\t', '\n', '\v', '\f', '\r', 0x8e, 0x8f};
alignas(16) constexpr std::uint8_t sign_of_nibble[16] = {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
                                                         0x88, 0x89, 0x8a, '+',  0x8c, '-',  0x8e, 0x8f};

}  // namespace two_largest_reader

#endif
