# What an installed copy has besides the programs (app/CMakeLists.txt installs those): the manual
# pages, the software centre's entry (AppStream metainfo), the copyright, changelog and examples a
# Debian package carries, and the Debian package itself, made by CPack from the same install rules
# (scripts/make-deb.sh; `cpack --config BUILD/CPackConfig.cmake`).
include(GNUInstallDirs)

set(TAVI_APPSTREAM_FILE taviencoder.metainfo.xml)
# Software centres want the installed file named after the component's <id> (the package test's
# appstreamcli validate-tree holds the two together).
set(TAVI_APPSTREAM_ID org.taviencoder.taviencoder)
set(TAVI_PACKAGE_MAINTAINER "Taviencoder maintainers <maintainers@users.noreply.c-seed-5d539c42.example>"
    CACHE STRING "The Debian package's Maintainer field")

# Manual pages. taviencoder-cli(1) is made from the program's own --help (help2man), so that every
# option it has is on the page; resources/man/taviencoder-cli.h2m adds what --help cannot say.
# Sanitizer and fuzz builds skip them: running their programs at build time is of no use there.
if(NOT TAVI_SANITIZE AND NOT TAVI_FUZZ)
  find_program(TAVI_HELP2MAN help2man REQUIRED)
  find_program(TAVI_GZIP gzip REQUIRED)
  set(man_dir ${CMAKE_BINARY_DIR}/man)
  set(cli_h2m ${CMAKE_SOURCE_DIR}/resources/man/taviencoder-cli.h2m)
  add_custom_command(
    OUTPUT ${man_dir}/taviencoder-cli.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
    # In English whatever the builder's language.
    COMMAND ${CMAKE_COMMAND} -E env LANGUAGE= LC_ALL=C.UTF-8 LANG=C.UTF-8 ${TAVI_HELP2MAN} --no-info
            --source=Taviencoder --section=1 --include=${cli_h2m} --output=${man_dir}/taviencoder-cli.1
            $<TARGET_FILE:taviencoder-cli>
    COMMAND ${TAVI_GZIP} -9nkf ${man_dir}/taviencoder-cli.1
    DEPENDS taviencoder-cli ${cli_h2m}
    COMMENT "Manual page taviencoder-cli(1) from its --help"
    VERBATIM)
  add_custom_command(
    OUTPUT ${man_dir}/taviencoder.1.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/resources/man/taviencoder.1 ${man_dir}/taviencoder.1
    COMMAND ${TAVI_GZIP} -9nkf ${man_dir}/taviencoder.1
    DEPENDS ${CMAKE_SOURCE_DIR}/resources/man/taviencoder.1
    VERBATIM)
  add_custom_target(tavi_manpages ALL DEPENDS ${man_dir}/taviencoder-cli.1.gz ${man_dir}/taviencoder.1.gz)
  # Part of what ./run builds, so that `cmake --install` right after it has every file it names;
  # help2man takes a moment, there is nothing to compile.
  add_dependencies(tavi_programs tavi_manpages)
  install(FILES ${man_dir}/taviencoder.1.gz ${man_dir}/taviencoder-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(FILES ${CMAKE_SOURCE_DIR}/resources/${TAVI_APPSTREAM_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME ${TAVI_APPSTREAM_ID}.metainfo.xml)

# The changelog takes the newest release's date from the metainfo, which the metainfo test holds to
# the project's version.
file(STRINGS ${CMAKE_SOURCE_DIR}/resources/${TAVI_APPSTREAM_FILE} release LIMIT_COUNT 1
     REGEX "<release version=\"[^\"]+\" date=\"[0-9-]+\"")
string(REGEX REPLACE ".*date=\"([0-9-]+)\".*" "\\1" release_day "${release}")
execute_process(COMMAND date -u -R -d "${release_day} 12:00" OUTPUT_VARIABLE TAVI_RELEASE_DATE
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(TAVI_MAINTAINER ${TAVI_PACKAGE_MAINTAINER})
set(doc_dir ${CMAKE_BINARY_DIR}/doc)
configure_file(${CMAKE_SOURCE_DIR}/resources/package/changelog.in ${doc_dir}/changelog @ONLY)
execute_process(COMMAND gzip -9nkf ${doc_dir}/changelog COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_SOURCE_DIR}/resources/package/copyright ${doc_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/taviencoder)
# The Slurm job array the README's cluster recipe submits.
install(FILES ${CMAKE_SOURCE_DIR}/contrib/slurm/taviencoder-array.sbatch
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/taviencoder/examples)

# The Debian package. CPack packs what `cmake --install` installs, into /usr; dpkg-shlibdeps works
# out the libraries' packages from the binaries. ffmpeg is named since the programs only start it,
# and ffmpeg's container and codec libraries since they load them when a file is first checked or
# probed (TAvLibraries): the packages of the libraries' major versions the build's headers have.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TAVI_AV REQUIRED libavformat libavcodec libavutil)
set(av_packages)
foreach(library libavformat libavcodec libavutil)
  string(REGEX MATCH "^[0-9]+" major "${TAVI_AV_${library}_VERSION}")
  list(APPEND av_packages ${library}${major})
endforeach()
list(JOIN av_packages ", " av_packages)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME taviencoder)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TAVI_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_TAVI_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/TaviDebStrip.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg, ${av_packages}")
# Qt's own Russian texts for the standard buttons of the Russian windows.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert batches of video files with ffmpeg")
# CPack puts the summary first and indents the paragraphs as a control file wants them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Taviencoder converts batches of video files, such as MPEG transport streams,
with ffmpeg. An encode queue window shows the progress, the elapsed and the
remaining time of every file, with pause, cancel and files added while it
runs; an options window edits the encoding settings.

taviencoder-cli converts files from a terminal or a script with the same
settings, several at once if asked; the settings can be kept in a MongoDB
server shared by several machines.")
include(CPack)
