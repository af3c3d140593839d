# two_largest::hardening: the program built as the distributions build
# theirs, so that a fault that writes past an array stops the program
# instead of running on: a strong stack protector, _FORTIFY_SOURCE's
# checked calls, stack-clash probes, control-flow protection on x86-64,
# a position-independent executable, and relocations read-only after an
# immediate binding. Linked PRIVATE by the program's own code and
# executables. A kind of flag that the packager's own flags already name
# (CMAKE_CXX_FLAGS, CMAKE_EXE_LINKER_FLAGS, as dpkg-buildflags gives them,
# or -fno-stack-protector) is theirs: it is left out here. Not under the
# sanitizers or the fuzzer, which check more, and not on Windows, where
# the stack protector needs a library of its own.
add_library(two_largest_hardening INTERFACE)
add_library(two_largest::hardening ALIAS two_largest_hardening)
option(TWO_LARGEST_HARDENING "Build the program with the distributions' hardening flags" ON)

if(TWO_LARGEST_HARDENING AND NOT TWO_LARGEST_SANITIZE AND NOT TWO_LARGEST_FUZZ AND NOT WIN32
   AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  include(CheckCXXCompilerFlag)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
  set(packager_compile_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}")
  set(packager_link_flags "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${build_type}}")

  # Adds compile `flag` unless the packager's flags match `named`, or the
  # compiler lacks it.
  function(harden_compile named flag)
    string(MAKE_C_IDENTIFIER "compiler_has${flag}" has_flag)
    if(NOT packager_compile_flags MATCHES "${named}")
      check_cxx_compiler_flag(${flag} ${has_flag})
      if(${has_flag})
        target_compile_options(two_largest_hardening INTERFACE ${flag})
      endif()
    endif()
  endfunction()

  harden_compile("-f(no-)?stack-protector" -fstack-protector-strong)
  harden_compile("-f(no-)?stack-clash-protection" -fstack-clash-protection)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    harden_compile("-f(no-)?cf-protection" -fcf-protection)
  endif()
  # Its checks need the optimiser, which every build type but Debug runs.
  if(NOT packager_compile_flags MATCHES "_FORTIFY_SOURCE" AND NOT build_type STREQUAL "DEBUG")
    target_compile_definitions(two_largest_hardening INTERFACE _FORTIFY_SOURCE=2)
  endif()

  # A static program (the cross builds) has no dynamic relocations to
  # protect and is no position-independent executable.
  if(NOT packager_link_flags MATCHES "(^| )-static( |$)")
    set(two_largest_hardened_dynamic ON)
    if(NOT packager_link_flags MATCHES "-z,?(no)?relro")
      target_link_options(two_largest_hardening INTERFACE LINKER:-z,relro)
    endif()
    if(NOT packager_link_flags MATCHES "-z,?(now|lazy)")
      target_link_options(two_largest_hardening INTERFACE LINKER:-z,now)
    endif()
    if(NOT packager_link_flags MATCHES "-no-pie")
      # The code compiled for one, a static library's too (-fPIC, for
      # code that may be shared, would be slower).
      target_compile_options(two_largest_hardening INTERFACE -fPIE)
      target_link_options(two_largest_hardening INTERFACE -pie)
    endif()
  endif()
endif()
