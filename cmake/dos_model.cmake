# The code above the kernel builds for the DOS program's code model and
# needs no floating-point routine there (the DOS program assumes no math
# coprocessor and has no library of such routines). On the hosts, its
# sources are compiled once more with the DOS flags (cmake/dos_flags.cmake)
# as the objects of tavrel_dos_model, and the test core_needs_no_float reads
# their symbols (cmake/check_no_float.cmake). A control object with one
# double multiplication must show __muldf3, or the check cannot be trusted.
# Where the compiler cannot build for -m16 (not g++, or no multilib
# headers), the test says "SKIPPED:" and checks nothing.
# Included from CMakeLists.txt with the host's tests.
include(cmake/dos_flags.cmake)
include(CheckCXXSourceCompiles)
block(SCOPE_FOR VARIABLES)
  list(JOIN TAVREL_DOS_CXX_FLAGS " " CMAKE_REQUIRED_FLAGS)
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
  # A standard header as well, so that missing multilib headers show.
  check_cxx_source_compiles("#include <string>\nint Size() { return 0; }"
    TAVREL_DOS_MODEL_BUILDS)
endblock()

if(TAVREL_DOS_MODEL_BUILDS)
  add_library(tavrel_dos_code_model INTERFACE)
  target_compile_options(tavrel_dos_code_model INTERFACE
    ${TAVREL_DOS_CXX_FLAGS})

  add_library(tavrel_dos_model OBJECT
    ${TAVREL_SUPPORT_SOURCES} ${TAVREL_CORE_SOURCES})
  target_compile_definitions(tavrel_dos_model PRIVATE
    $<TARGET_PROPERTY:tavrel_core,INTERFACE_COMPILE_DEFINITIONS>)
  target_link_libraries(tavrel_dos_model PRIVATE tavrel_dos_code_model
    tavrel_warnings)

  set(control ${CMAKE_BINARY_DIR}/dos_model/control.cpp)
  file(CONFIGURE OUTPUT ${control}
    CONTENT "double Product(double a, double b) { return a * b; }\n")
  add_library(tavrel_dos_model_control OBJECT ${control})
  target_link_libraries(tavrel_dos_model_control PRIVATE
    tavrel_dos_code_model)

  add_test(NAME core_needs_no_float
    COMMAND ${CMAKE_COMMAND} -DFILES=$<TARGET_OBJECTS:tavrel_dos_model>
      -DCONTROL=$<TARGET_OBJECTS:tavrel_dos_model_control> -DNM=${CMAKE_NM}
      -P ${CMAKE_SOURCE_DIR}/cmake/check_no_float.cmake)
else()
  add_test(NAME core_needs_no_float
    COMMAND ${CMAKE_COMMAND} -E echo "SKIPPED: ${CMAKE_CXX_COMPILER} cannot \
build for the DOS code model (-m16): the configure's check \
TAVREL_DOS_MODEL_BUILDS failed")
  set_tests_properties(core_needs_no_float PROPERTIES
    SKIP_REGULAR_EXPRESSION "SKIPPED:")
endif()
