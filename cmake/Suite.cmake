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
#       second, so cases are never registered one by one). Each program runs
#       on a machine of its own (scripts/wine-run.sh: its own prefix copy,
#       wineserver, X display and working folder); LOCKS names what it still
#       shares with others, files of the work tree such as a program folder
#       two test programs write into: programs sharing one never run at once.

set_property(GLOBAL PROPERTY SUITE_MANIFEST_LINES "")

# Seconds a test program may run; the emulated test machine needs far longer.
set(K940_TEST_TIMEOUT 300 CACHE STRING "Time limit of one test program in seconds")

# Test programs' own sources: optimised for debugging, line tables only. Most of
# a test source's compile time is code generation for GoogleTest's macros;
# these options cost a third of the release build's. Shipped files keep the
# build type's options.
set(K940_TEST_COMPILE_OPTIONS -Og -g1)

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

# UNMANAGED_WINDOWS: the program's windows are placed by Wine, not left to a
# window manager (scripts/wine-run.sh): hiding one costs nothing instead of
# Wine's two-second wait for the manager the test displays lack. Not for
# programs that hold a modifier key with SendInput while the windows' thread
# goes on handling messages (keys sent from another thread): Wine then sets
# the X focus itself and, at each focus change, takes the key state X has.
function(suite_test name)
  cmake_parse_arguments(A "UNMANAGED_WINDOWS" "" "SOURCES;LIBS;DEPENDS;LOCKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} gmock gtest_main)
  target_compile_options(${name} PRIVATE ${K940_TEST_COMPILE_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM k940_test_pch)
  if(A_DEPENDS)
    add_dependencies(${name} ${A_DEPENDS})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${K940_TEST_TIMEOUT})
  if(A_LOCKS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${A_LOCKS}")
  endif()
  if(A_UNMANAGED_WINDOWS)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT K940_UNMANAGED_WINDOWS=1)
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

# Gives every C++ target of the build that has no precompiled header of its own
# the shared one of its kind: test programs (suite_test) already reuse
# k940_test_pch, every other target reuses k940_product_pch. Targets compiled
# without exceptions or the run time (the graphics driver) keep theirs as they
# are: a precompiled header is only valid for the options it was made with. A
# target with DISABLE_PRECOMPILE_HEADERS set is left alone.
function(suite_share_precompiled_headers)
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    if(dir MATCHES "googletest")
      continue()
    endif()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        continue()
      endif()
      get_target_property(own ${t} PRECOMPILE_HEADERS)
      get_target_property(reused ${t} PRECOMPILE_HEADERS_REUSE_FROM)
      get_target_property(options ${t} COMPILE_OPTIONS)
      get_target_property(disabled ${t} DISABLE_PRECOMPILE_HEADERS)
      if(own OR reused OR disabled OR t STREQUAL "k940_product_pch" OR "${options}" MATCHES "-fno-exceptions")
        continue()
      endif()
      get_target_property(sources ${t} SOURCES)
      if(NOT "${sources}" MATCHES "\\.(cpp|cc)(;|$)")
        continue()
      endif()
      target_precompile_headers(${t} REUSE_FROM k940_product_pch)
    endforeach()
  endwhile()
endfunction()
