# Installation and the Debian package.
#
# `cmake --install` puts tavrel in bin/ and its manual page in
# share/man/man1/ (gzip-compressed when gzip is at hand, as man pages are
# shipped); `cpack --preset deb` makes a .deb of the same files.
include(GNUInstallDirs)

install(TARGETS tavrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(tavrel_man_page ${CMAKE_SOURCE_DIR}/docs/tavrel.1)
find_program(TAVREL_GZIP gzip)
if(TAVREL_GZIP)
  set(tavrel_man_page_gz ${CMAKE_BINARY_DIR}/tavrel.1.gz)
  # -n keeps the file name and time out of the archive, so the package is
  # the same whenever it is built.
  add_custom_command(OUTPUT ${tavrel_man_page_gz}
    COMMAND ${TAVREL_GZIP} -9 -n -c ${tavrel_man_page} > ${tavrel_man_page_gz}
    DEPENDS ${tavrel_man_page}
    COMMENT "Compressing the manual page")
  add_custom_target(tavrel_man_page ALL DEPENDS ${tavrel_man_page_gz})
  install(FILES ${tavrel_man_page_gz}
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${tavrel_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME tavrel)
set(CPACK_PACKAGE_VENDOR "The TAVREL developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "log runs of batch files and scripts")
set(CPACK_PACKAGE_DESCRIPTION
  "Each run of tavrel appends one entry to a plain-text log: a separator line,
the date and time, and the command line as typed. Switches add the free
space of a drive, a listing of matching files, a different log file, an
exit code for the calling script, and running another program whose exit
code is logged and handed on. Every logged line is shown on standard output
first.")
set(CPACK_PACKAGE_CONTACT "The TAVREL developers <tavrel@users.noreply.invalid>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies (the C library alone) as dpkg-shlibdeps finds them in
# the binary; without that tool, the C library is named by hand.
find_program(TAVREL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TAVREL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
endif()
include(CPack)
