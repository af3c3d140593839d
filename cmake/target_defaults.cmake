# two_largest::defaults: the project's C++ standard and its one warning list
# for each compiler, and the sanitizers where TWO_LARGEST_SANITIZE asks for
# them. Each of the project's own targets links it PRIVATE, so that none of
# it reaches anything built beside them (GoogleTest, a user's project).
# Warnings become errors only where a preset sets
# CMAKE_COMPILE_WARNING_AS_ERROR, which CI's runs do.
set(CMAKE_CXX_EXTENSIONS OFF)
add_library(two_largest_defaults INTERFACE)
add_library(two_largest::defaults ALIAS two_largest_defaults)
target_compile_features(two_largest_defaults INTERFACE cxx_std_20)
if(MSVC)
  target_compile_options(two_largest_defaults INTERFACE /W4 /permissive- /Zc:__cplusplus /Zc:preprocessor /utf-8)
else()
  target_compile_options(two_largest_defaults INTERFACE -Wall -Wextra -Wpedantic -Wconversion -Wshadow)
endif()

option(TWO_LARGEST_SANITIZE "Build under AddressSanitizer and UndefinedBehaviorSanitizer, stopping at the first error" OFF)
if(TWO_LARGEST_SANITIZE)
  set(sanitizers -fsanitize=address,undefined)
  target_compile_options(two_largest_defaults INTERFACE ${sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(two_largest_defaults INTERFACE ${sanitizers})
endif()

# two_largest::program: how the program's executables link. The program
# takes a handful of the C++ runtime's symbols; linked in, they spare it
# loading and relocating the whole shared library at every start. (The
# sanitizers and the fuzzer need the shared runtime; Windows and the cross
# builds link everything statically already.)
add_library(two_largest_program INTERFACE)
add_library(two_largest::program ALIAS two_largest_program)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT WIN32 AND NOT APPLE AND NOT TWO_LARGEST_SANITIZE
   AND NOT TWO_LARGEST_FUZZ)
  target_link_options(two_largest_program INTERFACE -static-libstdc++ -static-libgcc)
endif()
