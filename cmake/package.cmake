# The Debian package: `cmake --build <build> --target package` writes
# <build>/padwatch_<version>_<arch>.deb with everything under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME padwatch)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${PADWATCH_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
find_program(PADWATCH_DPKG dpkg)
if(PADWATCH_DPKG)
  execute_process(COMMAND ${PADWATCH_DPKG} --print-architecture
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
# Where `cmake --build <build> --target package` puts it.
set(PADWATCH_PACKAGE_FILE
  ${CMAKE_BINARY_DIR}/${CPACK_PACKAGE_NAME}_${CPACK_PACKAGE_VERSION}_${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}.deb)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from what the program links, as dpkg-shlibdeps finds it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# notify-send, which the launcher tells a failure with when started from a desktop menu.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libnotify-bin)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "game pad monitor showing directions and held buttons
A small desktop joystick monitor. It opens a window with a picture of a
game pad and marks, live, which way the monitored joystick's first two
axes are pushed and which of its first six buttons are held. The digit
keys pick the monitored joystick, and a plain-text report of the
joysticks found and of every button press and release goes to standard
error.")
include(CPack)
