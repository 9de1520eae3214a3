# The software centre's entry as AppStream reads it (appstreamcli, Debian's appstream), and its newest
# release the project's version: METAINFO, VERSION.
execute_process(COMMAND appstreamcli validate --no-net --pedantic ${METAINFO} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate: ${result}")
endif()
file(STRINGS ${METAINFO} release LIMIT_COUNT 1 REGEX "<release version=")
string(REGEX REPLACE ".*<release version=\"([^\"]*)\".*" "\\1" newest "${release}")
if(NOT newest STREQUAL "${VERSION}")
  message(FATAL_ERROR "the newest release in ${METAINFO} is '${newest}', the project's version ${VERSION}")
endif()
