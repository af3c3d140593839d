# Cross-builds for Windows with Debian's MinGW-w64 (posix threads), the CPU
# named by TWO_LARGEST_WINDOWS_CPU: x86_64 (the default) or i686, for 32-bit
# Windows. Programs are linked statically, so that they need no DLL beside
# them, and with no link time in their PE header, so that a build of one
# commit is the same byte for byte whenever and wherever it is made; an
# optimised build is stripped as it is linked, where strip, as CPack runs
# it, would write the time of stripping into the header.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TWO_LARGEST_WINDOWS_CPU)
if(NOT TWO_LARGEST_WINDOWS_CPU)
  set(TWO_LARGEST_WINDOWS_CPU x86_64)
endif()

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${TWO_LARGEST_WINDOWS_CPU})

set(CMAKE_C_COMPILER ${TWO_LARGEST_WINDOWS_CPU}-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER ${TWO_LARGEST_WINDOWS_CPU}-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER ${TWO_LARGEST_WINDOWS_CPU}-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TWO_LARGEST_WINDOWS_CPU}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT "-s")

# GCC for Windows keeps the stack 16-byte aligned and cannot align the 32-
# and 64-byte slots that AVX2 and AVX-512 code spills vectors to (GCC bug
# 54412): the assembler writes every aligned vector move as an unaligned
# one, as fast where the address is aligned, and never a fault where it is
# not.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
