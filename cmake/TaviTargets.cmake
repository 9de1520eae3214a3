# tavi_add_layer(NAME QT_LIBS... [DEPENDS layers...])
# One static library per source folder: every .cpp/.h of the folder, linked to the named Qt
# modules and to the layers below it.
function(tavi_add_layer name)
  cmake_parse_arguments(ARG "" "" "QT;DEPENDS;LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(sources)
    add_library(tavi_${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(tavi_${name} INTERFACE) # a folder without sources yet
    set(scope INTERFACE)
  endif()
  foreach(qt ${ARG_QT})
    target_link_libraries(tavi_${name} ${scope} Qt6::${qt})
  endforeach()
  foreach(dep ${ARG_DEPENDS})
    target_link_libraries(tavi_${name} ${scope} tavi_${dep})
  endforeach()
  if(ARG_LIBS)
    target_link_libraries(tavi_${name} ${scope} ${ARG_LIBS})
  endif()
endfunction()

# tavi_add_qtest(NAME SOURCES files... LIBS targets...)
# A Qt Test executable run by CTest, with widgets drawn offscreen.
function(tavi_add_qtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE
    TAVI_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
    TAVI_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
