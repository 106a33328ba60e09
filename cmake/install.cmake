# Where `cmake --install` puts the game: the layout desktop programs use. The program finds its
# content at <its folder>/../share/citybus/content (src/runtime/runtime.cpp), so the data goes under
# share/ literally, whatever CMAKE_INSTALL_DATADIR says.
set(CB_APP_ID "org.citybus.citybus" CACHE STRING "AppStream id; also the desktop entry's file name")
set(CB_SCREENSHOT_URL "https://example.invalid/citybus/screenshots" CACHE STRING
    "Where the AppStream screenshots are published (the package also ships them under share/citybus/screenshots)")

# Debian keeps games in /usr/games (scripts/package sets games); the program's lookup works from either.
set(CB_INSTALL_BINDIR bin CACHE STRING "Folder of the program under the prefix: bin, or games")
install(TARGETS citybus RUNTIME DESTINATION ${CB_INSTALL_BINDIR})
install(DIRECTORY content/ DESTINATION share/citybus/content PATTERN "*.md" EXCLUDE)
# Screenshots the package script took of this build, when there are some.
install(DIRECTORY ${CMAKE_BINARY_DIR}/screenshots/ DESTINATION share/citybus/screenshots OPTIONAL
        FILES_MATCHING PATTERN "*.png")

# The release the metadata names comes from the top entry of the changelog; its version must be
# the project's, so a version bump cannot ship without an entry saying what changed.
set(CB_DEB_RELEASE 1)
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog cb_changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
list(GET cb_changelog 0 cb_top)
string(REGEX MATCH "^citybus \\(([^)]+)\\)" _ "${cb_top}")
if(NOT CMAKE_MATCH_1 STREQUAL "${PROJECT_VERSION}-${CB_DEB_RELEASE}")
  message(FATAL_ERROR "packaging/changelog: the top entry is ${CMAKE_MATCH_1}, the project is ${PROJECT_VERSION}; "
                      "add an entry for ${PROJECT_VERSION}-${CB_DEB_RELEASE}")
endif()
set(cb_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
foreach(line ${cb_changelog})
  if(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    list(FIND cb_months ${CMAKE_MATCH_2} m)
    math(EXPR m "${m} + 1")
    string(LENGTH "${CMAKE_MATCH_1}" dl)
    set(d ${CMAKE_MATCH_1})
    if(dl EQUAL 1)
      set(d 0${d})
    endif()
    if(m LESS 10)
      set(m 0${m})
    endif()
    set(CB_RELEASE_DATE ${CMAKE_MATCH_3}-${m}-${d})
    break()
  endif()
endforeach()
if(NOT CB_RELEASE_DATE)
  message(FATAL_ERROR "packaging/changelog: no \" -- name <address>  date\" line in the top entry")
endif()

set(cb_pkg ${CMAKE_BINARY_DIR}/packaging)
configure_file(packaging/citybus.desktop.in ${cb_pkg}/in/${CB_APP_ID}.desktop COPYONLY)
configure_file(packaging/citybus.metainfo.xml.in ${cb_pkg}/in/${CB_APP_ID}.metainfo.xml @ONLY)
# The name, summary and description in every catalog's language (po/LINGUAS), by msgfmt.
file(GLOB cb_pkg_po CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
add_custom_command(OUTPUT ${cb_pkg}/${CB_APP_ID}.desktop ${cb_pkg}/${CB_APP_ID}.metainfo.xml
  COMMAND ${CB_MSGFMT} --desktop --template=${cb_pkg}/in/${CB_APP_ID}.desktop -d ${CMAKE_SOURCE_DIR}/po
          -o ${cb_pkg}/${CB_APP_ID}.desktop
  COMMAND ${CB_MSGFMT} --xml --template=${cb_pkg}/in/${CB_APP_ID}.metainfo.xml -d ${CMAKE_SOURCE_DIR}/po
          -o ${cb_pkg}/${CB_APP_ID}.metainfo.xml
  DEPENDS ${cb_pkg}/in/${CB_APP_ID}.desktop ${cb_pkg}/in/${CB_APP_ID}.metainfo.xml ${cb_pkg_po}
          ${CMAKE_SOURCE_DIR}/po/LINGUAS
  COMMENT "Translating the desktop entry and the AppStream data")
add_custom_target(cb_packaging_texts ALL DEPENDS ${cb_pkg}/${CB_APP_ID}.desktop ${cb_pkg}/${CB_APP_ID}.metainfo.xml)
install(FILES ${cb_pkg}/${CB_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${cb_pkg}/${CB_APP_ID}.metainfo.xml DESTINATION share/metainfo)

# The icon, drawn by packaging/make_icons.py at the sizes desktops look for, and as an SVG.
set(CB_ICON_SIZES 16 32 48 64 128 256)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(cb_icon_files ${cb_pkg}/icons/citybus.svg)
foreach(s ${CB_ICON_SIZES})
  list(APPEND cb_icon_files ${cb_pkg}/icons/${s}x${s}/citybus.png)
  install(FILES ${cb_pkg}/icons/${s}x${s}/citybus.png DESTINATION share/icons/hicolor/${s}x${s}/apps)
endforeach()
install(FILES ${cb_pkg}/icons/citybus.svg DESTINATION share/icons/hicolor/scalable/apps)

# Debian's documentation files, compressed as its policy asks (-9, no name or time stamp).
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${cb_icon_files}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/packaging/make_icons.py ${cb_pkg}/icons ${CB_ICON_SIZES}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/make_icons.py
  COMMENT "Drawing the icons")
add_custom_command(OUTPUT ${cb_pkg}/changelog.Debian.gz ${cb_pkg}/citybus.6.gz
  COMMAND ${GZIP} -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${cb_pkg}/changelog.Debian.gz
  COMMAND ${GZIP} -9nc ${CMAKE_SOURCE_DIR}/packaging/citybus.6 > ${cb_pkg}/citybus.6.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_SOURCE_DIR}/packaging/citybus.6)
add_custom_target(cb_packaging ALL DEPENDS ${cb_icon_files} ${cb_pkg}/changelog.Debian.gz ${cb_pkg}/citybus.6.gz)
install(FILES ${cb_pkg}/citybus.6.gz DESTINATION share/man/man6)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${cb_pkg}/changelog.Debian.gz DESTINATION share/doc/citybus)
