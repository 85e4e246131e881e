# The Windows package: `cpack --preset windows-zip` makes
# build/package/tavrel-VERSION-win64.zip with one folder
# tavrel-VERSION-win64/ holding the stripped tavrel.exe, README.TXT and
# LICENSE.TXT (TAVREL's licence, then the notices of the libraries that the
# static program links in), all DOS text, and the same bytes on every
# build. Included from cmake/windows.cmake; the man page and the Debian
# files are the Linux build's and never come here.

# The version resource (product, version, copyright, licence).
enable_language(RC)
set(TAVREL_RC_VERSION ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR})
foreach(part PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    string(APPEND TAVREL_RC_VERSION ",0")
  else()
    string(APPEND TAVREL_RC_VERSION ",${PROJECT_VERSION_${part}}")
  endif()
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/tavrel.rc.in
  ${CMAKE_BINARY_DIR}/tavrel.rc @ONLY)
target_sources(tavrel PRIVATE ${CMAKE_BINARY_DIR}/tavrel.rc)

# The texts, as Windows text.
include(cmake/dos_text.cmake)
set(tavrel_windows_dir ${CMAKE_SOURCE_DIR}/packaging/windows)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${tavrel_windows_dir}/README.TXT ${tavrel_windows_dir}/NOTICES.TXT
  ${CMAKE_SOURCE_DIR}/LICENSE)
set(VERSION ${PROJECT_VERSION})
set(DATE ${TAVREL_RELEASE_DATE})
set(BUG_ADDRESS ${TAVREL_BUG_ADDRESS})
file(READ ${tavrel_windows_dir}/README.TXT readme)
string(CONFIGURE "${readme}" readme @ONLY)
set(tavrel_windows_texts ${CMAKE_BINARY_DIR}/package-texts)
tavrel_write_dos_text(${tavrel_windows_texts}/README.TXT "${readme}")
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
file(READ ${tavrel_windows_dir}/NOTICES.TXT notices)
tavrel_write_dos_text(${tavrel_windows_texts}/LICENSE.TXT
  "${licence}${notices}")

# A component of its own: only what a Windows user takes. The program is
# stripped of its debug sections when the install is asked to strip
# (`cmake --install --strip`; the zip, by CPACK_STRIP_FILES). strip writes a
# new time into the PE header: the release's, by SOURCE_DATE_EPOCH, set
# before the program is installed.
install(CODE "set(ENV{SOURCE_DATE_EPOCH} ${TAVREL_SOURCE_DATE_EPOCH})"
  COMPONENT windows)
install(TARGETS tavrel RUNTIME DESTINATION . COMPONENT windows)
install(FILES ${tavrel_windows_texts}/README.TXT
  ${tavrel_windows_texts}/LICENSE.TXT DESTINATION . COMPONENT windows)

set(CPACK_PACKAGE_NAME tavrel)
set(CPACK_PACKAGE_VENDOR "The TAVREL developers")
set(CPACK_PACKAGE_FILE_NAME tavrel-${PROJECT_VERSION}-win64)
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL windows)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# CPack's own zip carries the build's owners and times; it is made again
# from the same files by cmake/reproducible_zip.cmake.
set(CPACK_TAVREL_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(CPACK_TAVREL_FILES LICENSE.TXT README.TXT tavrel.exe)
set(CPACK_TAVREL_EXECUTABLES tavrel.exe)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package_again.cmake)
set(CPACK_TAVREL_EPOCH ${TAVREL_SOURCE_DATE_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/cpack_options.cmake)
include(CPack)
