# Toolchain for the genuine 16-bit DOS program: Debian's g++ in -m16 mode
# (32-bit instructions with 16-bit addressing, so a 386 or later), no C
# library, no exceptions, no floating-point unit. Used by the "dos" preset;
# cmake/dos.cmake builds TAVREL.EXE from it.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(TAVREL_DOS ON)

set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER g++)
# Nothing can be linked without the project's own start-up code.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The code model's flags: cmake/dos_flags.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/dos_flags.cmake)
list(JOIN TAVREL_DOS_CXX_FLAGS " " CMAKE_CXX_FLAGS_INIT)
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-m16 -nostdlib -static -no-pie -Wl,--gc-sections -Wl,-m,elf_i386")
# The build type's own flags would override -Os.
set(CMAKE_CXX_FLAGS_RELEASE_INIT "")
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "")
