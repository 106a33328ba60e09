# The browser build (Emscripten): the libraries come from build-web/deps (made by scripts/web)
# in place of the system's packages, under the same target names the modules link.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "CB_WEB needs Emscripten's toolchain: use scripts/web")
endif()
set(CB_WEB_DEPS "${CMAKE_BINARY_DIR}/deps" CACHE PATH "The browser's builds of SDL2, Bullet and SQLite")
set(d "${CB_WEB_DEPS}")

# Exceptions carry content errors to a message, as on the desktop.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

function(cb_web_lib name)
  cmake_parse_arguments(L "" "" "INCLUDES;LIBS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${L_INCLUDES}"
                                           INTERFACE_LINK_LIBRARIES "${L_LIBS}")
endfunction()
cb_web_lib(SDL2::SDL2 INCLUDES ${d}/include/SDL2 LIBS ${d}/lib/libSDL2.a)
cb_web_lib(SQLite::SQLite3 INCLUDES ${d}/include LIBS ${d}/lib/libsqlite3.a)
cb_web_lib(nlohmann_json::nlohmann_json INCLUDES ${d}/include)
cb_web_lib(glm::glm INCLUDES ${d}/include)
cb_web_lib(CLI11::CLI11 INCLUDES ${d}/include)
cb_web_lib(PkgConfig::HARFBUZZ INCLUDES ${d}/include/harfbuzz LIBS ${d}/lib/libharfbuzz.a)
# WebGL2 through Emscripten's GLES3 headers; a small stand-in answers the few libepoxy queries.
cb_web_lib(PkgConfig::EPOXY INCLUDES ${CMAKE_SOURCE_DIR}/src/platform/web/gl)
set(BULLET_INCLUDE_DIRS ${d}/include/bullet)
set(BULLET_LIBRARIES ${d}/lib/libBulletDynamics.a ${d}/lib/libBulletCollision.a ${d}/lib/libLinearMath.a)
# C++20 headers the browser's C++ library lacks under their own names.
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/src/platform/web/std)
