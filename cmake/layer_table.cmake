# The layer table of CONTRIBUTING.md ("Which folder may include which"),
# read in one place for the two that enforce it: the build, which compiles
# each source with an include root holding only the folders its row allows
# (cmake/include_roots.cmake), and the include check, which judges what a
# compiler cannot see (cmake/check_includes.cmake). Usable in script mode.
#
# A row names a folder under src/ or one file; a file takes the row of its
# own name, else of its folder, and may always include its own folder. Unit
# tests (*_test.cpp) take the row of testing/, and may include testing/.

# Reads the table of `table` into the caller's scope: TAVREL_LAYER_ROWS,
# the rows' keys ("core", "app/main_dos.cpp"), and for each key, by its C
# identifier ID, TAVREL_LAYER_NAMES_<ID> (the folders the row names) and
# TAVREL_LAYER_HEADERS_<ID> ("portable" or "any").
function(tavrel_read_layer_table table)
  set(heading "### Which folder may include which")
  file(READ ${table} text)
  string(FIND "${text}" "${heading}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${table}: no section \"${heading}\"")
  endif()
  string(SUBSTRING "${text}" ${at} -1 text)
  string(REGEX REPLACE "\n## .*" "" text "${text}")
  string(REGEX MATCHALL "\n\\| `src/[^\n]*" lines "${text}")
  list(TRANSFORM lines STRIP)
  set(rows "")
  foreach(line ${lines})
    string(REGEX MATCH "^\\| `src/([^`]+)` \\|([^|]*)\\|([^|]*)\\|" row
      "${line}")
    if(NOT row)
      message(FATAL_ERROR "${table}: a row not of the form "
        "| `src/folder` | `folder` ... | portable or any |:\n${line}")
    endif()
    set(key ${CMAKE_MATCH_1})
    set(names_text "${CMAKE_MATCH_2}")
    string(STRIP "${CMAKE_MATCH_3}" headers)
    if(NOT headers MATCHES "^(portable|any)$")
      message(FATAL_ERROR "${table}: the last column of ${key} is "
        "\"${headers}\", not portable or any")
    endif()
    string(REGEX MATCHALL "`[^`]+`" names "${names_text}")
    list(TRANSFORM names REPLACE "`" "")
    string(MAKE_C_IDENTIFIER "${key}" id)
    set(TAVREL_LAYER_NAMES_${id} ${names} PARENT_SCOPE)
    set(TAVREL_LAYER_HEADERS_${id} ${headers} PARENT_SCOPE)
    list(APPEND rows ${key})
  endforeach()
  if(NOT rows)
    message(FATAL_ERROR "${table}: no layer table (rows that start \"| `src/\")")
  endif()
  set(TAVREL_LAYER_ROWS ${rows} PARENT_SCOPE)
endfunction()

# The key of the row that `source` (a path under src/, "core/output.cpp")
# takes, in `out`; empty when the table has none for it.
function(tavrel_layer_row out source)
  get_filename_component(folder "${source}" DIRECTORY)
  if(source MATCHES "_test\\.cpp$")
    set(key testing)
  elseif(source IN_LIST TAVREL_LAYER_ROWS)
    set(key ${source})
  elseif(folder IN_LIST TAVREL_LAYER_ROWS)
    set(key ${folder})
  else()
    set(key "")
  endif()
  set(${out} "${key}" PARENT_SCOPE)
endfunction()

# The folders that `source` (under src/, with a row) may include from, in
# `out`: those of its row, its own folder, and testing/ for a unit test.
function(tavrel_layer_allowed out source)
  tavrel_layer_row(key "${source}")
  string(MAKE_C_IDENTIFIER "${key}" id)
  get_filename_component(folder "${source}" DIRECTORY)
  set(allowed ${TAVREL_LAYER_NAMES_${id}} ${folder})
  if(key STREQUAL "testing")
    list(APPEND allowed testing)
  endif()
  list(REMOVE_DUPLICATES allowed)
  set(${out} ${allowed} PARENT_SCOPE)
endfunction()

# The include root for `source` (under src/, with a row) below `roots`, in
# `out`, made when missing: a folder holding, for each folder the source may
# include from, a link to src/FOLDER under the same relative name, so that
# "core/output.hpp" is found through it and nothing else is. A folder under
# one already linked is seen through that link. `top` is the checkout's top.
function(tavrel_layer_root out roots top source)
  tavrel_layer_row(key "${source}")
  tavrel_layer_allowed(allowed "${source}")
  # One root per row, named after it; a unit test whose own folder its row
  # does not name has one of its own.
  string(MAKE_C_IDENTIFIER "${key}" id)
  get_filename_component(folder "${source}" DIRECTORY)
  set(name "${key}")
  if(key STREQUAL "testing" AND NOT folder IN_LIST TAVREL_LAYER_NAMES_${id}
      AND NOT folder STREQUAL "testing")
    set(name "${key} in ${folder}")
  endif()
  string(MAKE_C_IDENTIFIER "${name}" name)
  set(root ${roots}/${name})
  if(NOT IS_DIRECTORY ${root})
    file(MAKE_DIRECTORY ${root})
    foreach(include_folder ${allowed})
      set(covered FALSE)
      foreach(other ${allowed})
        string(FIND "${include_folder}/" "${other}/" at)
        if(at EQUAL 0 AND NOT other STREQUAL include_folder)
          set(covered TRUE)
        endif()
      endforeach()
      if(NOT covered)
        get_filename_component(parent ${root}/${include_folder} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${top}/src/${include_folder} ${root}/${include_folder}
          SYMBOLIC)
      endif()
    endforeach()
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()
