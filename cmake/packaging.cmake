# Installation and the Debian package.
#
# `cmake --install` puts tavrel in bin/ and its manual page in
# share/man/man1/, nothing else: the program as built, unless the install is
# asked to strip it (`cmake --install --strip`; the package, by
# CPACK_STRIP_FILES), so that its symbols can go into a debug package. The
# files only a Debian package has (its copyright and changelog in
# share/doc/tavrel/, gzip-compressed as Debian ships them, and the lintian
# overrides) are the component "debian", which only `cpack --preset deb`
# installs; the .deb holds both.
include(GNUInstallDirs)
# Folders made by the install are 755 whatever the umask of the one who
# builds, so that the package is the same and its folders are readable.
# (cpack stages its own folders: cmake/cpack_folder_modes.cmake.)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE
  OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS tavrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install also drops the compiler's notes (.comment, .note), as
# Debian's dh_strip does: like the symbols, of no use to anyone running the
# installed program.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\"
    --remove-section=.comment --remove-section=.note
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tavrel\"
    COMMAND_ERROR_IS_FATAL ANY)
endif()")

# The licence in Debian's machine-readable copyright format, the release
# history, and (for the static program) the reason it is static, where
# Debian's tools look for them.
set(tavrel_deb_dir ${CMAKE_SOURCE_DIR}/packaging/deb)
install(FILES ${tavrel_deb_dir}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
  COMPONENT debian EXCLUDE_FROM_ALL)
if(TAVREL_STATIC_PROGRAM)
  install(FILES ${tavrel_deb_dir}/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME tavrel
    COMPONENT debian EXCLUDE_FROM_ALL)
endif()

# The manual page and the changelog are shipped compressed (-n keeps the
# file name and time out of the archive, so the package is the same
# whenever it is built).
find_program(TAVREL_GZIP gzip)
# Extra arguments go to install(), such as the component.
function(tavrel_install_compressed source name destination)
  if(TAVREL_GZIP)
    set(compressed ${CMAKE_BINARY_DIR}/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
      COMMAND ${TAVREL_GZIP} -9 -n -c ${source} > ${compressed}
      DEPENDS ${source}
      COMMENT "Compressing ${name}")
    add_custom_target(tavrel_${name}_gz ALL DEPENDS ${compressed})
    install(FILES ${compressed} DESTINATION ${destination} ${ARGN})
  else()
    install(FILES ${source} DESTINATION ${destination} RENAME ${name} ${ARGN})
  endif()
endfunction()
tavrel_install_compressed(${CMAKE_SOURCE_DIR}/docs/tavrel.1 tavrel.1
  ${CMAKE_INSTALL_MANDIR}/man1)
tavrel_install_compressed(${tavrel_deb_dir}/changelog changelog
  ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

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
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# One package of both components.
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# A static program depends on nothing; otherwise the dependencies (the C
# library alone) as dpkg-shlibdeps finds them in the binary, or the C
# library named by hand without that tool.
find_program(TAVREL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TAVREL_STATIC_PROGRAM)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
elseif(TAVREL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
endif()
set(CPACK_TAVREL_EPOCH ${TAVREL_SOURCE_DATE_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/cpack_options.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/cpack_folder_modes.cmake)
include(CPack)
