# What `cmake --install` and `cpack` deliver, included once the commands
# exist. On Linux: the commands, their man pages, the user's README
# (doc/README.user.md), changelog and copyright, and the Debian package; on
# Windows: a zip of the two .exe files with README.txt and LICENSE.txt.

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "build the index topic of a help project")
set(CPACK_PACKAGE_DESCRIPTION
    "bruntel reads help sources, text files of topics in which each topic
lists the phrases under which a reader finds it, keeps every phrase once in
one ordered index, and writes INDEX.TXT: a help topic that lists every
phrase under letter headings, each marked as a link to its topic.

It keeps the DOS rules of such projects: paths cut to 8.3 names and
completed with a drive and directory, wildcards, response files, and DOS
text files.")
set(CPACK_STRIP_FILES ON)

# Two package builds of one commit give the same bytes: unless the builder
# sets SOURCE_DATE_EPOCH, the archives' times are those of the changelog's
# newest entry, as Debian's own package builds take them.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/changelog)
file(STRINGS ${CMAKE_SOURCE_DIR}/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- [^>]*>  " "" BRUNTEL_CHANGELOG_DATE "${trailer}")
execute_process(COMMAND date -u -d "${BRUNTEL_CHANGELOG_DATE}" +%s
                OUTPUT_VARIABLE BRUNTEL_CHANGELOG_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
# The man pages' date, that entry's month.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
                        date -u -d @${BRUNTEL_CHANGELOG_EPOCH} "+%B %Y"
                OUTPUT_VARIABLE BRUNTEL_RELEASE_MONTH
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/cpack_time.cmake
"if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${BRUNTEL_CHANGELOG_EPOCH})
endif()
")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/cpack_time.cmake)

if(WIN32)
  # Windows users read text files with CR LF line ends. Made when
  # configuring, which a change to either source repeats.
  foreach(name doc/README.user.md:README.txt LICENSE:LICENSE.txt)
    string(REPLACE ":" ";" pair ${name})
    list(GET pair 0 from)
    list(GET pair 1 to)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${CMAKE_SOURCE_DIR}/${from})
    file(READ ${CMAKE_SOURCE_DIR}/${from} text)
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/zip/${to} "${text}")
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zip/${to} DESTINATION .)
  endforeach()
  install(TARGETS bruntel bruntel-check RUNTIME DESTINATION .)
  # bruntel-<version>-win64.zip, holding one folder of that name.
  set(CPACK_GENERATOR ZIP)
  include(CPack)
  return()
endif()

include(GNUInstallDirs)
install(TARGETS bruntel bruntel-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(command bruntel bruntel-check)
  # As Debian's strip does: the section only names the compilers.
  add_custom_command(TARGET ${command} POST_BUILD
                     COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
                             $<TARGET_FILE:${command}>)
endforeach()

# Compressed as Debian compresses: the most, and with neither the name nor
# the time stamp, so that two builds give the same bytes.
find_program(BRUNTEL_GZIP gzip REQUIRED)
function(bruntel_gzip file)
  add_custom_command(OUTPUT ${file}.gz
                     COMMAND ${BRUNTEL_GZIP} -9nkf ${file}
                     DEPENDS ${file})
endfunction()

# The man pages state the version and its month, so they are made from
# templates.
foreach(page bruntel bruntel-check)
  configure_file(doc/${page}.1.in doc/${page}.1 @ONLY)
  bruntel_gzip(${CMAKE_CURRENT_BINARY_DIR}/doc/${page}.1)
endforeach()
# The project's one changelog is the package's.
configure_file(changelog doc/changelog COPYONLY)
bruntel_gzip(${CMAKE_CURRENT_BINARY_DIR}/doc/changelog)
add_custom_target(bruntel_docs ALL DEPENDS
                  ${CMAKE_CURRENT_BINARY_DIR}/doc/bruntel.1.gz
                  ${CMAKE_CURRENT_BINARY_DIR}/doc/bruntel-check.1.gz
                  ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz)

# The copyright file in Debian's machine-readable form, made from LICENSE
# (when configuring, which a change to it repeats): its copyright line, and
# the text after it indented, "." for a blank line.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/LICENSE)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE BRUNTEL_LICENSE)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${BRUNTEL_LICENSE}")
set(BRUNTEL_COPYRIGHT ${CMAKE_MATCH_1})
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n\n" "" terms "${BRUNTEL_LICENSE}")
string(REGEX REPLACE "\n+$" "" terms "${terms}")
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms " ${terms}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/doc/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: bruntel

Files: *
Copyright: ${BRUNTEL_COPYRIGHT}
License: Expat
${terms}
")

install(FILES ${CMAKE_CURRENT_BINARY_DIR}/doc/bruntel.1.gz
              ${CMAKE_CURRENT_BINARY_DIR}/doc/bruntel-check.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES doc/README.user.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME README)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz
              ${CMAKE_CURRENT_BINARY_DIR}/doc/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(BRUNTEL_MAINTAINER "bruntel developers <bruntel@example.org>" CACHE STRING
    "The Debian package's Maintainer: a name and an address")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT ${BRUNTEL_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The C++ run-time is linked in; dpkg-shlibdeps finds the C library's version.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
