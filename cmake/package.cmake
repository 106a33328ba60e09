# The .deb, made by `cpack -G DEB` in a build configured for /usr (scripts/package does both).
set(CB_PACKAGE_MAINTAINER "citybus maintainers <maintainers@users.noreply.c-seed-dbf82cf9.example>" CACHE STRING
    "The .deb's Maintainer field")

set(CPACK_PACKAGE_NAME citybus)
set(CPACK_PACKAGE_VENDOR "citybus maintainers")
set(CPACK_PACKAGE_CONTACT "${CB_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "city-bus driving game of twenty levels against the clock")
set(CPACK_PACKAGE_DESCRIPTION "Drive a city bus through a lit 3D city: pick-up stops where the conductor
calls and passengers climb in, drop-off stops where they leave, a level clock,
coins, a bus store, daily rewards and an open-world free drive. Played with the
keyboard, a game controller, a touch screen or the mouse.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # citybus_<version>-<release>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CB_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CB_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the binary links come from dpkg-shlibdeps. What it cannot see is listed here:
# the font is data the window reads, and libGL is opened at run time by libepoxy and SDL.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
