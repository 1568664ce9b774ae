# GoogleTest for a cross build: Debian's libraries are built for the build machine only,
# so the Windows build compiles GoogleTest from Debian's source package (googletest).
set(KVASDORN_GOOGLETEST_SOURCE_DIR /usr/src/googletest
    CACHE PATH "GoogleTest's sources, built along for a cross build")
if(NOT EXISTS ${KVASDORN_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's sources are not in ${KVASDORN_GOOGLETEST_SOURCE_DIR} "
                      "(Debian: apt-get install googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
# Windows' own threads and locks, not winpthreads'.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${KVASDORN_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest
                 EXCLUDE_FROM_ALL SYSTEM)
# Our warnings are for our code.
foreach(target gtest gtest_main gmock gmock_main)
  target_compile_options(${target} PRIVATE -w)
endforeach()
