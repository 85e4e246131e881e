# Prints the DOS program's size by its parts and fails when a part is over
# its budget (cmake -P with -DEXE, -DELF, -DNM, -DMAX_LOAD and -DMAX_SIZE).
# What DOS loads for every run (the image after the MZ header) must stay
# within MAX_LOAD: a period machine pays for each byte of it on every run.
# The overlay parts follow it in the file and are read only by a run whose
# tail holds a "/"; the whole file must stay within MAX_SIZE. That the
# image, the overlay, the data, the heap and the stack fit the one 64 KiB
# segment is the linker script's own check.
file(SIZE ${EXE} size)
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE symbols
  COMMAND_ERROR_IS_FATAL ANY)
foreach(name file_end overlay_bytes overlay_top_bytes)
  if(NOT symbols MATCHES "([0-9a-fA-F]+) [aA] __tavrel_${name}\n")
    message(FATAL_ERROR "no __tavrel_${name} in ${ELF}")
  endif()
  math(EXPR ${name} "0x${CMAKE_MATCH_1}")
endforeach()
# The image starts past the PSP, at offset 100h of the segment.
math(EXPR loaded "${file_end} - 0x100")
message(STATUS "TAVREL.EXE: ${size} bytes; DOS loads ${loaded} "
  "(at most ${MAX_LOAD}); the overlay ${overlay_bytes} + ${overlay_top_bytes}, "
  "read when the tail holds a /")
if(loaded GREATER MAX_LOAD)
  message(FATAL_ERROR
    "TAVREL.EXE: DOS loads ${loaded} bytes, more than ${MAX_LOAD}")
endif()
if(size GREATER MAX_SIZE)
  message(FATAL_ERROR "TAVREL.EXE is ${size} bytes, more than ${MAX_SIZE}")
endif()
