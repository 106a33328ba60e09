# The browser's program, included by src/app/CMakeLists.txt when CB_WEB is on.
# The desktop program is not part of the browser build (its main loop blocks).
set_target_properties(citybus PROPERTIES EXCLUDE_FROM_ALL TRUE RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/desktop)

# The page: citybus.js, citybus.wasm and citybus.data (the content and the fonts), with
# web/index.html beside them in the build folder.
add_executable(citybus_web web_main.cpp game_setup.cpp)
target_link_libraries(citybus_web PRIVATE cb_autoplay cb_render CLI11::CLI11)
set(cb_fonts /usr/share/fonts/truetype/dejavu)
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
  "SHELL:--preload-file ${cb_fonts}/DejaVuSans.ttf@${cb_fonts}/DejaVuSans.ttf"
  "SHELL:--preload-file ${cb_fonts}/DejaVuSans-Bold.ttf@${cb_fonts}/DejaVuSans-Bold.ttf"
  "SHELL:--exclude-file *.md")
set_target_properties(citybus_web PROPERTIES OUTPUT_NAME citybus SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# The data is packed again when the content changes.
file(GLOB_RECURSE cb_web_content CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
set_property(TARGET citybus_web APPEND PROPERTY LINK_DEPENDS ${cb_web_content})
# The page beside them (copied again whenever it changes).
configure_file(${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_BINARY_DIR}/index.html COPYONLY)
add_dependencies(citybus_web cb_catalogs)
