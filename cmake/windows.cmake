# The Windows host: tavrel.exe and its tests, cross-built with MinGW-w64
# (cmake/mingw-w64-x86_64.cmake, the "windows" preset) and tested under Wine.
# Included from CMakeLists.txt in place of the Linux host's targets.

tavrel_folder_sources(TAVREL_WIN32_SOURCES platform/win32)
add_library(tavrel_win32 STATIC ${TAVREL_WIN32_SOURCES})
target_link_libraries(tavrel_win32 PUBLIC tavrel_host_common
  PRIVATE tavrel_warnings tavrel_no_exceptions)

# Static console programs that need nothing but the system's own DLLs.
set(TAVREL_WIN32_LINK_OPTIONS -static -static-libgcc -static-libstdc++)

# The application manifest (src/app/main_win32.manifest) goes in as a
# resource.
enable_language(RC)
add_executable(tavrel src/app/main_win32.cpp src/app/main_win32.rc)
target_link_libraries(tavrel PRIVATE tavrel_core tavrel_win32 tavrel_warnings)
target_link_options(tavrel PRIVATE ${TAVREL_WIN32_LINK_OPTIONS})
include(cmake/windows_package.cmake)

if(TAVREL_TESTS)
  enable_testing()

  # GoogleTest from Debian's sources, built with the cross compiler and with
  # its own warning flags rather than this project's; its warnings are not
  # this project's errors.
  set(TAVREL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest sources to cross-build the Windows tests with")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  block(SCOPE_FOR VARIABLES)
    set(CMAKE_COMPILE_WARNING_AS_ERROR OFF)
    add_subdirectory(${TAVREL_GOOGLETEST_SOURCE}
      ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  endblock()

  # The fake machine and fixtures, with the Windows host's temporary
  # directory.
  tavrel_folder_sources(TAVREL_FAKE_SOURCES testing testing/win32)
  add_library(tavrel_fake STATIC ${TAVREL_FAKE_SOURCES})
  target_link_libraries(tavrel_fake PUBLIC tavrel_core tavrel_host_common
    PRIVATE tavrel_warnings)

  # Every unit test but those of the Linux backend.
  tavrel_folder_tests(TAVREL_UNIT_TESTS ${TAVREL_PORTABLE_TEST_FOLDERS}
    platform/win32)
  add_executable(tavrel_tests ${TAVREL_UNIT_TESTS})
  target_link_libraries(tavrel_tests PRIVATE
    tavrel_fake tavrel_core tavrel_win32 tavrel_dos_portable
    GTest::gtest_main GTest::gmock tavrel_warnings)
  target_link_options(tavrel_tests PRIVATE ${TAVREL_WIN32_LINK_OPTIONS})
  # Tests name only the fields they set in designated initializers.
  target_compile_options(tavrel_tests PRIVATE -Wno-missing-field-initializers)

  # Small Windows child programs the end-to-end tests run.
  file(GLOB TAVREL_WIN32_HELPER_SOURCES CONFIGURE_DEPENDS
    tests/windows/helpers/*.cpp)
  foreach(source ${TAVREL_WIN32_HELPER_SOURCES})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE tavrel_warnings)
    target_link_options(${name} PRIVATE ${TAVREL_WIN32_LINK_OPTIONS})
    set_target_properties(${name} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/helpers)
  endforeach()

  # The program imports only DLLs that every Windows has.
  add_test(NAME windows_imports_system_dlls
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP}
      -DPROGRAM=$<TARGET_FILE:tavrel>
      -P ${CMAKE_SOURCE_DIR}/cmake/check_system_imports.cmake)

  # Everything that runs under Wine shares one fresh prefix per test run,
  # made first and stopped last.
  set(TAVREL_WINE ${CMAKE_SOURCE_DIR}/tests/windows/wine.sh)
  set(TAVREL_WINE_DIR ${CMAKE_BINARY_DIR}/wine)
  add_test(NAME wine_prefix
    COMMAND bash ${TAVREL_WINE} setup ${TAVREL_WINE_DIR})
  add_test(NAME wine_stop
    COMMAND bash ${TAVREL_WINE} stop ${TAVREL_WINE_DIR})
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine)
  set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)

  add_test(NAME windows_unit_tests
    COMMAND bash ${TAVREL_WINE} report ${TAVREL_WINE_DIR}
      $<TARGET_FILE:tavrel_tests>)
  add_test(NAME windows_shared_cases
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/shared_cases.sh wine
      $<TARGET_FILE:tavrel> ${CMAKE_BINARY_DIR}/helpers ${TAVREL_WINE_DIR})
  add_test(NAME windows_drive_cases
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/drive_cases.sh
      $<TARGET_FILE:tavrel> ${CMAKE_BINARY_DIR}/helpers ${TAVREL_WINE_DIR})
  # The zip a Windows user takes, its program run from the unpacked folder.
  add_test(NAME windows_package
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/package_check.sh
      ${CMAKE_BINARY_DIR} ${PROJECT_VERSION} ${TAVREL_WINE_DIR})
  # Alone, so that its cpack runs and Wine starts add no load to the cases.
  set_tests_properties(windows_package PROPERTIES FIXTURES_REQUIRED wine
    TIMEOUT 300 RUN_SERIAL TRUE)
  # A zone with summer time, so that file dates show the offset of their own
  # date rather than today's.
  set_tests_properties(windows_unit_tests windows_shared_cases
    windows_drive_cases PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300
    ENVIRONMENT "TZ=CET-1CEST,M3.5.0,M10.5.0/3")
  # The two suites of whole runs one at a time: with both starting Wine
  # programs at once on a loaded machine, Wine has failed a child's start
  # (CreateProcessW) now and then.
  set_tests_properties(windows_shared_cases windows_drive_cases PROPERTIES
    RUN_SERIAL TRUE)
endif()
