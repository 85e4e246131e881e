cmake_minimum_required(VERSION 3.25)
# Makes a gzip-compressed tar archive that is the same bytes whenever it is
# made from the same files (cmake -P): the top folder and every file dated
# SOURCE_DATE_EPOCH, owned by root, with fixed permissions, in the order
# given, and no name or time in the gzip header.
#   -DDIR=folder the names are relative to  -DTOP=top folder (within DIR)
#   -DFILES="top/a;top/b"  (in this order)  -DEPOCH=seconds  -DTAR=output
#   [-DEXECUTABLES="top/b"]  (mode 755, else 644; the folder 755)

find_program(TAVREL_TAR_TOOL tar REQUIRED)
find_program(TAVREL_GZIP_TOOL gzip REQUIRED)
set(folder_mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD ${DIR}/${TOP} PERMISSIONS ${folder_mode})
foreach(file IN LISTS FILES)
  if(file IN_LIST EXECUTABLES)
    file(CHMOD ${DIR}/${file} PERMISSIONS ${folder_mode})
  else()
    file(CHMOD ${DIR}/${file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ
      WORLD_READ)
  endif()
endforeach()
file(REMOVE ${TAR})
execute_process(
  COMMAND ${TAVREL_TAR_TOOL} --create --format=gnu --no-recursion
    --owner=0 --group=0 --numeric-owner --mtime=@${EPOCH}
    ${TOP} ${FILES}
  COMMAND ${TAVREL_GZIP_TOOL} -9 -n
  WORKING_DIRECTORY ${DIR} OUTPUT_FILE ${TAR} COMMAND_ERROR_IS_FATAL ANY)
