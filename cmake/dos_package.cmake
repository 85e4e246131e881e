# Makes the FreeDOS-style package of the DOS program (cmake -P):
#   APPINFO/TAVREL.LSM   the package's description
#   BIN/TAVREL.EXE       the program
#   DOC/TAVREL/README.TXT  the README as DOS text (CR LF)
# Inputs: EXE, README, VERSION, STAGE (a scratch folder), ZIP (the output).
# The date comes from SOURCE_DATE_EPOCH when set, so a build can be
# repeated byte for byte.
string(TIMESTAMP entered "%Y-%m-%d" UTC)

file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/APPINFO ${STAGE}/BIN ${STAGE}/DOC/TAVREL)
file(COPY_FILE ${EXE} ${STAGE}/BIN/TAVREL.EXE)

# DOS text: every line ends in CR LF, whatever the checkout holds.
file(READ ${README} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${STAGE}/DOC/TAVREL/README.TXT "${text}")

set(lsm
  "Begin3"
  "Title:          TAVREL"
  "Version:        ${VERSION}"
  "Entered-date:   ${entered}"
  "Description:    Logs batch-file runs: date, time and command tail, free"
  "                space, file listings, exit levels and child programs."
  "Keywords:       batch log errorlevel"
  "Author:         The TAVREL developers"
  "Maintained-by:  The TAVREL developers"
  "Platforms:      DOS 3.3 or later on a 386 or later"
  "Copying-policy: Free software (see DOC\\TAVREL\\README.TXT)"
  "End")
list(JOIN lsm "\r\n" lsm)
file(WRITE ${STAGE}/APPINFO/TAVREL.LSM "${lsm}\r\n")

file(REMOVE ${ZIP})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip --mtime=${entered}
    APPINFO BIN DOC
  WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not make ${ZIP}")
endif()
