# Installs the build into PREFIX and checks that the programs, the Russian module, the icon, the
# desktop entry, the manual pages, the software centre's entry and the examples are where the
# desktop looks for them, that the programs carry no library search path and start without ffmpeg's
# libraries, that the installed command-line program finds its Russian module there, and that, with no
# ffmpeg below its folder, it uses the one on the search path (FFMPEG's folder).
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE result
                OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path bin/taviencoder bin/taviencoder-cli share/taviencoder/translations/Taviencoder-ru.qm
             share/applications/taviencoder.desktop share/icons/hicolor/16x16/apps/taviencoder.png
             share/icons/hicolor/256x256/apps/taviencoder.png share/metainfo/org.taviencoder.taviencoder.metainfo.xml
             share/doc/taviencoder/examples/taviencoder-array.sbatch)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
# Builds that make no manual pages (MAN_PAGES off: with sanitizers) install none. Each page shows
# examples, and the command line's says what the names of its reports and its journals follow.
foreach(page taviencoder taviencoder-cli)
  if(MAN_PAGES AND NOT EXISTS ${PREFIX}/share/man/man1/${page}.1.gz)
    message(FATAL_ERROR "not installed: the manual page of ${page}")
  endif()
  if(MAN_PAGES)
    execute_process(COMMAND gzip -dc ${PREFIX}/share/man/man1/${page}.1.gz OUTPUT_VARIABLE text
                    COMMAND_ERROR_IS_FATAL ANY)
    set(wanted "\n\\.SH EXAMPLES\n")
    if(page STREQUAL "taviencoder-cli")
      list(APPEND wanted "[\\]fB%%[\\]fR for a single" "\n\\.B XDG_STATE_HOME\nWhere the journals")
    endif()
    foreach(pattern ${wanted})
      if(NOT text MATCHES "${pattern}")
        message(FATAL_ERROR "the manual page of ${page} lacks ${pattern}")
      endif()
    endforeach()
  endif()
endforeach()

# The installed programs find their libraries where the system keeps them, with no search path of
# their own, and start without ffmpeg's libraries (loaded when the first file is checked).
foreach(program taviencoder taviencoder-cli)
  execute_process(COMMAND readelf --dynamic ${PREFIX}/bin/${program} OUTPUT_VARIABLE dynamic
                  COMMAND_ERROR_IS_FATAL ANY)
  if(dynamic MATCHES "\\((RPATH|RUNPATH)\\)[^\n]*")
    message(FATAL_ERROR "the installed ${program} carries a library search path: ${CMAKE_MATCH_0}")
  endif()
  if(dynamic MATCHES "Shared library: \\[libav[a-z]*\\.[^]]*\\]")
    message(FATAL_ERROR "the installed ${program} links ffmpeg's libraries at start: ${CMAKE_MATCH_0}")
  endif()
endforeach()

get_filename_component(ffmpeg_dir ${FFMPEG} DIRECTORY)
set(home ${PREFIX}/home)
file(MAKE_DIRECTORY ${home})
execute_process(COMMAND ${CMAKE_COMMAND} -E env LANGUAGE=ru LANG=ru_RU.UTF-8 LC_ALL= HOME=${home}
                        XDG_CONFIG_HOME=${home} ${PREFIX}/bin/taviencoder-cli ERROR_VARIABLE said)
if(NOT said STREQUAL "Нет файлов для кодирования.\n")
  message(FATAL_ERROR "the installed program does not find its Russian module: ${said}")
endif()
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
