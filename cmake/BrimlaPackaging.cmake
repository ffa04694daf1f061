# Installation into the XDG places, and the Debian package that scripts/package.sh builds from it.
# Only the two programs, the desktop entry and the icon are installed: tests, benchmarks and
# their helpers have no install rules.
include(GNUInstallDirs)

install(TARGETS brimla RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(BRIMLA_BUILD_DESKTOP)
  install(TARGETS brimla-clipboard RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/brimla-clipboard.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/brimla-clipboard.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# Runtime packages that dpkg-shlibdeps cannot see, because the programs load them as plugins or
# files rather than link them. Features that need more (such as OCR language data) append here.
set(BRIMLA_DEB_RUNTIME_PACKAGES
  # TIFF and WebP images on the clipboard are decoded by Qt's image-format plugins.
  qt6-image-formats-plugins
  # The AI providers are reached over HTTPS; libcurl verifies them against the system's CA bundle.
  ca-certificates
  # Loaded at their first use rather than linked, so the linker records none of them.
  libcurl4
  libsecret-1-0
  libxml2
  libstb0
  # Text capture: the Tesseract library (linked) reads with its English and Norwegian data, and the
  # Tesseract command-line tool is the engine a user may choose instead.
  tesseract-ocr-eng
  tesseract-ocr-nor
  tesseract-ocr
)

set(BRIMLA_PACKAGE_MAINTAINER "Brimla Clipboard maintainers <maintainers@brimla-clipboard.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brimla-clipboard)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Brimla Clipboard")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Clipboard history manager for the X11 desktop")
# The long description as dpkg shows it: lines of at most 80 characters.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Brimla Clipboard watches the clipboard and keeps a bounded history of text,\n"
  "rich text, HTML and images in a local SQLite store, with the application each\n"
  "came from. A tray icon, a history window and a quick picker bring items back,\n"
  "pasted as they were or converted to plain text, Markdown or JSON; tables are\n"
  "recognised, and an AI provider can structure, transcribe or translate an item.\n"
  "The command-line tool brimla works on the same history.")
set(CPACK_PACKAGE_CONTACT "${BRIMLA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BRIMLA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps adds the libraries' packages to this list.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
list(JOIN BRIMLA_DEB_RUNTIME_PACKAGES ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Installed programs carry no debugging information; it goes into the -dbgsym package beside.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
include(CPack)
