# The Debian package: `cpack` in a build directory makes kvasdorn_VERSION_ARCH.deb with
# the two programs in /usr/bin and their manual pages in /usr/share/man/man1.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvasdorn)
set(CPACK_PACKAGE_VENDOR "KVASDORN developers")
set(CPACK_PACKAGE_CONTACT "KVASDORN developers <kvasdorn@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "door information file fix-up for ZELK boards")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "door information file fix-up for ZELK boards
 KVASDORN runs before a door starts on a ZELK bulletin board. It copies the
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

include(CPack)
