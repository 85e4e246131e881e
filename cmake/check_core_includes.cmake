cmake_minimum_required(VERSION 3.25)
# Fails when code above the kernel includes anything but the project's own
# headers and the few standard headers it may use (no OS header, no stdio,
# iostreams, filesystem, threads, locale, chrono or node-based containers).
set(allowed
  algorithm array cstddef cstdint cstring functional initializer_list limits
  memory new optional string string_view type_traits utility vector bit)
file(GLOB_RECURSE sources
  ${SOURCE_DIR}/src/core/*.?pp
  ${SOURCE_DIR}/src/actions/*.?pp
  ${SOURCE_DIR}/src/dos/*.?pp)
set(failures "")
foreach(source ${sources})
  if(source MATCHES "_test\\.cpp$")
    continue()
  endif()
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${includes})
    if(line MATCHES "<([^>]+)>")
      if(NOT CMAKE_MATCH_1 IN_LIST allowed)
        string(APPEND failures "${source}: <${CMAKE_MATCH_1}>\n")
      endif()
    elseif(line MATCHES "\"(platform/[^\"]+)\"")
      if(NOT CMAKE_MATCH_1 STREQUAL "platform/dos_kernel.hpp")
        string(APPEND failures "${source}: \"${CMAKE_MATCH_1}\"\n")
      endif()
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "Headers not allowed above the kernel:\n${failures}")
endif()
