# What `cmake --install` puts where, in GNUInstallDirs terms, for every package made from
# it: the programs, their manual pages, desktop entries and icons, the documents and
# licences, and the files a game folder starts from.
install(TARGETS qxeditor qxsetup qxlevel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window host, which the programs load from beside them only when a window is wanted.
install(TARGETS qx_window_module
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/qxtools/hosts)

# Each manual page in the section its name ends in: the games in 6, qxlevel in 1.
foreach(page ${QX_MAN_PAGES})
  string(REGEX MATCH "[0-9]\\.gz$" section "${page}")
  string(SUBSTRING "${section}" 0 1 section)
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

# The menu's entries run the choosers; qxeditor-open.desktop, kept out of the menu, opens a
# level file from a file manager.
install(FILES ${CMAKE_SOURCE_DIR}/docs/desktop/qxeditor.desktop
              ${CMAKE_SOURCE_DIR}/docs/desktop/qxeditor-open.desktop
              ${CMAKE_SOURCE_DIR}/docs/desktop/qxsetup.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The level files' type, and their pictures in file managers, drawn by qxlevel.
install(FILES ${CMAKE_SOURCE_DIR}/docs/desktop/qxtools-level.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME qxtools.xml)
install(FILES ${CMAKE_SOURCE_DIR}/docs/desktop/qxlevel.thumbnailer
        DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
foreach(size ${QX_ICON_SIZES})
  install(FILES ${QX_ICONS_DIR}/${size}x${size}/apps/qxeditor.png
                ${QX_ICONS_DIR}/${size}x${size}/apps/qxsetup.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The README with the pictures it shows and the users' guides it links to (where they lie
# in the tree, so that its links hold), the licences and the release notes.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/copyright ${QX_CHANGELOG}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/qxeditor.png ${CMAKE_SOURCE_DIR}/docs/qxsetup.png
              ${CMAKE_SOURCE_DIR}/docs/guide.md ${CMAKE_SOURCE_DIR}/docs/scripting.md
              ${CMAKE_SOURCE_DIR}/docs/files.md ${CMAKE_SOURCE_DIR}/docs/browser.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# A sample setup.qx1 and the background picture, to copy into a game folder.
install(FILES ${CMAKE_SOURCE_DIR}/assets/setup.qx1 ${QX_ASSETS_DIR}/edback.pcx
        DESTINATION ${CMAKE_INSTALL_DATADIR}/qxtools)
