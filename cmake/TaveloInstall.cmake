# What `cmake --install` puts where (GNU directory names), and the Debian package CPack
# makes of it. The program and its manual page always; the desktop entry and the icons
# only with the window, for a desktop's menu to show it by.
include(GNUInstallDirs)

install(TARGETS tavelo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window's module, where the program looks for it: lib/tavelo/modules/ beside the
# program's folder (ui/window_module.h), whatever the system's library folder is called.
# A folder of its own, below the ones the dynamic loader searches, so that the package
# needs no ldconfig call for it.
if(TARGET tavelo_window_module)
  install(TARGETS tavelo_window_module LIBRARY DESTINATION lib/tavelo/modules)
endif()

# Manual page and changelog go compressed, as Debian keeps them; -n leaves the name and
# time out of the gzip header, so the same source gives the same bytes.
find_program(TAVELO_GZIP gzip REQUIRED)
set(doc_out ${PROJECT_BINARY_DIR}/installed-docs)
add_custom_command(OUTPUT ${doc_out}/tavelo.1.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/tavelo.1 ${doc_out}/tavelo.1
  COMMAND ${TAVELO_GZIP} -9nf ${doc_out}/tavelo.1
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/tavelo.1)
add_custom_command(OUTPUT ${doc_out}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog ${doc_out}/changelog
  COMMAND ${TAVELO_GZIP} -9nf ${doc_out}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)
add_custom_target(tavelo_installed_docs ALL DEPENDS ${doc_out}/tavelo.1.gz ${doc_out}/changelog.gz)

install(FILES ${doc_out}/tavelo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${doc_out}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tavelo)

if(TAVELO_GUI)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/tavelo.desktop
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  install(DIRECTORY ${TAVELO_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavelo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tavelo developers")
set(CPACK_PACKAGE_CONTACT "Tavelo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "spectrum of a sampled signal from a text data file")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
Tavelo reads one column of numbers from a text data file, pads the samples
with zeros to the next power of two, transforms them with a radix-2 FFT in
single precision and writes a text file that lists, for every frequency from
zero to half the sampling frequency, the magnitude, the power, the magnitude
per frequency step and the real and imaginary parts.
.
It runs from the command line (a batch run of five fields) or as a small
dialog window that loads the data, shows its statistics and a preview of the
spectrum, and writes the spectrum file.")
if(NOT TAVELO_GUI)
  string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "\n.\nThis build has no window: only the batch run.")
endif()
# Debian needs an address in the field; mail for the package goes to this one.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tavelo developers <tavelo@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TAVELO_AUDIO)
  # The audio library is opened at the first audio input, not linked, so the shared
  # library scan cannot see it: the package names it. Its version is the one whose
  # functions the program looks up (Debian's shlibs of libsndfile1).
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsndfile1 (>= 1.2.0)")
endif()
if(TAVELO_GUI)
  # Qt draws the dialog's text with whatever fonts there are; without any it draws none.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
