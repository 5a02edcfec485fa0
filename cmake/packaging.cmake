# The Debian package, made by `cpack -G DEB` in the build directory.
#
# The package holds what the install rules put down, under /usr instead of the
# /usr/local of `cmake --install`: the program, its manual page (gzipped here, by
# compress_manual.cmake), the scheduling examples and the licence as the copyright
# file. The tests, the benchmarks and the demo have no install rules, so they never
# reach it. Its version is the project version; the dependencies are what
# dpkg-shlibdeps finds the program linked against.

set(TOLV_PACKAGE_MAINTAINER
    "TOLV maintainers <maintainers@users.noreply.c-seed-5d14acc5.example>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolv)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "list the file areas of a bulletin-board system")
# Lines of the long description, as the control file shows them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "TOLV reads a configuration naming the file areas of a bulletin-board"
  "system, matches every FILES.BBS entry against the files really there,"
  "and writes the listings for the board's callers (plain, ANSI colour,"
  "UTF-8, a web page, JSON and the new files alone), framed by header and"
  "footer lines with macros. Per area it"
  "also keeps FILES.BBS in order: it adds new files, sorts it, marks or"
  "drops entries whose file is gone, and writes it back safely."
  ""
  "DOS paths, 8.3 names and CR LF text carried over from MS-DOS work as"
  "they did. TOLV runs unattended from cron or a systemd timer; examples"
  "are in /usr/share/doc/tolv/examples.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/compress_manual.cmake")

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TOLV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)
