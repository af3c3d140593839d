# Run by CPack once it has made its packages (CPACK_POST_BUILD_SCRIPTS):
# gives every file of each .zip the time CPACK_TWO_LARGEST_FILE_TIME, in
# seconds since 1970, and drops the rest of what differs from one build to
# the next (the files' access and change times), by Debian's own tool for
# it, strip-nondeterminism: so that the .zip of one commit is the same byte
# for byte whenever and wherever it is made. Without the tool, a .zip keeps
# its build's times, and this says so.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.zip$")
    continue()
  endif()
  find_program(strip_nondeterminism strip-nondeterminism)
  if(NOT strip_nondeterminism OR NOT CPACK_TWO_LARGEST_FILE_TIME)
    message(WARNING "${package} keeps its build's file times: "
                    "strip-nondeterminism is not installed (Debian: strip-nondeterminism)")
    continue()
  endif()
  execute_process(COMMAND ${strip_nondeterminism} --type zip --timestamp ${CPACK_TWO_LARGEST_FILE_TIME} ${package}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip-nondeterminism failed on ${package}")
  endif()
endforeach()
