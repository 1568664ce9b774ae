# cmake -P: writes ARCHIVE, a zip of the project's sources: in a git checkout the files git
# tracks, as they are in the working tree (what the programs beside it were built from);
# elsewhere every file of SOURCE_DIR but the build directories. Names keep their long form
# and their directories, with no prefix: extracted in the FreeDOS package's
# SOURCE\KVASDORN it gives the source tree there. Files get the release's time STAMP.
cmake_minimum_required(VERSION 3.25)

foreach(variable ZIP SOURCE_DIR ARCHIVE STAGE STAMP)
  if(NOT DEFINED ${variable} OR "${${variable}}" STREQUAL "")
    message(FATAL_ERROR "source_archive.cmake: ${variable} is not set")
  endif()
endforeach()
if(NOT EXISTS "${ZIP}")
  message(FATAL_ERROR "zip is not installed (Debian: apt-get install zip)")
endif()

set(names)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} -c core.quotepath=off ls-files
                  OUTPUT_VARIABLE listing RESULT_VARIABLE git_result ERROR_QUIET)
  if(git_result EQUAL 0)
    string(REGEX REPLACE "\n$" "" listing "${listing}")
    string(REPLACE "\n" ";" names "${listing}")
  endif()
endif()
if(names)
  # git quotes a name it cannot show as it is; CMake's lists cannot carry ';'.
  foreach(name IN LISTS names)
    if(name MATCHES "^\"")
      message(FATAL_ERROR "cannot pack the tracked file ${name}: rename it")
    endif()
  endforeach()
else()
  file(GLOB_RECURSE names RELATIVE ${SOURCE_DIR} LIST_DIRECTORIES FALSE ${SOURCE_DIR}/*)
  list(FILTER names EXCLUDE REGEX "^(build|build-[^/]*|\\.git)/")
  list(FILTER names EXCLUDE REGEX "^\\.git$")
endif()

file(REMOVE_RECURSE ${STAGE})
set(kept)
foreach(name IN LISTS names)
  # A tracked file deleted in the working tree is not part of what was built.
  if(NOT EXISTS "${SOURCE_DIR}/${name}" OR IS_DIRECTORY "${SOURCE_DIR}/${name}")
    continue()
  endif()
  get_filename_component(directory "${STAGE}/${name}" DIRECTORY)
  file(MAKE_DIRECTORY "${directory}")
  file(COPY_FILE "${SOURCE_DIR}/${name}" "${STAGE}/${name}")
  list(APPEND kept "${name}")
endforeach()
list(SORT kept)
list(LENGTH kept count)
if(count EQUAL 0)
  message(FATAL_ERROR "no source files found in ${SOURCE_DIR}")
endif()

list(JOIN kept "\n" list_text)
file(WRITE ${STAGE}.list "${list_text}\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC touch -t ${STAMP} ${kept}
                WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(archive_directory ${ARCHIVE} DIRECTORY)
file(MAKE_DIRECTORY ${archive_directory})
file(REMOVE "${ARCHIVE}.part")
# -D: no directory entries, only files (a directory comes with its first file).
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP} -X -9 -q -D "${ARCHIVE}.part" -@
                INPUT_FILE ${STAGE}.list WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
file(RENAME "${ARCHIVE}.part" "${ARCHIVE}")
file(REMOVE_RECURSE ${STAGE} ${STAGE}.list)
