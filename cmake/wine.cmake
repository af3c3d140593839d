# A Windows build on another host runs its tests under Wine, through a
# wrapper that gives Wine a prefix of this build tree's own; a build that
# runs nothing (the program alone, the lint's compile commands) needs none.
if(WIN32 AND CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR AND (BUILD_TESTING OR TWO_LARGEST_TEST_PACKAGE))
  # A 32-bit program needs 32-bit Wine (Debian's wine32:i386).
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^i[3-6]86$")
    find_program(TWO_LARGEST_WINE NAMES wine PATHS /usr/lib/wine NO_DEFAULT_PATH REQUIRED)
  else()
    find_program(TWO_LARGEST_WINE NAMES wine64 wine PATHS /usr/lib/wine REQUIRED)
  endif()
  set(TWO_LARGEST_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
endif()
