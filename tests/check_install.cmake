# Installs the build into PREFIX and checks that the programs, the Russian module, the icon and the
# desktop entry are where the desktop looks for them, and that the installed command-line program,
# with no ffmpeg below its folder, uses the one on the search path (FFMPEG's folder).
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

get_filename_component(ffmpeg_dir ${FFMPEG} DIRECTORY)
set(home ${PREFIX}/home)
file(MAKE_DIRECTORY ${home})
file(TOUCH ${home}/clip.m2t)
execute_process(COMMAND ${CMAKE_COMMAND} -E env PATH=${ffmpeg_dir} HOME=${home} XDG_CONFIG_HOME=${home}
                        ${PREFIX}/bin/taviencoder-cli --dry-run ${home}/clip.m2t
                RESULT_VARIABLE result OUTPUT_VARIABLE shown ERROR_VARIABLE errors)
string(FIND "${shown}" "\n\"${ffmpeg_dir}/ffmpeg\" " at)
if(NOT result EQUAL 0 OR at LESS 0)
  message(FATAL_ERROR "the installed program does not run the ffmpeg on the search path (${result}):\n"
                      "${shown}${errors}")
endif()
file(REMOVE_RECURSE ${PREFIX})
