# What `cmake --install` puts besides the programs (orvanne_program installs each with its manual page), and the
# Debian package of it all, made with `cpack -G DEB` in a build directory (scripts/package.sh).
#
#   bin/                                  the programs
#   share/man/man1/                       their manual pages
#   share/doc/orvanne/                    README.md, readme.txt, docs/ (with the example scripts), copyright
#   share/applications/, share/icons/     the window's desktop entry and icon
#   share/bash-completion/completions/    Tab completion, one file per program
#
# The programs read nothing at run time but their own options and the user's files: the font and the voice
# prompt are compiled in, so an installed program finds nothing through the build tree.

install(FILES README.md readme.txt packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs DESTINATION ${CMAKE_INSTALL_DOCDIR} USE_SOURCE_PERMISSIONS)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvanne)
set(CPACK_PACKAGE_VENDOR "The Orvanne project")
set(CPACK_PACKAGE_CONTACT "The Orvanne project <orv@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "http://www.example.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "listens for known sounds and tells scripts which one it heard")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Orvanne records short sound patterns and compares the live input with up to 12 of them at once, 24 times "
  "a second. When a pattern's match level reaches the threshold it counts a coincidence, logs it, can keep "
  "the sound heard, and can end with the pattern's number as its exit status. It is a DOS program run "
  "unchanged on a small emulated PC of its own, in a window or headless. orvanne-scan finds the patterns in "
  "sound files with the same detector, on every processor; orvanne-listen runs the detectors as a service and "
  "tells the house what it heard, through MQTT (Home Assistant finds each pattern), a command and sound clips.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies are the packages of the shared libraries the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Packing installs what the build made; it does not build anything first, so it can run from a test.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
include(CPack)
