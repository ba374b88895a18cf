# The scanner window's resource script. windres reports no included files to
# the build, so each folder that compiles it calls
# fotivo_ui_resource_depends() to name its pictures and the templates it
# includes: a changed picture then rebuilds every module that carries it.
set(SCANNER_UI_RC ${CMAKE_CURRENT_LIST_DIR}/scanner_ui.rc)

function(fotivo_ui_resource_depends)
  file(GLOB pictures ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/pictures/*)
  set_property(SOURCE ${SCANNER_UI_RC} APPEND PROPERTY OBJECT_DEPENDS
    ${pictures} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/small_dialogs.rc)
endfunction()
