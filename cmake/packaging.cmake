# The Debian package: `cpack` in a build directory makes kvasdorn_VERSION_ARCH.deb with
# the two programs in /usr/bin, their manual pages in /usr/share/man/man1, the copyright
# file and changelog in /usr/share/doc/kvasdorn and what a sysop copies from in its
# examples directory.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvasdorn)
set(CPACK_PACKAGE_VENDOR "KVASDORN developers")
set(CPACK_PACKAGE_CONTACT "KVASDORN developers <kvasdorn@example.org>")
# CPack puts the summary in front of the long description as its first line, and
# indents the lines that follow it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "door information file fix-up for ZELK boards")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "KVASDORN runs before a door starts on a ZELK bulletin board. It copies the
board's door file CHAIN.TXT with the caller's connection speed on line 20
corrected, has kvasdorn-command copy the result over the door file, and
ends with an exit status that tells the door script the caller's speed.")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)

# The dependencies come from what the binaries link against where dpkg-shlibdeps is
# there to read them; a build machine without it names the C and C++ runtimes itself.
find_program(KVASDORN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KVASDORN_STATIC)
  # Programs linked statically need no shared library: the package depends on nothing.
elseif(KVASDORN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()

# The copyright file in Debian's machine-readable format, with the holder and the
# licence's text taken from LICENSE so that they are written down once.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE KVASDORN_LICENSE)
if(NOT KVASDORN_LICENSE MATCHES "Copyright \\(c\\) ([^\n]*)\n(.*)$")
  message(FATAL_ERROR "LICENSE has no \"Copyright (c)\" line")
endif()
set(KVASDORN_COPYRIGHT ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" KVASDORN_LICENSE_TEXT)
# A field's continuation lines start with a space, an empty one is a lone full stop.
string(REPLACE "\n\n" "\n.\n" KVASDORN_LICENSE_TEXT "${KVASDORN_LICENSE_TEXT}")
string(REPLACE "\n" "\n " KVASDORN_LICENSE_TEXT " ${KVASDORN_LICENSE_TEXT}")
configure_file(package/copyright.in copyright @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION share/doc/kvasdorn)
# The version has no Debian revision, so the package is native and its one changelog
# is changelog.gz rather than changelog.Debian.gz. A new version needs its entry first.
file(STRINGS package/changelog KVASDORN_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT KVASDORN_CHANGELOG_TOP MATCHES "^kvasdorn \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "package/changelog does not begin with an entry for ${PROJECT_VERSION}")
endif()
kvasdorn_install_compressed(package/changelog share/doc/kvasdorn)
# The door script, the door batch file (CR LF, as DOS and Windows read it) and a door
# file to try them on, as the sources hold them.
install(FILES examples/README examples/door.sh examples/DOOR.BAT sample/board/CHAIN.TXT
        DESTINATION share/doc/kvasdorn/examples)

include(CPack)
