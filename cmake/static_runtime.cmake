# The C++ runtime is linked into the program itself. A run is a short-lived
# process, and loading and relocating the shared libstdc++ (with libm and
# libgcc_s) took about as long as the rest of a plain run; linked in, only
# the parts the program uses are there and the binary needs nothing but the
# C library. Sanitizer builds keep the shared runtime their checks expect.
option(TAVREL_STATIC_RUNTIME "Link the C++ runtime into tavrel" ON)
if(TAVREL_STATIC_RUNTIME AND NOT TAVREL_SANITIZE AND NOT TAVREL_FUZZ
   AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_link_options(tavrel PRIVATE -static-libstdc++ -static-libgcc
    -Wl,--as-needed)
endif()
