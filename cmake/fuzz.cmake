# libFuzzer targets (TAVREL_FUZZ, clang; the sanitizer and instrumentation
# flags come from cmake/sanitizers.cmake). tools/test-fuzz builds and runs
# them for a bounded time each.
if(TAVREL_FUZZ)
  if(NOT TAVREL_TESTS)
    message(FATAL_ERROR "TAVREL_FUZZ needs TAVREL_TESTS (the fake kernel)")
  endif()
  foreach(name fuzz_command_tail fuzz_parse_number fuzz_argument_text)
    add_executable(${name} tests/fuzz/${name}.cpp)
    target_link_libraries(${name} PRIVATE tavrel_warnings tavrel_sanitizers)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  endforeach()
  target_link_libraries(fuzz_command_tail PRIVATE tavrel_fake tavrel_core)
  target_link_libraries(fuzz_parse_number PRIVATE tavrel_core)
  target_link_libraries(fuzz_argument_text PRIVATE tavrel_host_common)
endif()
