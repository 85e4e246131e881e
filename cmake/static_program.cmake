# The POSIX program is one static, position-independent executable. A run is
# a short-lived process: loading and relocating shared libraries (the C
# library, and before it libstdc++, libm and libgcc_s) took about as long as
# the rest of a plain run, and a static program starts with its first
# instruction, needs nothing installed and keeps address randomisation.
# Sanitizer and fuzz builds keep the shared runtime their checks expect.
option(TAVREL_STATIC "Link tavrel as a static executable" ON)
if(TAVREL_STATIC AND NOT TAVREL_SANITIZE AND NOT TAVREL_FUZZ
   AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_link_options(tavrel PRIVATE -static-pie)
endif()
