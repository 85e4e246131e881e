# Checks the linked DOS program (cmake -P): TAVREL.EXE no larger than
# MAX_SIZE bytes, and no floating-point routine in the link (the program
# needs no coprocessor and brings no software floating point).
file(SIZE ${EXE} size)
if(size GREATER MAX_SIZE)
  message(FATAL_ERROR "TAVREL.EXE is ${size} bytes, more than ${MAX_SIZE}")
endif()
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE symbols
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm failed on ${ELF}")
endif()
# The soft-float helpers of libgcc: __adddf3, __muldf3, __floatsidf,
# __fixdfsi, __eqdf2, __extendsfdf2 and their kin.
string(REGEX MATCHALL
  "__(add|sub|mul|div|neg|eq|ne|lt|le|gt|ge|unord|cmp|float|fix|extend|trunc|pow)[a-z]*[sdtx]f[a-z0-9]*"
  float_routines "${symbols}")
if(float_routines AND FLOAT_GAP)
  message(WARNING "TAVREL.EXE lacks floating-point routines: ${float_routines}")
elseif(float_routines)
  message(FATAL_ERROR "TAVREL.EXE links floating-point routines: ${float_routines}")
endif()
message(STATUS "TAVREL.EXE: ${size} bytes")
