cmake_minimum_required(VERSION 3.25)
# Fails when object files, archives or a linked image (with its symbol table)
# use a floating-point routine: one of the compiler's soft-float helpers
# (__adddf3, __muldf3, __divdf3, __floatsidf, __fixdfsi, __ltdf2,
# __truncdfsf2 ...) or a floating-point function of the C library, defined or
# undefined. The DOS program assumes no math coprocessor and has no library
# of such routines; it is compiled with -msoft-float, so that every
# floating-point operation becomes a call to one of these helpers, which this
# check sees.
#
# On the DOS link (after the link, on the ELF image before it becomes an MZ
# program, or on the object files), and on the hosts on the objects of the
# code above the kernel built in the DOS code model (cmake/dos_model.cmake):
#   cmake -DFILES="a.o;b.o" [-DCONTROL=c.o] [-DNM=nm] -P check_no_float.cmake
# CONTROL names an object that multiplies two doubles: unless the check
# sees __muldf3 there, it cannot be trusted and fails.

if(NOT NM)
  find_program(NM nm)
  if(NOT NM)
    message(FATAL_ERROR "no nm found: pass -DNM=...")
  endif()
endif()

# The floating-point routines among the symbols of `files`, one
# "file: name" line each, in `out`.
function(find_float_routines out)
  set(mode "(sf|df|tf|xf|hf|bf)")
  set(patterns
    "^__(add|sub|mul|div|neg)${mode}[23]$"
    "^__(eq|ne|lt|le|gt|ge|unord|cmp)${mode}2$"
    "^__float(un)?(si|di|ti)${mode}$"
    "^__fix(uns)?${mode}(si|di|ti)$"
    "^__(extend|trunc)${mode}${mode}2$"
    "^__powi?${mode}2$"
    "^__(mul|div)(sc|dc|tc|xc)3$"
    "^(sqrt|floor|ceil|fabs|fmod|pow|exp|log|log10|sin|cos|tan|atan|atan2|ldexp|frexp|modf|round|trunc|lround|strtod|atof)[fl]?$")
  set(found "")
  foreach(file ${ARGN})
    # -P: "file: name type [value size]" per symbol; -A names the file (and
    # the archive member) on every line.
    execute_process(COMMAND ${NM} -A -P ${file}
      OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR errors MATCHES "no symbols")
      message(FATAL_ERROR "cannot read the symbols of ${file}: ${errors}")
    endif()
    string(REPLACE "\n" ";" lines "${symbols}")
    foreach(line ${lines})
      if(NOT line MATCHES "^(.*): ([^ ]+) [A-Za-z]")
        continue()
      endif()
      set(where "${CMAKE_MATCH_1}")
      set(name "${CMAKE_MATCH_2}")
      foreach(pattern ${patterns})
        if(name MATCHES "${pattern}")
          string(APPEND found "  ${where}: ${name}\n")
          break()
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

if(CONTROL)
  find_float_routines(control ${CONTROL})
  if(NOT control MATCHES "__muldf3")
    message(FATAL_ERROR "the check does not see __muldf3 in ${CONTROL}; "
      "its symbols cannot be read as expected")
  endif()
endif()

if(NOT FILES)
  message(FATAL_ERROR "nothing to check: pass -DFILES=...")
endif()
find_float_routines(found ${FILES})
if(found)
  message(FATAL_ERROR "Floating-point routines used:\n${found}")
endif()
list(LENGTH FILES count)
message(STATUS "No floating-point routine in ${count} file(s)")
