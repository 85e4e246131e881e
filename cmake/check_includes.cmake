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
#
# It also fails when a file includes a header of the kernel's roles that it
# does not use: a header of src/kernel/ that declares a role (a class of pure
# virtual calls), or one that gathers roles (it includes such a header), is
# included only by a file that names one of the types it declares or calls
# one of its calls (".Call(" or "->Call("), comments aside.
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
# The headers of roles, each with a pattern of what using it names: the
# types it declares at namespace level, and the calls of its roles.
set(identifier "[A-Za-z0-9_]")
file(GLOB kernel_headers RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/kernel/*.hpp)
set(role_headers "")
foreach(header ${kernel_headers})
  file(READ ${SOURCE_DIR}/src/${header} text)
  if(text MATCHES "\\)( const)? = 0;")
    list(APPEND role_headers ${header})
  endif()
endforeach()
set(used_headers "")
foreach(header ${kernel_headers})
  file(READ ${SOURCE_DIR}/src/${header} text)
  set(gathers OFF)
  foreach(role ${role_headers})
    string(FIND "${text}" "#include \"${role}\"" at)
    if(NOT at EQUAL -1)
      set(gathers ON)
    endif()
  endforeach()
  if(NOT header IN_LIST role_headers AND NOT gathers)
    continue()
  endif()
  string(REGEX MATCHALL "\n(class|struct) ${identifier}+" types "\n${text}")
  list(TRANSFORM types REPLACE "^\n(class|struct) " "")
  set(calls "")
  if(header IN_LIST role_headers)
    string(REGEX MATCHALL "virtual[^;(]*[^A-Za-z0-9_;(]${identifier}+\\("
      calls "${text}")
    list(TRANSFORM calls REPLACE "^.*[^A-Za-z0-9_;(](${identifier}+)\\($"
      "\\1")
  endif()
  string(JOIN "|" types_pattern ${types})
  set(pattern "(^|[^A-Za-z0-9_])(${types_pattern})([^A-Za-z0-9_]|$)")
  if(calls)
    string(JOIN "|" calls_pattern ${calls})
    string(APPEND pattern "|[.>](${calls_pattern})\\(")
  endif()
  string(MAKE_C_IDENTIFIER "${header}" id)
  set(uses_${id} "${pattern}")
  list(APPEND used_headers ${header})
endforeach()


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
      elseif(header IN_LIST used_headers AND NOT source STREQUAL header)
        file(READ ${SOURCE_DIR}/src/${source} code)
        string(REGEX REPLACE "//[^\n]*" "" code "${code}")
        string(REGEX REPLACE "#[ \t]*include[^\n]*" "" code "${code}")
        string(MAKE_C_IDENTIFIER "${header}" header_id)
        if(NOT code MATCHES "${uses_${header_id}}")
          string(APPEND failures
            "src/${source}: \"${header}\" included, its role unused\n")
        endif()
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
