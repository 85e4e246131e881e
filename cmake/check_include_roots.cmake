cmake_minimum_required(VERSION 3.25)
# Proves that the build's include roots (cmake/include_roots.cmake) refuse
# an include against the layer table: each case compiles a one-line file
# with the very command that the build compiles a source of some row with
# (from the build's compile_commands.json), and expects it to fail for
# want of the header, or, for an include the row allows, to compile.
#
#   cmake -DSOURCE_DIR=top -DCOMPILE_COMMANDS=file -DSCRATCH_DIR=dir
#     -P check_include_roots.cmake

# Each case: "source whose command is used|header included|compiles or fails".
set(cases
  "support/line_text.cpp|core/output.hpp|fails"
  "support/line_text.cpp|kernel/dos_types.hpp|compiles"
  "services/free_space.cpp|actions/exit_level.hpp|fails"
  "core/output.cpp|app/program_run.hpp|fails"
  "core/output.cpp|services/service_layer.hpp|compiles"
  "app/program_run.cpp|platform/linux/linux_kernel.hpp|fails"
  "app/main_linux.cpp|platform/linux/linux_kernel.hpp|compiles"
  "platform/host/host_kernel.cpp|platform/linux/linux_path.hpp|fails"
  "platform/linux/linux_kernel.cpp|testing/fake_kernel.hpp|fails"
  "core/log_header_test.cpp|app/program_run.hpp|compiles")

# The command and folder of each source the cases name, its first entry
# (a source may be built by more than one target).
file(READ ${COMPILE_COMMANDS} json)
string(JSON count LENGTH "${json}")
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON file GET "${json}" ${index} file)
  string(MAKE_C_IDENTIFIER "${file}" id)
  if(NOT DEFINED command_${id})
    string(JSON command_${id} GET "${json}" ${index} command)
    string(JSON directory_${id} GET "${json}" ${index} directory)
  endif()
endforeach()

file(REMOVE_RECURSE ${SCRATCH_DIR})
file(MAKE_DIRECTORY ${SCRATCH_DIR})
set(index 0)
foreach(case ${cases})
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 source)
  list(GET fields 1 header)
  list(GET fields 2 expected)
  set(path ${SOURCE_DIR}/src/${source})
  string(MAKE_C_IDENTIFIER "${path}" id)
  if(NOT DEFINED command_${id})
    message(FATAL_ERROR "${COMPILE_COMMANDS} has no command for ${path}")
  endif()
  set(probe ${SCRATCH_DIR}/case${index}.cpp)
  file(WRITE ${probe} "#include \"${header}\"\n")
  # The same command on the probe: its source and its object replaced.
  set(command "${command_${id}}")
  string(REPLACE " -c ${path}" " -c ${probe}" command "${command}")
  string(REGEX REPLACE " -o [^ ]+ " " -o ${probe}.o " command "${command}")
  if(NOT command MATCHES " -c ${probe}")
    message(FATAL_ERROR "cannot make a command for ${probe} from:\n"
      "${command_${id}}")
  endif()
  execute_process(COMMAND sh -c "${command}"
    WORKING_DIRECTORY ${directory_${id}}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expected STREQUAL "compiles")
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "\"${header}\" should compile in src/${source}'s "
        "row:\n${output}")
    endif()
  else()
    string(FIND "${output}" "${header}" named)
    if(status EQUAL 0 OR named EQUAL -1
        OR NOT output MATCHES "No such file|file not found")
      message(FATAL_ERROR "\"${header}\" should not be found from "
        "src/${source}'s row:\n${output}")
    endif()
  endif()
  math(EXPR index "${index} + 1")
endforeach()
file(REMOVE_RECURSE ${SCRATCH_DIR})
message(STATUS "${index} includes compiled or refused as the layer table says")
