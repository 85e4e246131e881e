# Sanitizer builds. TAVREL_SANITIZE builds everything (program, tests and
# helpers) with AddressSanitizer and UndefinedBehaviorSanitizer, and any
# finding ends the process with an error. TAVREL_FUZZ does the same and also
# instruments the code for libFuzzer (clang only); the fuzz targets
# themselves are defined in cmake/fuzz.cmake.
option(TAVREL_SANITIZE "Build with AddressSanitizer and UBSan" OFF)
option(TAVREL_FUZZ "Build the libFuzzer targets (clang)" OFF)

if(TAVREL_SANITIZE OR TAVREL_FUZZ)
  # The dynamic-type check (vptr) needs RTTI, which the code above the
  # kernel is built without.
  set(tavrel_sanitizers -fsanitize=address,undefined -fno-sanitize=vptr
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${tavrel_sanitizers})
  add_link_options(${tavrel_sanitizers})
endif()

if(TAVREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TAVREL_FUZZ needs clang (libFuzzer)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
