# Documents that Debian wants gzip-compressed (manual pages, the changelog) are
# compressed when CMake configures, so that `cmake --install` finds them after building
# only the programs. gzip -n leaves out the name and time: the same page gives the same
# bytes on every build.
find_program(KVASDORN_GZIP gzip)

function(kvasdorn_install_compressed source destination)
  set(source_path ${CMAKE_CURRENT_SOURCE_DIR}/${source})
  # Without gzip the document goes in as it is; man reads pages either way.
  if(NOT KVASDORN_GZIP)
    install(FILES ${source_path} DESTINATION ${destination})
    return()
  endif()
  get_filename_component(name ${source} NAME)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/compressed/${name}.gz)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source_path})
  if(${source_path} IS_NEWER_THAN ${compressed})
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/compressed)
    # Through a temporary name: a gzip that fails leaves no page that looks up to date.
    execute_process(COMMAND ${KVASDORN_GZIP} -9n -c ${source_path}
                    OUTPUT_FILE ${compressed}.part COMMAND_ERROR_IS_FATAL ANY)
    file(RENAME ${compressed}.part ${compressed})
  endif()
  install(FILES ${compressed} DESTINATION ${destination})
endfunction()
