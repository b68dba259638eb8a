# `cpack -G DEB` in a build folder: qxtools_VERSION_ARCH.deb from the install rules.
set(QX_PACKAGE_MAINTAINER "qxtools developers <qxtools@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qxtools)
set(CPACK_PACKAGE_VENDOR qxtools)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "level editor and setup screen for the DOS game BLORVIK-ZAP")
set(CPACK_PACKAGE_DESCRIPTION
    "Portable rebuilds of the two companion tools of the two-player MS-DOS\n"
    "action game BLORVIK-ZAP: qxeditor, the level editor (320x200 VGA\n"
    "graphics, bricks on a grid, every choice written to the level file at\n"
    "once), and qxsetup, the setup screen (80x25 colour text mode: control\n"
    "keys, start values, options and weapon costs).\n"
    "\n"
    "Both write the files the game reads, byte for byte, and run in a window,\n"
    "in a terminal, or without a screen for scripts.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The folders cpack makes itself follow the umask: they are set right before packing.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/CPackPreBuild.cmake)

# The programs go to /usr/games in the package whatever CMAKE_INSTALL_BINDIR the build
# has, so that the section below holds for a package made from any build folder.
if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
  set(CPACK_QX_PROGRAMS_DIR "${CMAKE_INSTALL_BINDIR}")
endif()
set(CPACK_QX_PROGRAMS qxeditor qxsetup qxlevel)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/PackageLayout.cmake")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The files' times come from the commit (cmake/CPackProjectConfig.cmake.in).
configure_file(${CMAKE_SOURCE_DIR}/cmake/CPackProjectConfig.cmake.in
               ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake)

include(CPack)

# `cmake --build BUILD --target source_archive`: BUILD/qxtools-VERSION-source.tar.gz, the
# committed tree as published beside the packages (tools/make-source-archive.sh).
add_custom_target(source_archive
  COMMAND ${CMAKE_SOURCE_DIR}/tools/make-source-archive.sh ${CMAKE_BINARY_DIR}
  COMMENT "Packing the committed source tree"
  VERBATIM)
