cmake_minimum_required(VERSION 3.25)
# Makes the FreeDOS-style package of the DOS program (cmake -P):
#   APPINFO/TAVREL.LSM     the package's description, as FreeDOS's package
#                          tools read it
#   BIN/TAVREL.EXE         the program
#   DOC/TAVREL/README.TXT  for DOS users: installing, switches, exit codes
#   DOC/TAVREL/LICENSE.TXT the licence
# The texts are DOS text (CR LF). Inputs: EXE, README (with @VERSION@,
# @DATE@ and @BUG_ADDRESS@ for the release), LICENSE, VERSION, DATE
# (YYYY-MM-DD), BUG_ADDRESS and EPOCH (the release's, from the changelog),
# SOURCE_DIR, STAGE (a scratch folder) and ZIP (the output). The same inputs
# give the same bytes.

file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/APPINFO ${STAGE}/BIN ${STAGE}/DOC/TAVREL)
file(COPY_FILE ${EXE} ${STAGE}/BIN/TAVREL.EXE)

include(${SOURCE_DIR}/cmake/dos_text.cmake)

file(READ ${README} readme)
string(CONFIGURE "${readme}" readme @ONLY)
tavrel_write_dos_text(${STAGE}/DOC/TAVREL/README.TXT "${readme}")

# TAVREL's licence; the program holds no one else's code but what g++
# generates from its C++ library headers, which the GCC Runtime Library
# Exception leaves under any licence.
file(READ ${LICENSE} licence)
tavrel_write_dos_text(${STAGE}/DOC/TAVREL/LICENSE.TXT "${licence}
TAVREL.EXE is built with GCC. Code that GCC generates from its C++ library
headers is covered by the GCC Runtime Library Exception, version 3.1,
which allows it in programs under any licence.
")

# The Linux Software Map entry that FreeDOS's package tools (FDNPKG,
# FDIMPLES) show: Description is the one-line summary, Summary the longer
# text, Keywords separated by commas, Platforms by name.
set(lsm
  "Begin3"
  "Title:          TAVREL"
  "Version:        ${VERSION}"
  "Entered-date:   ${DATE}"
  "Description:    Logs batch-file runs with date, time and ERRORLEVEL"
  "Summary:        Each run appends one entry to a text log: the date and"
  "                time and the command tail, with the free space of a"
  "                drive, file listings, an ERRORLEVEL to exit with, and"
  "                child programs whose exit codes are logged."
  "Keywords:       batch, log, errorlevel, logging, utility"
  "Author:         The TAVREL developers"
  "Maintained-by:  The TAVREL developers"
  "Platforms:      DOS, FreeDOS"
  "Copying-policy: MIT"
  "End")
list(JOIN lsm "\n" lsm)
tavrel_write_dos_text(${STAGE}/APPINFO/TAVREL.LSM "${lsm}\n")

execute_process(COMMAND ${CMAKE_COMMAND} -DDIR=${STAGE} -DEPOCH=${EPOCH}
    -DZIP=${ZIP} -DEXECUTABLES=BIN/TAVREL.EXE
    "-DFILES=APPINFO/TAVREL.LSM;BIN/TAVREL.EXE;DOC/TAVREL/LICENSE.TXT;DOC/TAVREL/README.TXT"
    -P ${SOURCE_DIR}/cmake/reproducible_zip.cmake
  COMMAND_ERROR_IS_FATAL ANY)
