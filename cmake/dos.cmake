# The genuine DOS program: build/dos/TAVREL.EXE, an MZ program for a 386
# and DOS 3.3 or later, from the same core as the hosts (the "dos" preset,
# cmake/dos-i386.cmake). Included from CMakeLists.txt in place of the host
# targets.
enable_language(ASM)

set(TAVREL_DOS_RUNTIME_DIR ${CMAKE_SOURCE_DIR}/src/platform/dos/runtime)
set(TAVREL_DOS_LINKER_SCRIPT ${TAVREL_DOS_RUNTIME_DIR}/tavrel.ld)
# What DOS loads for every run may not grow past TAVREL_DOS_MAX_LOAD, nor
# the whole file, the overlay included, past TAVREL_DOS_MAX_SIZE
# (cmake/check_dos_size.cmake).
set(TAVREL_DOS_MAX_LOAD 32768)
set(TAVREL_DOS_MAX_SIZE 45000)

set(TAVREL_DOS_RUNTIME_SOURCES
  ${TAVREL_DOS_RUNTIME_DIR}/start.S
  ${TAVREL_DOS_RUNTIME_DIR}/swap.S
  ${TAVREL_DOS_RUNTIME_DIR}/crt0.cpp
  ${TAVREL_DOS_RUNTIME_DIR}/libc.cpp
  ${TAVREL_DOS_RUNTIME_DIR}/command_tail.cpp
  ${TAVREL_DOS_RUNTIME_DIR}/critical_error_answer.cpp
  ${TAVREL_DOS_RUNTIME_DIR}/divide64.cpp
  ${TAVREL_DOS_RUNTIME_DIR}/near_heap.cpp
  ${TAVREL_DOS_RUNTIME_DIR}/tick_clock.cpp
  ${TAVREL_DOS_RUNTIME_DIR}/runtime.cpp)
add_library(tavrel_dos_runtime STATIC ${TAVREL_DOS_RUNTIME_SOURCES})
target_link_libraries(tavrel_dos_runtime PRIVATE tavrel_warnings)
# The C functions must not be turned back into calls of themselves.
set_source_files_properties(${TAVREL_DOS_RUNTIME_DIR}/libc.cpp PROPERTIES
  COMPILE_OPTIONS "-fno-builtin;-fno-tree-loop-distribute-patterns")

# The library's __throw_* hooks, apart from the runtime so that link-time
# optimisation sees them (below).
add_library(tavrel_dos_library_errors STATIC
  ${TAVREL_DOS_RUNTIME_DIR}/library_errors.cpp)
target_link_libraries(tavrel_dos_library_errors PRIVATE tavrel_warnings)

tavrel_folder_sources(TAVREL_INT21_SOURCES platform/dos)
add_library(tavrel_int21 STATIC ${TAVREL_INT21_SOURCES})
target_link_libraries(tavrel_int21 PRIVATE tavrel_warnings)

# The program is linked twice (tavrel.ld): first with the overlay laid
# over the image (the sections overlap, which that link allows), to learn
# where the image ends and how large the overlay's parts are; then with
# them in their places.
# tavrel_dos_program(TARGET OUTPUT_NAME RUNTIME OVERLAY_AT_DIR) links one.
function(tavrel_dos_program target name runtime overlay_at_dir)
  add_executable(${target} src/app/main_dos.cpp)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} SUFFIX .elf
    LINK_DEPENDS "${TAVREL_DOS_LINKER_SCRIPT};${overlay_at_dir}/tavrel_overlay_at.ld")
  # The runtime goes last and whole, so that what the core and the library
  # headers call (memcpy, operator new, the division helpers) is found.
  target_link_libraries(${target} PRIVATE tavrel_warnings tavrel_core
    tavrel_int21 tavrel_dos_library_errors
    -Wl,--whole-archive ${runtime} -Wl,--no-whole-archive)
  target_link_options(${target} PRIVATE
    -T ${TAVREL_DOS_LINKER_SCRIPT} -L ${overlay_at_dir}
    -Wl,--no-warn-rwx-segments -Wl,--build-id=none)
endfunction()

set(TAVREL_DOS_LAYOUT_DIR ${CMAKE_BINARY_DIR}/layout)
set(TAVREL_DOS_OVERLAY_AT_DIR ${CMAKE_BINARY_DIR}/overlay_at)
file(WRITE ${TAVREL_DOS_LAYOUT_DIR}/tavrel_overlay_at.ld
  "/* The first link's: over the image. */\n__tavrel_overlay_at = 0x100;\n__tavrel_overlay_top_at = 0x100;\n__tavrel_overlay_top_lma = 0x100;\n__tavrel_first_link = 1;\n")
tavrel_dos_program(tavrel_dos_layout layout tavrel_dos_runtime
  ${TAVREL_DOS_LAYOUT_DIR})
target_link_options(tavrel_dos_layout PRIVATE -Wl,--no-check-sections)
add_custom_command(
  OUTPUT ${TAVREL_DOS_OVERLAY_AT_DIR}/tavrel_overlay_at.ld
  COMMAND ${CMAKE_COMMAND} -DELF=$<TARGET_FILE:tavrel_dos_layout>
    -DNM=${CMAKE_NM} -DOUT=${TAVREL_DOS_OVERLAY_AT_DIR}/tavrel_overlay_at.ld
    -P ${CMAKE_SOURCE_DIR}/cmake/dos_overlay_at.cmake
  DEPENDS tavrel_dos_layout ${CMAKE_SOURCE_DIR}/cmake/dos_overlay_at.cmake
  VERBATIM)
add_custom_target(tavrel_dos_overlay_at
  DEPENDS ${TAVREL_DOS_OVERLAY_AT_DIR}/tavrel_overlay_at.ld)
tavrel_dos_program(tavrel_dos tavrel tavrel_dos_runtime
  ${TAVREL_DOS_OVERLAY_AT_DIR})
add_dependencies(tavrel_dos tavrel_dos_overlay_at)
target_link_options(tavrel_dos PRIVATE -Wl,-Map=${CMAKE_BINARY_DIR}/tavrel.map)

# Link-time optimisation of everything but the runtime: whole-program
# inlining and dead-code removal across the layers. The runtime stays out,
# since what g++ itself calls there (memcpy, the division helpers) is
# referenced only after LTO has run and would otherwise be dropped. The
# library's __throw_* hooks take part: their message goes unused, so the
# library's error texts are dropped with it.
set_target_properties(tavrel_support tavrel_core tavrel_int21
  tavrel_dos_library_errors tavrel_dos tavrel_dos_layout
  PROPERTIES INTERPROCEDURAL_OPTIMIZATION ON)

# TAVREL.EXE is the linked image as it lies in memory, after its MZ header;
# the build fails when it is too large or holds a floating-point routine.
add_custom_command(TARGET tavrel_dos POST_BUILD
  COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:tavrel_dos>
    ${CMAKE_BINARY_DIR}/TAVREL.EXE
  COMMAND ${CMAKE_COMMAND} -DFILES=$<TARGET_FILE:tavrel_dos> -DNM=${CMAKE_NM}
    -P ${CMAKE_SOURCE_DIR}/cmake/check_no_float.cmake
  COMMAND ${CMAKE_COMMAND} -DEXE=${CMAKE_BINARY_DIR}/TAVREL.EXE
    -DELF=$<TARGET_FILE:tavrel_dos> -DNM=${CMAKE_NM}
    -DMAX_LOAD=${TAVREL_DOS_MAX_LOAD} -DMAX_SIZE=${TAVREL_DOS_MAX_SIZE}
    -P ${CMAKE_SOURCE_DIR}/cmake/check_dos_size.cmake
  BYPRODUCTS ${CMAKE_BINARY_DIR}/TAVREL.EXE
  VERBATIM)

# A test build, build/dos/OLDCPU.EXE, whose start-up takes the way of a
# processor older than the 386 on any processor: the emulators the tests
# run on have none.
if(TAVREL_TESTS)
  add_library(tavrel_dos_runtime_old_cpu STATIC ${TAVREL_DOS_RUNTIME_SOURCES})
  target_link_libraries(tavrel_dos_runtime_old_cpu PRIVATE tavrel_warnings)
  target_compile_definitions(tavrel_dos_runtime_old_cpu PRIVATE
    TAVREL_FORCE_OLD_CPU)
  # Linked as the first link is: only the image (-R .overlay) goes in the
  # file, as the old processor's way never reaches the overlay.
  tavrel_dos_program(tavrel_dos_old_cpu oldcpu tavrel_dos_runtime_old_cpu
    ${TAVREL_DOS_LAYOUT_DIR})
  target_link_options(tavrel_dos_old_cpu PRIVATE -Wl,--no-check-sections)
  add_custom_command(TARGET tavrel_dos_old_cpu POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary -R .overlay -R .overlay_top
      $<TARGET_FILE:tavrel_dos_old_cpu> ${CMAKE_BINARY_DIR}/OLDCPU.EXE
    BYPRODUCTS ${CMAKE_BINARY_DIR}/OLDCPU.EXE
    VERBATIM)
endif()

# The FreeDOS-style package: build/dos/TAVREL.ZIP.
set(TAVREL_DOS_ZIP ${CMAKE_BINARY_DIR}/TAVREL.ZIP)
set(TAVREL_DOS_README ${CMAKE_SOURCE_DIR}/packaging/dos/README.TXT)
set(TAVREL_DOS_PACKAGE_COMMAND ${CMAKE_COMMAND}
  -DEXE=${CMAKE_BINARY_DIR}/TAVREL.EXE
  -DREADME=${TAVREL_DOS_README} -DLICENSE=${CMAKE_SOURCE_DIR}/LICENSE
  -DVERSION=${PROJECT_VERSION} -DDATE=${TAVREL_RELEASE_DATE}
  -DBUG_ADDRESS=${TAVREL_BUG_ADDRESS}
  -DEPOCH=${TAVREL_SOURCE_DATE_EPOCH} -DSOURCE_DIR=${CMAKE_SOURCE_DIR})
add_custom_command(OUTPUT ${TAVREL_DOS_ZIP}
  COMMAND ${TAVREL_DOS_PACKAGE_COMMAND}
    -DSTAGE=${CMAKE_BINARY_DIR}/package -DZIP=${TAVREL_DOS_ZIP}
    -P ${CMAKE_SOURCE_DIR}/cmake/dos_package.cmake
  DEPENDS tavrel_dos ${TAVREL_DOS_README} ${CMAKE_SOURCE_DIR}/LICENSE
    ${CMAKE_SOURCE_DIR}/cmake/dos_package.cmake
    ${CMAKE_SOURCE_DIR}/cmake/reproducible_zip.cmake
  COMMENT "Packing TAVREL.ZIP")
add_custom_target(tavrel_dos_package ALL DEPENDS ${TAVREL_DOS_ZIP})

if(TAVREL_TESTS)
  enable_testing()
  add_test(NAME dos_package
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/dos_package/check.sh ${TAVREL_DOS_ZIP}
      ${CMAKE_BINARY_DIR}/TAVREL.EXE ${PROJECT_VERSION} ${TAVREL_RELEASE_DATE})
  # Made again in another folder, under another umask, it is the same bytes.
  set(again ${CMAKE_BINARY_DIR}/package-again)
  add_test(NAME dos_package_is_reproducible
    COMMAND bash -c "umask 077 && \"$@\" && cmp \"${TAVREL_DOS_ZIP}\" \"${again}/TAVREL.ZIP\"" --
      ${TAVREL_DOS_PACKAGE_COMMAND} -DSTAGE=${again}/stage
      -DZIP=${again}/TAVREL.ZIP -P ${CMAKE_SOURCE_DIR}/cmake/dos_package.cmake)
  # The DOSBox and FreeDOS tests of the program.
  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/dos/CMakeLists.txt)
    add_subdirectory(tests/dos)
  endif()
endif()
