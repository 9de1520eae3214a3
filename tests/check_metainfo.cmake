# The software centre's entry as AppStream reads it (appstreamcli, Debian's appstream), its newest
# release the project's version, and its licence the project's: GPL-3.0-or-later, whose text COPYING
# holds. METAINFO, VERSION, COPYING.
execute_process(COMMAND appstreamcli validate --no-net --pedantic ${METAINFO} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate: ${result}")
endif()
file(STRINGS ${METAINFO} release LIMIT_COUNT 1 REGEX "<release version=")
string(REGEX REPLACE ".*<release version=\"([^\"]*)\".*" "\\1" newest "${release}")
if(NOT newest STREQUAL "${VERSION}")
  message(FATAL_ERROR "the newest release in ${METAINFO} is '${newest}', the project's version ${VERSION}")
endif()

file(STRINGS ${METAINFO} license REGEX "<project_license>")
if(NOT license MATCHES "^ *<project_license>GPL-3.0-or-later</project_license>$")
  message(FATAL_ERROR "${METAINFO} does not license the project GPL-3.0-or-later: '${license}'")
endif()
file(STRINGS ${COPYING} heading LIMIT_COUNT 2)
string(STRIP "${heading}" heading)
if(NOT heading MATCHES "^GNU GENERAL PUBLIC LICENSE; +Version 3, 29 June 2007$")
  message(FATAL_ERROR "${COPYING} is not the text of the GNU GPL version 3: '${heading}'")
endif()
