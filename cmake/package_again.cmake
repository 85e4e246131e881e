# CPack's post-build step for the Windows zip and the Linux tarball: makes
# each package again, reproducibly (cmake/reproducible_zip.cmake,
# cmake/reproducible_tar.cmake), from the files CPack staged, copied into
# the package's top folder. CPACK_TAVREL_FILES names those files,
# CPACK_TAVREL_EXECUTABLES those of them that are programs, and
# CPACK_TAVREL_COMPONENT the component whose folder holds them where the
# package is made by components.
set(top ${CPACK_PACKAGE_FILE_NAME})
set(from ${CPACK_TEMPORARY_DIRECTORY})
if(CPACK_TAVREL_COMPONENT)
  string(APPEND from /${CPACK_TAVREL_COMPONENT})
endif()
set(stage ${CPACK_TOPLEVEL_DIRECTORY}/again)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage}/${top})
foreach(file IN LISTS CPACK_TAVREL_FILES)
  file(COPY_FILE ${from}/${file} ${stage}/${top}/${file})
endforeach()
list(TRANSFORM CPACK_TAVREL_FILES PREPEND ${top}/ OUTPUT_VARIABLE files)
list(TRANSFORM CPACK_TAVREL_EXECUTABLES PREPEND ${top}/
  OUTPUT_VARIABLE executables)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.zip$")
    set(maker reproducible_zip)
    set(output -DZIP=${package})
  else()
    set(maker reproducible_tar)
    set(output -DTAR=${package} -DTOP=${top})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND}
      -DDIR=${stage} "-DFILES=${files}" "-DEXECUTABLES=${executables}"
      -DEPOCH=${CPACK_TAVREL_EPOCH} ${output}
      -P ${CPACK_TAVREL_SOURCE_DIR}/cmake/${maker}.cmake
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
