# Reads the newest release of the release notes (the AppStream metainfo, newest first) into
# TESSELINK_RELEASE_DATE, and stops when it is not the project's version: the version is set in
# one place, project(VERSION), and a release without its notes is a mistake to catch early.
set(TESSELINK_METAINFO_SOURCE "${CMAKE_CURRENT_LIST_DIR}/tesselink.metainfo.xml.in")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${TESSELINK_METAINFO_SOURCE}")
file(READ "${TESSELINK_METAINFO_SOURCE}" metainfo)
if(NOT metainfo MATCHES "<release version=\"([^\"]+)\" date=\"([0-9]+-[0-9]+-[0-9]+)\"")
  message(FATAL_ERROR "${TESSELINK_METAINFO_SOURCE} has no <release version=\"...\" date=\"...\">")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "The newest release in ${TESSELINK_METAINFO_SOURCE} is ${CMAKE_MATCH_1}, "
                      "but the project's version is ${PROJECT_VERSION}: add its release notes")
endif()
set(TESSELINK_RELEASE_DATE "${CMAKE_MATCH_2}")
unset(metainfo)
