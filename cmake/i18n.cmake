# The catalogs: po/<code>.po compiled with msgfmt --check into <build>/locale/<code>.mo, which
# the game reads (src/platform/i18n); a broken PO file stops the build with its file and line.
# The pseudo-language qps is made from the template at build time (tools/i18n/pseudo.py).
find_program(CB_MSGFMT msgfmt)
if(NOT CB_MSGFMT)
  message(FATAL_ERROR "msgfmt not found: the catalogs need gettext (scripts/setup installs it)")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB cb_po_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
set(cb_locale ${CMAKE_BINARY_DIR}/locale)
set(cb_mo_files "")
foreach(po ${cb_po_files})
  get_filename_component(code ${po} NAME_WE)
  add_custom_command(OUTPUT ${cb_locale}/${code}.mo
    COMMAND ${CMAKE_COMMAND} -E make_directory ${cb_locale}
    COMMAND ${CB_MSGFMT} --check -o ${cb_locale}/${code}.mo ${po}
    DEPENDS ${po}
    COMMENT "Compiling the ${code} catalog")
  list(APPEND cb_mo_files ${cb_locale}/${code}.mo)
endforeach()
add_custom_command(OUTPUT ${cb_locale}/qps.mo
  COMMAND ${CMAKE_COMMAND} -E make_directory ${cb_locale}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/i18n/pseudo.py ${CMAKE_SOURCE_DIR}/po/citybus.pot
          ${cb_locale}/qps.po ${cb_po_files}
  COMMAND ${CB_MSGFMT} --check -o ${cb_locale}/qps.mo ${cb_locale}/qps.po
  DEPENDS ${CMAKE_SOURCE_DIR}/po/citybus.pot ${CMAKE_SOURCE_DIR}/tools/i18n/pseudo.py ${cb_po_files}
  COMMENT "Making the pseudo-language qps")
list(APPEND cb_mo_files ${cb_locale}/qps.mo)
add_custom_target(cb_catalogs ALL DEPENDS ${cb_mo_files})
if(NOT CB_WEB)
  install(FILES ${cb_mo_files} DESTINATION share/citybus/content/locale)
endif()
