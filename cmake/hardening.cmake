# The hardening flags of a Debian build for the program and the libraries it
# is made of: buffer-overflow checks in the C library's string and memory
# functions (they need optimisation, so not in Debug builds), stack
# protection, and relocations resolved at start and then made read-only.
# Sanitizer builds do their own checking and are left as they are.
if(NOT TAVREL_SANITIZE AND NOT TAVREL_FUZZ
   AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  foreach(target tavrel tavrel_core tavrel_linux tavrel_host_common)
    target_compile_options(${target} PRIVATE -fstack-protector-strong
      $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
  endforeach()
  target_link_options(tavrel PRIVATE -Wl,-z,relro -Wl,-z,now)
endif()
