# Makes the package of a build tree with CPack and checks what a user gets:
# for DEB, complete metadata, lintian's checks where it is installed, and a
# program that, extracted, runs the example;
# for ZIP, the program at the top with its texts, built for the build's CPU
# and with its version resource. Run with -DCPACK=... -DBUILD_DIR=...
# -DGENERATOR=DEB|ZIP -DVERSION=... -DPOINTER_BYTES=... [-DEMULATOR=...].

set(work ${BUILD_DIR}/package_test)
file(REMOVE_RECURSE ${work})
execute_process(COMMAND ${CPACK} -G ${GENERATOR} -B ${work} --config ${BUILD_DIR}/CPackConfig.cmake
                RESULT_VARIABLE status OUTPUT_VARIABLE cpack_output ERROR_VARIABLE cpack_output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${cpack_output}")
endif()

# Fails with `message` unless the condition, given as its words, holds.
function(expect)
  list(POP_BACK ARGN message)
  if(NOT (${ARGN}))
    message(FATAL_ERROR "${message}")
  endif()
endfunction()

if(GENERATOR STREQUAL "DEB")
  file(GLOB package ${work}/*.deb)
  list(LENGTH package count)
  expect(count EQUAL 1 "expected one .deb in ${work}, found: ${package}")
  foreach(field Package Version Architecture Maintainer Description Depends Section Installed-Size)
    execute_process(COMMAND dpkg-deb --field ${package} ${field} OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
    expect(value "the package has no ${field} field")
    message(STATUS "${field}: ${value}")
  endforeach()
  execute_process(COMMAND dpkg-deb --field ${package} Package OUTPUT_VARIABLE name OUTPUT_STRIP_TRAILING_WHITESPACE)
  expect(name STREQUAL "two-largest" "package name: ${name}")
  execute_process(COMMAND dpkg-deb --field ${package} Version OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
  expect(version STREQUAL VERSION "the package's version is ${version}, not ${VERSION}")
  execute_process(COMMAND dpkg-deb --field ${package} Depends OUTPUT_VARIABLE depends OUTPUT_STRIP_TRAILING_WHITESPACE)
  expect(depends MATCHES "libc6" "the dependencies name no C library: ${depends}")

  execute_process(COMMAND dpkg-deb --contents ${package} OUTPUT_VARIABLE contents)
  foreach(path ./usr/bin/two_largest ./usr/share/man/man1/two_largest.1.gz ./usr/share/doc/two-largest/README.md
               ./usr/share/doc/two-largest/NEWS.md ./usr/share/doc/two-largest/copyright
               ./usr/share/doc/two-largest/changelog.gz ./usr/share/lintian/overrides/two-largest)
    string(FIND "${contents}" "${path}" at)
    expect(NOT at EQUAL -1 "the package lacks ${path}:\n${contents}")
  endforeach()

  # Debian's own checks, where lintian is installed: no error, no warning.
  find_program(LINTIAN lintian)
  if(LINTIAN)
    execute_process(COMMAND ${LINTIAN} --fail-on error,warning ${package}
                    RESULT_VARIABLE status OUTPUT_VARIABLE lintian_output ERROR_VARIABLE lintian_output)
    expect(status EQUAL 0 "lintian:\n${lintian_output}")
    message(STATUS "lintian:\n${lintian_output}")
  else()
    message(STATUS "lintian is not installed: the package's Debian checks are not run")
  endif()

  execute_process(COMMAND dpkg-deb --extract ${package} ${work}/root RESULT_VARIABLE status)
  expect(status EQUAL 0 "the package could not be extracted")
  file(WRITE ${work}/input.txt "4\n3 9 4 9\n")
  execute_process(COMMAND ${EMULATOR} ${work}/root/usr/bin/two_largest INPUT_FILE ${work}/input.txt
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status TIMEOUT 60)
  set(expected "enter lenght of your array\nenter items of your array\n\n")
  string(APPEND expected "first max= 9 and the index is 1\nand second max= 9 and the index is 3\n")
  expect(status EQUAL 0 AND out STREQUAL expected AND "x${err}" STREQUAL "x"
        "the packaged program gave status ${status}, output\n${out}\nerrors\n${err}")
elseif(GENERATOR STREQUAL "ZIP")
  file(GLOB package ${work}/*.zip)
  list(LENGTH package count)
  expect(count EQUAL 1 "expected one .zip in ${work}, found: ${package}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${package} OUTPUT_VARIABLE contents)
  message(STATUS "contents:\n${contents}")
  string(REGEX REPLACE "\\.zip$" "" top ${package})
  get_filename_component(top ${top} NAME)
  foreach(name two_largest.exe LICENSE.txt README.txt NEWS.txt)
    expect(contents MATCHES "(^|\n)${top}/${name}\n" "the .zip lacks ${top}/${name}")
  endforeach()

  file(MAKE_DIRECTORY ${work}/root)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${package} WORKING_DIRECTORY ${work}/root)
  # The texts with Windows' line ends, and a README that says how to run
  # the program before anything else.
  foreach(name LICENSE.txt README.txt NEWS.txt)
    # Byte by byte, a blank apart: read as text, CMake would take CRLF for LF.
    file(READ ${work}/root/${top}/${name} text HEX)
    string(REGEX REPLACE "(..)" "\\1 " bytes "${text}")
    string(REGEX MATCHALL "0d 0a " crlf_ends "${bytes}")
    string(REGEX MATCHALL "0a " line_ends "${bytes}")
    list(LENGTH crlf_ends crlf_count)
    list(LENGTH line_ends line_count)
    expect(crlf_count EQUAL line_count "${name} has ${line_count} line ends, ${crlf_count} of them CRLF")
  endforeach()
  file(STRINGS ${work}/root/${top}/README.txt readme_head LIMIT_COUNT 15)
  expect(readme_head MATCHES "two_largest\\.exe" "README.txt does not name two_largest.exe in its first 15 lines")
  set(program ${work}/root/${top}/two_largest.exe)
  # The machine of its PE header, at the offset that 0x3c holds, past "PE\0\0".
  file(READ ${program} pe_offset OFFSET 60 LIMIT 4 HEX)
  string(REGEX REPLACE "(..)(..)(..)(..)" "0x\\4\\3\\2\\1" pe_offset ${pe_offset})
  math(EXPR machine_offset "${pe_offset} + 4")
  file(READ ${program} machine OFFSET ${machine_offset} LIMIT 2 HEX)
  set(machine_of_4 4c01)
  set(machine_of_8 6486)
  expect(machine STREQUAL machine_of_${POINTER_BYTES} "the program's PE machine is ${machine}")
  # Its version resource, whose strings are UTF-16.
  file(READ ${program} image HEX)
  foreach(text FileVersion ${VERSION} "${DESCRIPTION}")
    string(HEX "${text}" hex)
    string(REGEX REPLACE "(..)" "\\100" utf16 ${hex})
    string(FIND ${image} ${utf16} at)
    expect(NOT at EQUAL -1 "the program's version resource lacks \"${text}\"")
  endforeach()
else()
  message(FATAL_ERROR "no check for the generator ${GENERATOR}")
endif()
