# Installs the build into PREFIX and checks that the programs, the Russian module, the icon and the
# desktop entry are where the desktop looks for them.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE result
                OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path bin/taviencoder bin/taviencoder-cli bin/Taviencoder-ru.qm share/applications/taviencoder.desktop
             share/icons/hicolor/16x16/apps/taviencoder.png share/icons/hicolor/256x256/apps/taviencoder.png)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
