# Cross-builds for another Linux CPU with Debian's cross g++, the target
# named by the GNU triplet in TWO_LARGEST_TARGET (i686-linux-gnu,
# aarch64-linux-gnu, s390x-linux-gnu). Programs are linked statically, so
# that they run without the target's shared libraries: natively on i686,
# under qemu-user elsewhere.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TWO_LARGEST_TARGET)
if(NOT TWO_LARGEST_TARGET)
  message(FATAL_ERROR "linux-cross.cmake: set TWO_LARGEST_TARGET to a GNU triplet such as aarch64-linux-gnu")
endif()
string(REGEX MATCH "^[^-]+" target_processor "${TWO_LARGEST_TARGET}")

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${target_processor})
set(CMAKE_C_COMPILER ${TWO_LARGEST_TARGET}-gcc)
set(CMAKE_CXX_COMPILER ${TWO_LARGEST_TARGET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${TWO_LARGEST_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
if(NOT target_processor MATCHES "^i[3-6]86$")
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${target_processor})
endif()
