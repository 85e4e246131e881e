# The Linux program is one static, position-independent executable. A run is
# a short-lived process that batch files start thousands of times: loading
# and relocating the shared C library took about a fifth of a plain run. A
# static program needs no dynamic loader and nothing installed, and position
# independence keeps address randomisation. With TAVREL_STATIC off the
# program is linked as a distribution links its programs, with the system's
# shared C and C++ libraries (Debian's package: debian/rules). Sanitizer and
# fuzz builds keep the shared runtime their checks expect.
option(TAVREL_STATIC "Link tavrel as a static executable" ON)
set(TAVREL_STATIC_PROGRAM OFF)
if(NOT TAVREL_SANITIZE AND NOT TAVREL_FUZZ
   AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  if(TAVREL_STATIC)
    target_link_options(tavrel PRIVATE -static-pie)
    set(TAVREL_STATIC_PROGRAM ON)
    # A static position-independent program relocates itself at every
    # start; packed relative relocations (DT_RELR) make that a short walk
    # over a bitmap instead of one record per pointer.
    include(CheckLinkerFlag)
    # With lld, what a run touches is laid out first and together
    # (cmake/startup_order.txt, written by tools/make-startup-order): a run
    # then faults in about a fifth fewer pages, a hundredth of a plain run.
    check_linker_flag(CXX "-fuse-ld=lld;-Wl,--pack-dyn-relocs=relr"
      TAVREL_LINKER_LLD)
    if(NOT TAVREL_LINKER_LLD)
      check_linker_flag(CXX "-Wl,-z,pack-relative-relocs"
        TAVREL_LINKER_PACKS_RELOCATIONS)
    endif()
    if(TAVREL_LINKER_LLD)
      target_link_options(tavrel PRIVATE -fuse-ld=lld
        -Wl,--pack-dyn-relocs=relr
        -Wl,--symbol-ordering-file=${CMAKE_SOURCE_DIR}/cmake/startup_order.txt
        # A name the program no longer has is passed over.
        -Wl,--no-warn-symbol-ordering)
      set_property(TARGET tavrel APPEND PROPERTY LINK_DEPENDS
        ${CMAKE_SOURCE_DIR}/cmake/startup_order.txt)
    elseif(TAVREL_LINKER_PACKS_RELOCATIONS)
      target_link_options(tavrel PRIVATE -Wl,-z,pack-relative-relocs)
    endif()
    # What nothing calls is left out: fewer pages to map, fewer pointers
    # to relocate.
    target_link_options(tavrel PRIVATE -Wl,--gc-sections)
    # The program's own exception entry points, in place of the library's
    # (see the file).
    target_sources(tavrel PRIVATE
      ${CMAKE_SOURCE_DIR}/src/platform/linux/static/throwless_runtime.cpp)
  else()
    target_link_options(tavrel PRIVATE -Wl,--as-needed)
  endif()
endif()
