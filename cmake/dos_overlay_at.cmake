# Writes OUT, the linker script line that places the DOS program's overlay
# just past its image, where the first link (ELF) found the image to end
# (cmake -P with -DELF, -DNM and -DOUT). The file is rewritten only when the
# place moves.
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE symbols
  COMMAND_ERROR_IS_FATAL ANY)
if(NOT symbols MATCHES "([0-9a-fA-F]+) [aA] __tavrel_load_end")
  message(FATAL_ERROR "no __tavrel_load_end in ${ELF}")
endif()
set(text "/* Written by the build: where the image ends. */\n__tavrel_overlay_at = 0x${CMAKE_MATCH_1};\n")
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
