# Installs the program, its manual page and its documents, and describes
# the packages that CPack makes of them: a quick Debian package, and a .zip
# on Windows. Debian's own files go only into a Debian package:
# debian/rules makes the real one, and TWO_LARGEST_DEBIAN_FILES adds them
# to CPack's.
# The documents go under the Debian package's own name.
set(CMAKE_INSTALL_DOCDIR share/doc/two-largest CACHE PATH "Documentation (DATAROOTDIR/doc/two-largest)")
include(GNUInstallDirs)

# `document` compressed to `name`.gz in the build tree, as Debian has its
# manual pages and changelogs; its path in `compressed`.
function(compress document name)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -DINPUT=${document} -DOUTPUT=${output}
                             -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/gzip.cmake
                     DEPENDS ${document} VERBATIM)
  set(compressed ${output} PARENT_SCOPE)
endfunction()

if(WIN32)
  # As Windows users expect a program's .zip: the program at the top, the
  # texts with extensions that open them, with Windows' line ends, and a
  # README of its own, for a user who runs the program, not one who builds
  # it.
  install(TARGETS two_largest RUNTIME DESTINATION .)
  configure_file(doc/windows-readme.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(NEWS.md NEWS.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/NEWS.txt
                ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION .)
else()
  install(TARGETS two_largest RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  configure_file(doc/two_largest.1.in two_largest.1 @ONLY)
  compress(${CMAKE_CURRENT_BINARY_DIR}/two_largest.1 two_largest.1)
  set(documents ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md NEWS.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  option(TWO_LARGEST_DEBIAN_FILES "Install Debian's own files too (changelog, copyright, lintian overrides), for CPack's .deb" OFF)
  if(TWO_LARGEST_DEBIAN_FILES)
    compress(${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog changelog)
    list(APPEND documents ${compressed})
    install(FILES debian/copyright ${compressed} DESTINATION ${CMAKE_INSTALL_DOCDIR})
    install(FILES debian/two-largest.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
            RENAME two-largest)
  endif()
  add_custom_target(compressed_documents ALL DEPENDS ${documents})
endif()

set(CPACK_PACKAGE_NAME two_largest)
set(CPACK_PACKAGE_VENDOR "${maintainer_name}")
# The time of the files in a .zip: SOURCE_DATE_EPOCH where the build is
# given one, as Debian's reproducible builds are, else the date of
# debian/changelog's latest entry, so that a .zip of one commit is the same
# whenever it is made (cmake/reproducible_zip.cmake). Where no `date`
# reads that date (a Windows host), the files keep their own.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(CPACK_TWO_LARGEST_FILE_TIME $ENV{SOURCE_DATE_EPOCH})
else()
  file(STRINGS debian/changelog latest_trailer REGEX "^ -- " LIMIT_COUNT 1)
  string(REGEX REPLACE "^.*>  " "" latest_date "${latest_trailer}")
  execute_process(COMMAND date -u -d "${latest_date}" +%s OUTPUT_VARIABLE CPACK_TWO_LARGEST_FILE_TIME
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE date_status)
  if(NOT date_status EQUAL 0)
    set(CPACK_TWO_LARGEST_FILE_TIME "")
  endif()
endif()
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/reproducible_zip.cmake)
set(CPACK_PACKAGE_CONTACT "${maintainer}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The Debian package's long description, from debian/control.
file(READ debian/control control)
string(REGEX MATCH "\nDescription: [^\n]*\n(( [^\n]*\n)*)" description "${control}")
string(REGEX REPLACE "(^|\n) " "\\1" long_description "${CMAKE_MATCH_1}")
string(STRIP "${long_description}" long_description)
set(CPACK_PACKAGE_DESCRIPTION "${long_description}")
set(CPACK_RESOURCE_FILE_README ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
if(WIN32)
  # The linker strips an optimised program (mingw-w64.cmake): strip would
  # write the time into its header.
  set(package_generator ZIP)
  # x86_64, or x86 for a 32-bit build, as Windows names them.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^i[3-6]86$")
    set(CPACK_SYSTEM_NAME windows-x86)
  else()
    set(CPACK_SYSTEM_NAME windows-${CMAKE_SYSTEM_PROCESSOR})
  endif()
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_STRIP_FILES ON)
  set(package_generator DEB)
  # Debian's names take no underscore.
  set(CPACK_DEBIAN_PACKAGE_NAME two-largest)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The dependencies are those of the shared libraries the program links.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_GENERATOR ${package_generator})
include(CPack)

option(TWO_LARGEST_TEST_PACKAGE "Test the package that CPack makes of this build" OFF)
if(TWO_LARGEST_TEST_PACKAGE)
  enable_testing()
  add_test(NAME package
           COMMAND ${CMAKE_COMMAND} -DCPACK=${CMAKE_CPACK_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                   -DGENERATOR=${package_generator} -DVERSION=${PROJECT_VERSION}
                   "-DDESCRIPTION=${PROJECT_DESCRIPTION}" -DPOINTER_BYTES=${CMAKE_SIZEOF_VOID_P}
                   "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/program/package_test.cmake)
endif()
