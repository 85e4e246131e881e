# Fails when the DOS program is larger than MAX_SIZE bytes (cmake -P with
# -DEXE and -DMAX_SIZE): it shares one 64 KiB segment with its data, near
# heap and stack.
file(SIZE ${EXE} size)
if(size GREATER MAX_SIZE)
  message(FATAL_ERROR "TAVREL.EXE is ${size} bytes, more than ${MAX_SIZE}")
endif()
message(STATUS "TAVREL.EXE: ${size} bytes")
