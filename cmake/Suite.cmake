# Helpers every folder uses to declare its deliverables and its tests.
#
#   suite_library(<target> FILE <name.dll> [DEF <file.def>] [STANDIN] [NO_CRT]
#                 SOURCES ... [LIBS ...])
#       A shared library with the exact file name the product ships under.
#       The .def file names the exports; the export check test reads the names
#       back from the built file. A C++ class exported whole is marked on the
#       class (__declspec(dllexport)); its .def then pins only key names
#       (vtable, a few members) so the check notices when they go missing. STANDIN marks a stand-in for something the
#       product does not ship. NO_CRT: the library must not import a C run time.
#
#   suite_program(<target> FILE <name.exe> [STANDIN] [GUI] SOURCES ... [LIBS ...])
#
#   suite_test(<name> SOURCES ... [LIBS ...] [DEPENDS targets...] [LOCKS names...])
#       One GoogleTest program and one CTest entry (a Wine start costs about a
#       second, so cases are never registered one by one). LOCKS names the
#       machine-wide things the program uses (a window title, a named event, a
#       registry key, "pointer", "screen"): programs sharing one never run at once.

set_property(GLOBAL PROPERTY SUITE_MANIFEST_LINES "")

# Seconds a test program may run; the emulated test machine needs far longer.
set(K940_TEST_TIMEOUT 300 CACHE STRING "Time limit of one test program in seconds")

function(_suite_record target file kind def nocrt)
  set(line "${kind}|${file}|$<TARGET_FILE:${target}>|${nocrt}|${def}")
  set_property(GLOBAL APPEND PROPERTY SUITE_MANIFEST_LINES "${line}")
  set_property(GLOBAL APPEND PROPERTY SUITE_DELIVERABLE_TARGETS ${target})
endfunction()

function(suite_library target)
  cmake_parse_arguments(A "STANDIN;NO_CRT" "FILE;DEF" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${A_SOURCES})
  get_filename_component(base ${A_FILE} NAME_WLE)
  get_filename_component(ext ${A_FILE} LAST_EXT)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${base} SUFFIX ${ext}
                        IMPORT_PREFIX "" IMPORT_SUFFIX ".dll.a")
  set(def "")
  if(A_DEF)
    get_filename_component(def ${A_DEF} ABSOLUTE)
    # The .def decides every exported name; nothing else is exported.
    target_link_options(${target} PRIVATE ${def})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${def})
  endif()
  if(A_LIBS)
    target_link_libraries(${target} PRIVATE ${A_LIBS})
  endif()
  if(A_STANDIN)
    set(kind standin)
  else()
    set(kind product)
  endif()
  if(A_NO_CRT)
    set(nocrt nocrt)
  else()
    set(nocrt crt)
  endif()
  _suite_record(${target} ${A_FILE} ${kind} "${def}" ${nocrt})
endfunction()

# A library made of resources only (strings, dialogs, raw data pages).
function(suite_resource_library target)
  cmake_parse_arguments(A "STANDIN" "FILE" "SOURCES" ${ARGN})
  add_library(${target} SHARED ${A_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/resource_dll_entry.c)
  get_filename_component(base ${A_FILE} NAME_WLE)
  get_filename_component(ext ${A_FILE} LAST_EXT)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${base} SUFFIX ${ext}
                        LINKER_LANGUAGE C)
  target_link_options(${target} PRIVATE -nostdlib -Wl,-e,_ResourceDllEntry@12 -Wl,--exclude-all-symbols -s)
  if(A_STANDIN)
    _suite_record(${target} ${A_FILE} standin "" nocrt)
  else()
    _suite_record(${target} ${A_FILE} product "" nocrt)
  endif()
endfunction()

function(suite_program target)
  cmake_parse_arguments(A "STANDIN;GUI" "FILE" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  get_filename_component(base ${A_FILE} NAME_WLE)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${base})
  if(A_GUI)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  endif()
  if(A_LIBS)
    target_link_libraries(${target} PRIVATE ${A_LIBS})
  endif()
  if(A_STANDIN)
    _suite_record(${target} ${A_FILE} standin "" crt)
  else()
    _suite_record(${target} ${A_FILE} product "" crt)
  endif()
endfunction()

function(suite_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;DEPENDS;LOCKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} gmock gtest_main)
  if(A_DEPENDS)
    add_dependencies(${name} ${A_DEPENDS})
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${K940_TEST_TIMEOUT})
  if(A_LOCKS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${A_LOCKS}")
  endif()
endfunction()

# Writes bin/deliverables.txt for the export and import check: one line a
# deliverable, "kind|file name|built path|crt or nocrt|def file".
function(suite_write_manifest)
  get_property(lines GLOBAL PROPERTY SUITE_MANIFEST_LINES)
  string(REPLACE ";" "\n" text "${lines}")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/bin/deliverables.txt CONTENT "${text}\n")
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt,
# in name order, so parts can be added without touching a shared list.
function(suite_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND
       EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# An import library made from a .def file, for callers of a library that is
# not built here (or not yet): an INTERFACE target <target> that links it.
#   suite_import_library(<target> DEF <file.def> [LIBS ...])
function(suite_import_library target)
  cmake_parse_arguments(A "" "DEF" "LIBS" ${ARGN})
  find_program(K940_DLLTOOL NAMES i686-w64-mingw32-dlltool REQUIRED)
  get_filename_component(def ${A_DEF} ABSOLUTE)
  get_filename_component(base ${A_DEF} NAME_WE)
  set(lib ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/lib${base}.a)
  add_custom_command(OUTPUT ${lib}
    COMMAND ${K940_DLLTOOL} -d ${def} -l ${lib}
    DEPENDS ${def}
    COMMENT "Import library ${base} for its callers")
  add_custom_target(${target}_lib DEPENDS ${lib})
  add_library(${target} INTERFACE)
  target_link_libraries(${target} INTERFACE ${lib} ${A_LIBS})
  add_dependencies(${target} ${target}_lib)
endfunction()
