cmake_minimum_required(VERSION 3.25)
# Proves that check_includes.cmake fails on includes against the table, and
# on a header of the kernel's roles included where no role of it is used:
# scratch trees under SCRATCH_DIR with the project's own table, one per
# case, each holding the project's kernel headers and a single file.
#
#   cmake -DSOURCE_DIR=top -DSCRATCH_DIR=dir -P check_includes_test.cmake

# Each case: "file|include line and what follows it|expected: pass, or a
# text of the failure".
set(role_unused "included, its role unused")
set(cases
  "support/line_text.cpp|#include \"support/format_number.hpp\"|pass"
  "core/output.cpp|#include \"services/service_layer.hpp\"|pass"
  "support/line_text.cpp|#include \"core/output.hpp\"|\"core/output.hpp\""
  "services/free_space.cpp|#include \"actions/exit_level.hpp\"|\"actions/exit_level.hpp\""
  "core/output.cpp|#include \"app/program_run.hpp\"|\"app/program_run.hpp\""
  "kernel/dos_types.hpp|#include \"support/line_text.hpp\"|\"support/line_text.hpp\""
  "core/output.cpp|#include <unistd.h>|<unistd.h>"
  "actions/exit_level.cpp|#include <cstdio>|<cstdio>"
  "platform/linux/linux_kernel.cpp|#include <unistd.h>|pass"
  "platform/linux/linux_kernel.cpp|#include \"platform/win32/win32_kernel.hpp\"|\"platform/win32/win32_kernel.hpp\""
  "platform/host/host_kernel.cpp|#include \"platform/linux/linux_path.hpp\"|\"platform/linux/linux_path.hpp\""
  "platform/dos/runtime/crt0.cpp|#include \"platform/dos/int21_kernel.hpp\"|\"platform/dos/int21_kernel.hpp\""
  "app/main_dos.cpp|#include \"platform/linux/linux_kernel.hpp\"|\"platform/linux/linux_kernel.hpp\""
  "app/main_linux.cpp|#include \"platform/linux/linux_kernel.hpp\"|pass"
  "core/output_test.cpp|#include \"app/program_run.hpp\"|pass"
  "core/output.cpp|#include \"testing/fake_kernel.hpp\"|\"testing/fake_kernel.hpp\""
  "nowhere/x.cpp|#include <string>|no row for src/nowhere"
  "core/log_header.cpp|#include \"kernel/clock.hpp\"|\"kernel/clock.hpp\" ${role_unused}"
  "core/log_header.cpp|#include \"kernel/clock.hpp\"\nDateTime Now(Clock& clock)|pass"
  "core/log_header.cpp|#include \"kernel/clock.hpp\"\nauto now = run.kernel.clock.ReadClock()|pass"
  "core/output.cpp|#include \"kernel/clock.hpp\"\n// the Clock, named in a comment alone|\"kernel/clock.hpp\" ${role_unused}"
  "core/output.cpp|#include \"kernel/files.hpp\"\nvoid Show(Process& process)|\"kernel/files.hpp\" ${role_unused}"
  "services/free_space.cpp|#include \"kernel/kernel_roles.hpp\"|\"kernel/kernel_roles.hpp\" ${role_unused}"
  "services/free_space.cpp|#include \"kernel/kernel_roles.hpp\"\nvoid F(const KernelRoles& kernel)|pass")

set(index 0)
foreach(case ${cases})
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 file)
  list(GET fields 1 include)
  list(GET fields 2 expected)
  set(tree ${SCRATCH_DIR}/case${index})
  file(REMOVE_RECURSE ${tree})
  file(COPY ${SOURCE_DIR}/src/kernel DESTINATION ${tree}/src)
  file(WRITE ${tree}/src/${file} "${include}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree}
      -DTABLE=${SOURCE_DIR}/CONTRIBUTING.md
      -P ${SOURCE_DIR}/cmake/check_includes.cmake
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expected STREQUAL "pass")
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "src/${file} with ${include} should pass:\n${output}")
    endif()
  else()
    # The message wraps long lines.
    string(REGEX REPLACE "[ \n]+" " " output "${output}")
    string(FIND "${output}" "${expected}" at)
    if(status EQUAL 0 OR at EQUAL -1)
      message(FATAL_ERROR "src/${file} with ${include} should fail naming "
        "${expected}:\n${output}")
    endif()
  endif()
  math(EXPR index "${index} + 1")
endforeach()
file(REMOVE_RECURSE ${SCRATCH_DIR})
message(STATUS "${index} cases of includes judged as the table says")
