# Writes OUT, the linker script lines that place the DOS program's overlay
# (tavrel.ld): its first part just past the image, where the first link
# (ELF) found the image to end, and its top part just below the near block
# at the segment's end, stored in the file right after the first (cmake -P
# with -DELF, -DNM and -DOUT). The file is rewritten only when a place
# moves.
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE symbols
  COMMAND_ERROR_IS_FATAL ANY)
foreach(name load_end overlay_bytes overlay_top_bytes near_block)
  if(NOT symbols MATCHES "([0-9a-fA-F]+) [aAtTbBdDrR] __tavrel_${name}\n")
    message(FATAL_ERROR "no __tavrel_${name} in ${ELF}")
  endif()
  math(EXPR ${name} "0x${CMAKE_MATCH_1}")
endforeach()
math(EXPR lma "${load_end} + ${overlay_bytes}" OUTPUT_FORMAT HEXADECIMAL)
math(EXPR top "(${near_block} - ${overlay_top_bytes}) / 16 * 16"
  OUTPUT_FORMAT HEXADECIMAL)
math(EXPR at "${load_end}" OUTPUT_FORMAT HEXADECIMAL)
set(text "/* Written by the build: where the image ends, and the overlay's top. */
__tavrel_overlay_at = ${at};
__tavrel_overlay_top_at = ${top};
__tavrel_overlay_top_lma = ${lma};
")
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
