# `cmake --install build [--prefix P]` puts the game where a Linux desktop looks for it: the
# program in bin/, its content in share/gatecrash/content, a desktop entry and icons under
# share/applications and share/icons (FHS and the XDG menu and icon-theme specifications).
# `cpack --config build/CPackConfig.cmake` makes a .deb of the same files for /usr.
install(TARGETS gatecrash RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/ DESTINATION ${GATECRASH_INSTALLED_CONTENT} COMPONENT game
        PATTERN "RoadMaps" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/gatecrash.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
foreach(size 192 512)
  install(FILES ${CMAKE_SOURCE_DIR}/apps/web/page/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME gatecrash.png COMPONENT game)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/content/Fonts/LICENSE
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/gatecrash RENAME LICENSE.fonts COMPONENT game)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gatecrash)
set(CPACK_PACKAGE_VENDOR "Gatecrash")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Arcade driving game: steer through gates and zombie crowds")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CPACK_COMPONENTS_ALL game)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Gatecrash developers <gatecrash@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries the program links (SDL2, Bullet, GL ES) become the package's dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
