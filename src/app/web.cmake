# The browser's program, included by src/app/CMakeLists.txt when CB_WEB is on.
# The desktop program is not part of the browser build (its main loop blocks).
set_target_properties(citybus PROPERTIES EXCLUDE_FROM_ALL TRUE RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/desktop)

# The page: citybus.js, citybus.wasm and citybus.data (the content and the fonts), with
# web/index.html beside them in the build folder.
add_executable(citybus_web web_main.cpp options.cpp game_setup.cpp window_mode.cpp)
target_link_libraries(citybus_web PRIVATE cb_autoplay cb_render CLI11::CLI11)
set(cb_fonts /usr/share/fonts/truetype/dejavu)
set(cb_noto /usr/share/fonts/truetype/noto)
# The page's fonts cut down (fonttools) to the characters the catalogs and the content use:
# the desktop's files are 3 MB, these a tenth of that. Layout features stay, for the shaping.
find_program(CB_DEBIAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(cb_web_fonts ${CMAKE_BINARY_DIR}/fonts)
file(GLOB cb_web_po CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
set(cb_web_font_files "")
add_custom_command(OUTPUT ${cb_web_fonts}/chars.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${cb_web_fonts}
  COMMAND ${CB_DEBIAN_PYTHON} ${CMAKE_SOURCE_DIR}/tools/i18n/font_text.py ${cb_web_fonts}/chars.txt ${cb_web_po}
          ${CMAKE_BINARY_DIR}/locale/qps.po
  DEPENDS ${cb_web_po} ${CMAKE_SOURCE_DIR}/tools/i18n/font_text.py cb_catalogs)
foreach(f ${cb_fonts}/DejaVuSans.ttf ${cb_fonts}/DejaVuSans-Bold.ttf ${cb_noto}/NotoSansDevanagari-Regular.ttf
          ${cb_noto}/NotoSansDevanagari-Bold.ttf)
  get_filename_component(n ${f} NAME)
  add_custom_command(OUTPUT ${cb_web_fonts}/${n}
    COMMAND ${CB_DEBIAN_PYTHON} -m fontTools.subset ${f} --text-file=${cb_web_fonts}/chars.txt
            --layout-features=* --output-file=${cb_web_fonts}/${n}
    DEPENDS ${f} ${cb_web_fonts}/chars.txt
    COMMENT "Subsetting ${n} for the page")
  list(APPEND cb_web_font_files ${cb_web_fonts}/${n})
endforeach()
add_custom_target(cb_web_fonts DEPENDS ${cb_web_font_files})
target_link_options(citybus_web PRIVATE
  -sENVIRONMENT=web
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
  -sTOTAL_STACK=1048576
  -sEXIT_RUNTIME=0
  -sMODULARIZE=0
  -lidbfs.js
  -sFORCE_FILESYSTEM=1
  -sEXPORTED_RUNTIME_METHODS=[FS,IDBFS,UTF8ToString,ccall,addRunDependency,removeRunDependency]
  -sEXPORTED_FUNCTIONS=[_main,_malloc,_free]
  # SDL's sound resumes the browser's audio at the first tap or key through these
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/src/platform/web/library_funcs.json
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  "SHELL:--preload-file ${CMAKE_BINARY_DIR}/locale@/content/locale"
  "SHELL:--preload-file ${cb_web_fonts}/DejaVuSans.ttf@${cb_fonts}/DejaVuSans.ttf"
  "SHELL:--preload-file ${cb_web_fonts}/DejaVuSans-Bold.ttf@${cb_fonts}/DejaVuSans-Bold.ttf"
  "SHELL:--preload-file ${cb_web_fonts}/NotoSansDevanagari-Regular.ttf@${cb_noto}/NotoSansDevanagari-Regular.ttf"
  "SHELL:--preload-file ${cb_web_fonts}/NotoSansDevanagari-Bold.ttf@${cb_noto}/NotoSansDevanagari-Bold.ttf"
  "SHELL:--exclude-file *.md")
set_target_properties(citybus_web PROPERTIES OUTPUT_NAME citybus SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# The data is packed again when the content changes.
file(GLOB_RECURSE cb_web_content CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
set_property(TARGET citybus_web APPEND PROPERTY LINK_DEPENDS ${cb_web_content})
# The page beside them (copied again whenever it changes).
configure_file(${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_BINARY_DIR}/index.html COPYONLY)
add_dependencies(citybus_web cb_catalogs cb_web_fonts)
set_property(TARGET citybus_web APPEND PROPERTY LINK_DEPENDS ${cb_web_font_files})
