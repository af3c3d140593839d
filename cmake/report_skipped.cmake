# cmake -DLOG=Testing/Temporary/LastTest.log -P report_skipped.cmake: names
# each GoogleTest test of the last ctest run that skipped, with the reason it
# gave; ctest runs it after its own summary, which says only "(Skipped)".
# Until the run ends, its log is LOG.tmp (LOG.tmp and a random suffix
# from CMake 4 on), and LOG the run's before.
file(GLOB running_log ${LOG}.tmp*)
if(running_log)
  list(GET running_log 0 LOG)
elseif(NOT EXISTS ${LOG})
  return()
endif()
# A skip is "FILE:LINE: Skipped", its reason on the next line, then (after
# a blank line, in newer GoogleTest) "[  SKIPPED ] NAME (TIME)". Semicolons
# would split CMake's lists.
file(READ ${LOG} log)
string(REPLACE ";" "," log "${log}")
string(REGEX MATCHALL ": Skipped\n[^\n]*\n+\\[  SKIPPED \\] [^ \n]+" skips "${log}")
if(skips)
  message("Skipped, and why:")
endif()
foreach(skip IN LISTS skips)
  string(REGEX MATCH ": Skipped\n([^\n]*)\n+\\[  SKIPPED \\] ([^ \n]+)" parts "${skip}")
  message("  ${CMAKE_MATCH_2}: ${CMAKE_MATCH_1}")
endforeach()
