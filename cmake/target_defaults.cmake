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

# two_largest::program: how the program's executables are built and linked;
# two_largest::program_code: how its code is compiled, the core library's
# too. The program throws and catches no exception, allocates nothing that
# can throw and has no guarded function-local static, so it needs nothing
# of the C++ runtime: it is compiled without exceptions (no unwinding
# tables that name the runtime's personality routine), and linked only
# against what it uses, the C library (a copied-in runtime would be one
# that the system's security updates do not reach). Of the compiler's own
# support library it takes one helper, a bit count where the build's
# baseline has no instruction for it, linked in. The tests, the fuzzer and
# the sanitizers, which need the runtime, link it as ever; Windows builds
# link everything statically, as before.
add_library(two_largest_program INTERFACE)
add_library(two_largest::program ALIAS two_largest_program)
add_library(two_largest_program_code INTERFACE)
add_library(two_largest::program_code ALIAS two_largest_program_code)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(two_largest_program_code INTERFACE -fno-exceptions)
  if(NOT WIN32 AND NOT APPLE)
    target_link_options(two_largest_program INTERFACE LINKER:--as-needed -static-libgcc)
  endif()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/hardening.cmake)
target_link_libraries(two_largest_program_code INTERFACE two_largest::hardening)
target_link_libraries(two_largest_program INTERFACE two_largest::program_code)
