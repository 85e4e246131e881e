# Sanitizer builds. TAVREL_SANITIZE builds the project's targets (program,
# tests and helpers, each linking tavrel_sanitizers) with AddressSanitizer
# and UndefinedBehaviorSanitizer, and any finding ends the process with an
# error. TAVREL_FUZZ does the same and also instruments the code for
# libFuzzer (clang only); the fuzz targets themselves are defined in
# cmake/fuzz.cmake. In other builds tavrel_sanitizers adds nothing.
option(TAVREL_SANITIZE "Build with AddressSanitizer and UBSan" OFF)
option(TAVREL_FUZZ "Build the libFuzzer targets (clang)" OFF)

add_library(tavrel_sanitizers INTERFACE)
if(TAVREL_SANITIZE OR TAVREL_FUZZ)
  # The dynamic-type check (vptr) needs RTTI, which the code above the
  # kernel is built without.
  set(tavrel_sanitizers -fsanitize=address,undefined -fno-sanitize=vptr
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(tavrel_sanitizers INTERFACE ${tavrel_sanitizers})
  target_link_options(tavrel_sanitizers INTERFACE ${tavrel_sanitizers})
endif()

if(TAVREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TAVREL_FUZZ needs clang (libFuzzer)")
  endif()
  target_compile_options(tavrel_sanitizers INTERFACE -fsanitize=fuzzer-no-link)
endif()
