# Include roots by layer: every source under src/ that the build compiles
# finds the project's headers only through the root of its row in
# CONTRIBUTING.md's layer table (cmake/layer_table.cmake), a folder in the
# build tree with links to the folders that row allows. An upward include,
# support/ including "core/output.hpp", then fails to compile; the sources
# keep their includes as "core/...", "kernel/...". No library exports an
# include path: a file's root depends on its row alone, so a library of
# several folders (tavrel_core) holds each file to its own row. Tests under
# tests/ take the row of testing/, which sees every folder.
#
# Included once from CMakeLists.txt; the roots are given at the end of the
# top directory, after every target (also those of cmake/windows.cmake and
# cmake/dos.cmake) has its sources.
include(${CMAKE_SOURCE_DIR}/cmake/layer_table.cmake)
set(TAVREL_LAYER_TABLE ${CMAKE_SOURCE_DIR}/CONTRIBUTING.md)
tavrel_read_layer_table(${TAVREL_LAYER_TABLE})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${TAVREL_LAYER_TABLE})
# Made afresh at every configure, so that a changed table leaves no link.
set(TAVREL_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include_roots)
file(REMOVE_RECURSE ${TAVREL_INCLUDE_ROOTS})

# Gives each C++ and assembly source of the top directory's targets the
# include root of its row; a source under src/ with no row stops the
# configure.
function(tavrel_give_include_roots)
  get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR}
    PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    foreach(source ${sources})
      if(NOT source MATCHES "\\.(cpp|S)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_SOURCE_DIR}
        NORMALIZE OUTPUT_VARIABLE path)
      cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${CMAKE_SOURCE_DIR}
        OUTPUT_VARIABLE relative)
      if(relative MATCHES "^src/(.*)")
        set(layer_source ${CMAKE_MATCH_1})
      elseif(relative MATCHES "^tests/")
        # As if it were a source of testing/.
        cmake_path(GET path FILENAME name)
        set(layer_source testing/${name})
      else()
        continue()
      endif()
      tavrel_layer_row(key ${layer_source})
      if(NOT key)
        message(FATAL_ERROR "${relative} (${target}) has no row in the "
          "layer table of ${TAVREL_LAYER_TABLE}")
      endif()
      tavrel_layer_root(root ${TAVREL_INCLUDE_ROOTS} ${CMAKE_SOURCE_DIR}
        ${layer_source})
      set_source_files_properties(${path} PROPERTIES
        INCLUDE_DIRECTORIES ${root})
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER CALL tavrel_give_include_roots)
