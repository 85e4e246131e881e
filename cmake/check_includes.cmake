cmake_minimum_required(VERSION 3.25)
# Fails when a source under src/ includes against the layer table in
# CONTRIBUTING.md: a project header from a folder its row does not name, or,
# in a row marked "portable", any header but the few standard ones that the
# freestanding DOS build has (no OS header, no stdio, iostreams, filesystem,
# threads, locale, chrono or node-based containers).
#
#   cmake -DSOURCE_DIR=top [-DTABLE=file] -P check_includes.cmake
#
# The build's include roots (cmake/include_roots.cmake) already refuse a
# project header from a folder the row does not name in every source the
# build compiles; this check also sees what no compiler refuses: system
# headers in portable rows, the includes of headers (compiled in their
# includers' rows), a folder seen through its parent's link, the sources of
# another host, and files without a row. The rules: cmake/layer_table.cmake.
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "pass -DSOURCE_DIR=the top of the tree")
endif()
if(NOT TABLE)
  set(TABLE ${SOURCE_DIR}/CONTRIBUTING.md)
endif()

set(portable_headers
  algorithm array bit cstddef cstdint cstring functional initializer_list
  limits memory new optional string string_view type_traits utility vector)

include(${CMAKE_CURRENT_LIST_DIR}/layer_table.cmake)
tavrel_read_layer_table(${TABLE})

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src
  ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.hpp ${SOURCE_DIR}/src/*.S)
set(failures "")
foreach(source ${sources})
  tavrel_layer_row(key ${source})
  if(NOT key)
    get_filename_component(folder ${source} DIRECTORY)
    string(APPEND failures "src/${source}: no row for src/${folder}\n")
    continue()
  endif()
  string(MAKE_C_IDENTIFIER "${key}" id)
  tavrel_layer_allowed(allowed ${source})
  file(STRINGS ${SOURCE_DIR}/src/${source} includes
    REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${includes})
    if(line MATCHES "<([^>]+)>")
      if(TAVREL_LAYER_HEADERS_${id} STREQUAL "portable"
          AND NOT CMAKE_MATCH_1 IN_LIST portable_headers)
        string(APPEND failures "src/${source}: <${CMAKE_MATCH_1}>\n")
      endif()
    elseif(line MATCHES "\"([^\"]+)\"")
      set(header ${CMAKE_MATCH_1})
      get_filename_component(header_folder ${header} DIRECTORY)
      if(NOT header_folder IN_LIST allowed)
        string(APPEND failures "src/${source}: \"${header}\"\n")
      endif()
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "Includes against the layer table in ${TABLE}:\n"
    "${failures}")
endif()
list(LENGTH sources count)
message(STATUS "${count} sources include along the layer table")
