# The Debian package folioweave_VERSION_ARCH.deb, made by `cpack` in a build directory (scripts/package.sh
# does it all): whatever the targets install, that is both programs, the scanner manager beside them,
# the manual page, the bash completion and the desktop integration. dpkg-shlibdeps works out the
# libraries it needs; only what is loaded without being linked is named here.
install(FILES data/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/folioweave)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME folioweave)
set(CPACK_PACKAGE_VENDOR "Quillmoor Labs")
set(CPACK_PACKAGE_CONTACT "Quillmoor Labs <packages@folioweave.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "web galleries of thumbnails from photographs")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Folioweave turns a set of photographs into a static web site: pages of\n"
  "thumbnails, each linked to its full-size picture, as plain HTML files that\n"
  "open from disk or from any web server. A gallery is saved as a project file\n"
  "to be opened, changed and built again.\n"
  "The package holds the desktop program folioweave (Qt), which also scans\n"
  "through SANE, and the command folioweave-cli for scripts.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://folioweave.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(FOLIOWEAVE_DESKTOP)
  # Qt loads its X11 platform plugin at run time, so no linked library names it.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
# xdg-open starts the desktop's browser for View and build --view.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
