# Installation, and the tarball of the static program.
#
# `cmake --install` puts tavrel in bin/ and its manual page in
# share/man/man1/, nothing else: the program as built, unless the install is
# asked to strip it (`cmake --install --strip`), so that a distribution's
# tools can move its symbols into a debug package (Debian's dh_strip, for
# the package that debian/ describes and dpkg-buildpackage makes).
#
# `cpack --preset linux-tarball` makes
# build/package/tavrel-VERSION-linux-ARCH.tar.gz for any Linux: one folder
# tavrel-VERSION-linux-ARCH/ with the stripped static program, its manual
# page, README.md and LICENSE (TAVREL's licence, then the notices of the
# libraries the static program holds), the same bytes on every build.
include(GNUInstallDirs)
# Folders made by the install are 755 whatever the umask of the one who
# builds, so that they are readable.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE
  OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# A stripped install also drops the compiler's notes (.comment, .note), as
# Debian's dh_strip does: like the symbols, of no use to anyone running the
# installed program. Extra arguments go to install(), such as the component.
function(tavrel_install_program destination)
  install(TARGETS tavrel RUNTIME DESTINATION ${destination} ${ARGN})
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\"
      --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/tavrel\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()" ${ARGN})
endfunction()
tavrel_install_program(${CMAKE_INSTALL_BINDIR})

# The manual page is installed compressed, as distributions ship it (-n
# keeps the file name and time out of the archive, so that it is the same
# whenever it is built).
find_program(TAVREL_GZIP gzip)
set(tavrel_page ${CMAKE_SOURCE_DIR}/docs/tavrel.1)
if(TAVREL_GZIP)
  set(compressed ${CMAKE_BINARY_DIR}/tavrel.1.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${TAVREL_GZIP} -9 -n -c ${tavrel_page} > ${compressed}
    DEPENDS ${tavrel_page}
    COMMENT "Compressing tavrel.1")
  add_custom_target(tavrel_page_gz ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${tavrel_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The tarball holds the static program only: a dynamic one is for the
# system it was built on, and comes in that system's own package.
if(NOT TAVREL_STATIC_PROGRAM)
  return()
endif()

# LICENSE as the tarball holds it: TAVREL's licence, the notices of the
# libraries linked in, and the licence of the C library, which the notices
# name.
set(tavrel_linux_dir ${CMAKE_SOURCE_DIR}/packaging/linux)
set(tavrel_lgpl /usr/share/common-licenses/LGPL-2.1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/LICENSE ${tavrel_linux_dir}/NOTICES)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
file(READ ${tavrel_linux_dir}/NOTICES notices)
if(EXISTS ${tavrel_lgpl})
  file(READ ${tavrel_lgpl} lgpl)
else()
  set(lgpl "The GNU Lesser General Public License, version 2.1:
https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html
")
endif()
set(tavrel_tarball_texts ${CMAKE_BINARY_DIR}/tarball-texts)
file(WRITE ${tavrel_tarball_texts}/LICENSE "${licence}${notices}\n${lgpl}")

# A component of its own, which only the tarball takes.
tavrel_install_program(. COMPONENT tarball EXCLUDE_FROM_ALL)
install(FILES ${tavrel_page} ${CMAKE_SOURCE_DIR}/README.md
  ${tavrel_tarball_texts}/LICENSE
  DESTINATION . COMPONENT tarball EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME tavrel)
set(CPACK_PACKAGE_VENDOR "The TAVREL developers")
set(CPACK_PACKAGE_FILE_NAME
  tavrel-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_GENERATOR TGZ)
set(CPACK_STRIP_FILES ON)
# The tarball component alone, staged in a folder of its name.
set(CPACK_COMPONENTS_ALL tarball)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_TAVREL_COMPONENT tarball)
# CPack's own archive carries the build's owners, modes and times; it is
# made again from the same files by cmake/reproducible_tar.cmake.
set(CPACK_TAVREL_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(CPACK_TAVREL_FILES LICENSE README.md tavrel tavrel.1)
set(CPACK_TAVREL_EXECUTABLES tavrel)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package_again.cmake)
set(CPACK_TAVREL_EPOCH ${TAVREL_SOURCE_DATE_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/cpack_options.cmake)
include(CPack)
