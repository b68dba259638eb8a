# Run by cpack once the install rules have filled its staging folder: the Debian package
# keeps its programs in /usr/games, where Debian keeps games and where the package's
# section and manual pages (section 6) say they are, whatever folder the build installs
# programs to (bin/ for a plain build). Every build folder thus makes the same package.
if(NOT CPACK_QX_PROGRAMS_DIR)
  message(FATAL_ERROR "qxtools package: the build installs its programs to an absolute folder; "
                      "configure it with a relative CMAKE_INSTALL_BINDIR to package it")
endif()
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(programs_dir "${root}/${CPACK_QX_PROGRAMS_DIR}")
set(games_dir "${root}/games")
if(NOT IS_DIRECTORY "${programs_dir}")
  message(FATAL_ERROR "qxtools package: no programs in ${programs_dir}")
endif()
if(NOT programs_dir STREQUAL games_dir)
  file(MAKE_DIRECTORY "${games_dir}")
  foreach(program ${CPACK_QX_PROGRAMS})
    file(RENAME "${programs_dir}/${program}" "${games_dir}/${program}")
  endforeach()
  # The folder held the programs only; it goes with them, and so do its parents that
  # are left empty (usr/local/bin leaves usr/local).
  file(GLOB left "${programs_dir}/*")
  if(left)
    message(FATAL_ERROR "qxtools package: ${programs_dir} holds more than the programs: ${left}")
  endif()
  while(NOT programs_dir STREQUAL root)
    file(GLOB left "${programs_dir}/*")
    if(left)
      break()
    endif()
    file(REMOVE_RECURSE "${programs_dir}")
    get_filename_component(programs_dir "${programs_dir}" DIRECTORY)
  endwhile()
endif()
