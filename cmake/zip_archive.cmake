# cmake -P: writes the zip ARCHIVE from ENTRIES (name in the archive|file|name|file...,
# names with forward slashes), through the directory STAGE. Every file and directory gets
# the release's time STAMP (touch -t, UTC), and the entries go in in the order given, each
# directory just before its first file, so that one version's archive comes out the same
# on every build. MARK_DOS stores DOS attributes and marks the entries as made on DOS.
cmake_minimum_required(VERSION 3.25)

foreach(variable ZIP ARCHIVE STAGE STAMP ENTRIES)
  if(NOT DEFINED ${variable} OR "${${variable}}" STREQUAL "")
    message(FATAL_ERROR "zip_archive.cmake: ${variable} is not set")
  endif()
endforeach()
if(NOT EXISTS "${ZIP}")
  message(FATAL_ERROR "zip is not installed (Debian: apt-get install zip)")
endif()

string(REPLACE "|" ";" entries "${ENTRIES}")
list(LENGTH entries count)
math(EXPR last "${count} - 1")
file(REMOVE_RECURSE ${STAGE})
set(names)
foreach(at RANGE 0 ${last} 2)
  math(EXPR file_at "${at} + 1")
  list(GET entries ${at} name)
  list(GET entries ${file_at} source)
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "${source} does not exist: build it first")
  endif()
  # Each directory on the way, once, before the file.
  string(REPLACE "/" ";" parts "${name}")
  list(POP_BACK parts)
  set(directory "")
  foreach(part IN LISTS parts)
    string(APPEND directory "${part}/")
    if(NOT directory IN_LIST names)
      list(APPEND names "${directory}")
    endif()
  endforeach()
  list(APPEND names "${name}")
  file(MAKE_DIRECTORY "${STAGE}/${directory}")
  file(COPY_FILE "${source}" "${STAGE}/${name}")
endforeach()

set(stamped)
foreach(name IN LISTS names)
  list(APPEND stamped "${STAGE}/${name}")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC touch -t ${STAMP} ${stamped}
                COMMAND_ERROR_IS_FATAL ANY)

# -X: no extra fields (owner, Unix times), only what DOS unzippers read; -9: deflate at its
# best; zip stores an entry that deflate cannot shrink.
set(options -X -9 -q)
if(MARK_DOS)
  list(APPEND options -k)
endif()
file(REMOVE "${ARCHIVE}.part")
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP} ${options} "${ARCHIVE}.part"
                        ${names}
                WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
file(RENAME "${ARCHIVE}.part" "${ARCHIVE}")
