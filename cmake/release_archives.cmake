# The archives sysops download. The dos preset makes dist/KVASDORN.ZIP (for a board's file
# area: the program, the manual, the door batch file, FILE_ID.DIZ, the licence) and
# freedos/KVASDORN.ZIP (a FreeDOS package); the windows preset makes
# dist/kvasdorn-windows.zip (the program, its own manual, the door batch file, the
# licence). `dist` makes all of a preset's archives. Built on request only: an ordinary
# build needs no zip.
find_program(KVASDORN_ZIP NAMES zip)
find_package(Git QUIET)

set(KVASDORN_PRIMARY_SITE "https://example.org/kvasdorn/"
    CACHE STRING "Where the project publishes its releases (the FreeDOS package's Primary-site)")
set(KVASDORN_CONTACT "kvasdorn@example.org" CACHE STRING
    "The maintainers' address in the FreeDOS package's metadata")

# The release's date is the date of its changelog entry, so that the package metadata and
# the times of the archived files stay the same from one build of a version to the next.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/package/changelog ${PROJECT_SOURCE_DIR}/LICENSE)
file(STRINGS ${PROJECT_SOURCE_DIR}/package/changelog KVASDORN_CHANGELOG_TRAILERS
     REGEX "^ -- ")
list(GET KVASDORN_CHANGELOG_TRAILERS 0 KVASDORN_RELEASE_TRAILER)
if(NOT KVASDORN_RELEASE_TRAILER MATCHES
   ", ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ")
  message(FATAL_ERROR "package/changelog: no date in \"${KVASDORN_RELEASE_TRAILER}\"")
endif()
set(KVASDORN_MONTHS Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND KVASDORN_MONTHS ${CMAKE_MATCH_2} month_index)
math(EXPR month "${month_index} + 1" OUTPUT_FORMAT DECIMAL)
foreach(part month CMAKE_MATCH_1)
  string(LENGTH "${${part}}" digits)
  if(digits EQUAL 1)
    set(${part} "0${${part}}")
  endif()
endforeach()
set(KVASDORN_RELEASE_DATE "${CMAKE_MATCH_3}-${month}-${CMAKE_MATCH_1}")
# touch -t's form, read in UTC.
set(KVASDORN_RELEASE_STAMP
    "${CMAKE_MATCH_3}${month}${CMAKE_MATCH_1}${CMAKE_MATCH_4}${CMAKE_MATCH_5}.${CMAKE_MATCH_6}")

file(READ ${PROJECT_SOURCE_DIR}/LICENSE KVASDORN_LICENSE)
if(NOT KVASDORN_LICENSE MATCHES "Copyright \\(c\\) [0-9]+ ([^\n]*)\n")
  message(FATAL_ERROR "LICENSE has no \"Copyright (c) YEAR HOLDER\" line")
endif()
set(KVASDORN_AUTHOR ${CMAKE_MATCH_1})

# The texts as DOS reads them: CR LF line ends, the version and the release's details filled
# in where the text names them (@PROJECT_VERSION@ and the like; nothing else between @s is
# touched, so that a mark such as @@CHECK@@ reaches the archive and its check).
set(KVASDORN_RELEASE_TEXTS ${CMAKE_BINARY_DIR}/release-texts)
function(kvasdorn_dos_text source output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  string(REPLACE "\r" "" text "${text}")
  foreach(name PROJECT_VERSION PROJECT_DESCRIPTION KVASDORN_RELEASE_DATE KVASDORN_AUTHOR
               KVASDORN_CONTACT KVASDORN_PRIMARY_SITE)
    string(REPLACE "@${name}@" "${${name}}" text "${text}")
  endforeach()
  string(REPLACE "\n" "\r\n" text "${text}")
  # Rewritten only when it changed, so that an archive is not made again for nothing.
  file(WRITE ${output}.new "${text}")
  file(COPY_FILE ${output}.new ${output} ONLY_IF_DIFFERENT)
  file(REMOVE ${output}.new)
endfunction()
foreach(text KVASDORN.DOC FILE_ID.DIZ KVASDORN.LSM kvasdorn.txt)
  kvasdorn_dos_text(${PROJECT_SOURCE_DIR}/doc/${text}.in ${KVASDORN_RELEASE_TEXTS}/${text})
endforeach()
kvasdorn_dos_text(${PROJECT_SOURCE_DIR}/LICENSE ${KVASDORN_RELEASE_TEXTS}/LICENSE.TXT)

# Adds `target`, which writes `archive` from ENTRIES, pairs of a name in the archive and the
# file it holds. DOS marks the archive as made on DOS (FreeDOS's own packages are made so),
# DEPENDS names the targets whose files it packs.
function(kvasdorn_release_archive target archive)
  cmake_parse_arguments(PARSE_ARGV 2 ARCHIVE "DOS" "" "ENTRIES;DEPENDS")
  get_filename_component(directory ${archive} DIRECTORY)
  # A list would reach the script split into arguments.
  string(REPLACE ";" "|" entries "${ARCHIVE_ENTRIES}")
  add_custom_target(${target}
    COMMAND ${CMAKE_COMMAND} -DZIP=${KVASDORN_ZIP} -DARCHIVE=${archive}
            -DSTAGE=${directory}/stage -DSTAMP=${KVASDORN_RELEASE_STAMP}
            -DMARK_DOS=${ARCHIVE_DOS} -DENTRIES=${entries}
            -P ${PROJECT_SOURCE_DIR}/cmake/zip_archive.cmake
    COMMENT "Writing ${archive}" VERBATIM)
  if(ARCHIVE_DEPENDS)
    add_dependencies(${target} ${ARCHIVE_DEPENDS})
  endif()
endfunction()

if(KVASDORN_HOST STREQUAL "native")
  set(com ${CMAKE_BINARY_DIR}/KVASDORN.COM)
  kvasdorn_release_archive(dos_zip ${CMAKE_BINARY_DIR}/dist/KVASDORN.ZIP DOS
    DEPENDS kvasdorn_com
    ENTRIES FILE_ID.DIZ ${KVASDORN_RELEASE_TEXTS}/FILE_ID.DIZ
            KVASDORN.COM ${com}
            KVASDORN.DOC ${KVASDORN_RELEASE_TEXTS}/KVASDORN.DOC
            DOOR.BAT ${PROJECT_SOURCE_DIR}/examples/DOOR.BAT
            LICENSE.TXT ${KVASDORN_RELEASE_TEXTS}/LICENSE.TXT)

  # The sources as the repository tracks them, from the working tree the program was
  # built from.
  set(sources ${CMAKE_BINARY_DIR}/freedos/SOURCES.ZIP)
  add_custom_target(freedos_sources
    COMMAND ${CMAKE_COMMAND} -DZIP=${KVASDORN_ZIP} -DGIT=${GIT_EXECUTABLE}
            -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DARCHIVE=${sources}
            -DSTAGE=${CMAKE_BINARY_DIR}/freedos/source-stage -DSTAMP=${KVASDORN_RELEASE_STAMP}
            -P ${PROJECT_SOURCE_DIR}/cmake/source_archive.cmake
    COMMENT "Writing ${sources}" VERBATIM)
  kvasdorn_release_archive(freedos_package ${CMAKE_BINARY_DIR}/freedos/KVASDORN.ZIP DOS
    DEPENDS kvasdorn_com freedos_sources
    ENTRIES APPINFO/KVASDORN.LSM ${KVASDORN_RELEASE_TEXTS}/KVASDORN.LSM
            BIN/KVASDORN.COM ${com}
            DOC/KVASDORN/KVASDORN.DOC ${KVASDORN_RELEASE_TEXTS}/KVASDORN.DOC
            DOC/KVASDORN/DOOR.BAT ${PROJECT_SOURCE_DIR}/examples/DOOR.BAT
            DOC/KVASDORN/LICENSE.TXT ${KVASDORN_RELEASE_TEXTS}/LICENSE.TXT
            SOURCE/KVASDORN/SOURCES.ZIP ${sources})
  add_custom_target(dist)
  add_dependencies(dist dos_zip freedos_package)
elseif(KVASDORN_HOST STREQUAL "windows")
  kvasdorn_release_archive(windows_zip ${CMAKE_BINARY_DIR}/dist/kvasdorn-windows.zip
    DEPENDS kvasdorn
    ENTRIES kvasdorn.exe $<TARGET_FILE:kvasdorn>
            door.bat ${PROJECT_SOURCE_DIR}/examples/DOOR.BAT
            kvasdorn.txt ${KVASDORN_RELEASE_TEXTS}/kvasdorn.txt
            license.txt ${KVASDORN_RELEASE_TEXTS}/LICENSE.TXT)
  add_custom_target(dist)
  add_dependencies(dist windows_zip)
endif()
