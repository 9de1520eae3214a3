# tavi_common: the compile rules every target of the project follows (warnings, with clang also the
# lock annotations of platform/ThreadAnnotations.h, and no implicit conversions between QString and
# 8-bit texts). Warnings become errors with
# -DCMAKE_COMPILE_WARNING_AS_ERROR=ON, as the CI run builds.
add_library(tavi_common INTERFACE)
target_compile_options(tavi_common INTERFACE -Wall -Wextra -Wno-unused-parameter
                                             $<$<CXX_COMPILER_ID:Clang>:-Wthread-safety>)
target_compile_definitions(tavi_common INTERFACE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII)

# tavi_include_root(TARGET SCOPE NAME SOURCE_DIR)
# Makes the headers of SOURCE_DIR reachable as "NAME/Header.h" for TARGET and, through SCOPE, for
# the targets that link it, and for nobody else: each target gets an include root of its own in the
# build tree holding one link, NAME -> SOURCE_DIR. A layer that includes a header of a layer it does
# not link therefore fails to compile. NAME may be a sub-folder ("engine/session"): its root then
# holds only that sub-folder, so its sibling folders stay out of reach too.
function(tavi_include_root target scope name source_dir)
  string(REPLACE "/" "_" root_name ${name})
  set(root ${CMAKE_BINARY_DIR}/include-roots/${root_name})
  get_filename_component(link_folder ${root}/${name} DIRECTORY)
  file(MAKE_DIRECTORY ${link_folder})
  if(NOT EXISTS ${root}/${name})
    file(CREATE_LINK ${source_dir} ${root}/${name} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# tavi_add_layer(NAME QT Qt-modules... [DEPENDS layers...] [LIBS libraries...] [SOURCES extra files...])
# One static library per source folder: every .cpp/.h of the folder (and the extra files, such as
# the forms of its windows), linked to the named Qt modules and to the layers below it. A layer in
# a sub-folder is named by its path ("engine/session", the target tavi_engine_session), in NAME and
# in DEPENDS alike.
function(tavi_add_layer name)
  cmake_parse_arguments(ARG "" "" "QT;DEPENDS;LIBS;SOURCES" ${ARGN})
  set(path ${name})
  string(REPLACE "/" "_" name ${name})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(APPEND sources ${ARG_SOURCES})
  # Program entries, and the command-line front end's own parts (TCli*), which the program links itself.
  list(FILTER sources EXCLUDE REGEX "/(main|CliMain|TCli[A-Za-z]*)\\.cpp$")
  if(sources)
    add_library(tavi_${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(tavi_${name} INTERFACE) # a folder without sources yet
    set(scope INTERFACE)
  endif()
  target_link_libraries(tavi_${name} ${scope} tavi_common)
  tavi_include_root(tavi_${name} ${scope} ${path} ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(qt ${ARG_QT})
    target_link_libraries(tavi_${name} ${scope} Qt6::${qt})
  endforeach()
  foreach(dep ${ARG_DEPENDS})
    string(REPLACE "/" "_" dep ${dep})
    target_link_libraries(tavi_${name} ${scope} tavi_${dep})
  endforeach()
  if(ARG_LIBS)
    target_link_libraries(tavi_${name} ${scope} ${ARG_LIBS})
  endif()
endfunction()

# tavi_add_qtest(NAME SOURCES files... LIBS targets... [LABELS labels...])
# A Qt Test executable run by CTest, with widgets drawn offscreen. It sees the headers of the layers
# it links and the shared test kits as "tests/Kit.h". LABELS mark groups that the CI
# run selects: "tsan", also run under ThreadSanitizer; "process" (see tavi_child_process_test), run
# repeatedly so that a test with flaky timing shows before it lands.
function(tavi_add_qtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(name STREQUAL "NAME") # also accepted: tavi_add_qtest(NAME test_x ...)
    list(GET ARG_UNPARSED_ARGUMENTS 0 name)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test tavi_common tavi_test_kit ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE
    TAVI_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
    TAVI_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  # No session bus: the notifications of the tests' runs never reach the desktop of whoever runs them;
  # the journals of their runs stay in the build tree, out of the user's state folder.
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
                       "QT_QPA_PLATFORM=offscreen;DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/taviencoder-tests;XDG_STATE_HOME=${CMAKE_BINARY_DIR}/tests/state")
  if(ARG_LABELS)
    set_property(TEST ${name} APPEND PROPERTY LABELS ${ARG_LABELS})
  endif()
endfunction()

# tavi_add_fuzz_target(NAME LIBS targets... [SEEDS folders...]), with -DTAVI_FUZZ=ON: the libFuzzer
# program fuzz_NAME from fuzz/fuzz_NAME.cpp. Its seed folders (fuzz/corpus/NAME when it exists, then
# SEEDS, relative to the source tree) are listed one per line in fuzz_NAME.seeds beside it, where
# fuzz/run.sh finds them.
function(tavi_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "LIBS;SEEDS" ${ARGN})
  set(target fuzz_${name})
  add_executable(${target} ${CMAKE_CURRENT_SOURCE_DIR}/${target}.cpp)
  target_link_libraries(${target} PRIVATE tavi_common ${ARG_LIBS})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set(seeds "")
  if(EXISTS ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
    string(APPEND seeds "${CMAKE_SOURCE_DIR}/fuzz/corpus/${name}\n")
  endif()
  foreach(folder ${ARG_SEEDS})
    string(APPEND seeds "${CMAKE_SOURCE_DIR}/${folder}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${target}.seeds "${seeds}")
  add_dependencies(tavi_fuzz_targets ${target})
endfunction()
