# cpack -G DEB: a Debian package of what cmake --install puts in place, under /usr.

set(CPACK_PACKAGE_NAME temirio)
# The version the about page shows: a native package, without a Debian revision.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Temirio")
set(CPACK_PACKAGE_CONTACT "Temirio developers <temirio@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Temirio developers <temirio@example.org>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://temirio.example.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "resident screen-capture tool for the X11 desktop")
# Debian wants the long description in lines of under 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Temirio sits in the notification area and captures the whole screen, the"
  "foreground window or its client area at a system-wide hotkey, also after a"
  "delay or continuously, into numbered BMP or JPEG files at a chosen colour"
  "depth, with an optional sound and printout. Its user interface is Japanese.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the binary links against decide most dependencies, added to these: every text is
# Japanese, and without a font that has its characters each one is a row of boxes; Qt's own
# texts come from its Japanese translation. In a Wayland session the windows, boxes and tray run
# on Qt's Wayland platform, a plugin that no linked library names. Under sway the hotkeys' key
# bindings run dbus-send.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-ipafont-gothic | fonts-japanese-gothic, qt6-translations-l10n, qt6-wayland, dbus-bin")
# The help page opens through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# A release package carries a stripped binary; a debug build keeps its symbols.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(CPACK_STRIP_FILES ON)
endif()

include(CPack)
