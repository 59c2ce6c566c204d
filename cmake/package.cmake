# The Debian package: `cpack -G DEB` in a build folder makes PACKAGE_VERSION_ARCH.deb of the
# install layout (the programs, manual pages, reference, examples, studies, editor files
# and completion) under /usr, with the dependencies dpkg-shlibdeps finds (none for the
# statically linked release programs: make it from build-release). packaging/
# deb_staging.cmake adds what a Debian package carries besides: compressed manual pages,
# the copyright file, the changelog made from CHANGELOG.md and lintian's overrides.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME textstage)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The textstage developers <textstage@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION interpreters)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "script-driven presentations for the PC text screen")
# The synopsis is the summary above; these are the lines below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A presentation is a script of short lines, each a one-letter command:
text, colours, frames, windows, banner lettering, pauses, a highlight-bar
menu, a file viewer, jumps and subroutine calls. The programs run on an
emulated PC with DOS and an 80 x 25 text screen, shown in the terminal or
on a headless virtual screen with a virtual clock; the final screen can be
written as text, a PNG picture or a web page, and a run recorded as an
asciicast.
.
This package holds scriptrt, which runs any script source and checks,
traces and watches scripts for their authors; studymenu, a menu of ten
text studies; and diskintro, the introduction of a distribution disk.
With them come the manual pages, the language reference and examples,
syntax files for vim and nano, and bash completion.")
set(CPACK_TEXTSTAGE_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/deb_staging.cmake)
include(CPack)
