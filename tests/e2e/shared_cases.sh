#!/usr/bin/env bash
# The same work on both hosts gives the same lines: every case here runs on
# the POSIX host and on Windows under Wine, and expects the same screen, log
# and exit status on both (only the helper programs' names differ, by the
# ".exe" of Windows).
#
#   shared_cases.sh posix TAVREL HELPERS_DIR
#   shared_cases.sh wine TAVREL.EXE HELPERS_DIR WINE_DIR
source "$(dirname "$0")/case_lib.sh"
init_host "$@"

# A file of `size` bytes written at a local date and time.
dated_file() {
  local name=$1 size=$2 stamp=$3
  head -c "$size" /dev/zero | tr '\0' 'x' >"$WORK/$name"
  touch -d "$stamp" "$WORK/$name"
}

begin_case plain_entry
run_tavrel Nightly backup started
expect_rc 0
with_lines expect_screen < <(screen_of "Nightly backup started")
with_lines expect_file tavrel.log < <(entry "Nightly backup started")

begin_case no_words
run_tavrel
expect_rc 0
with_lines expect_screen < <(
  printf '%s\n' "$BANNER" "${USAGE[@]}" "$SEP" "<now>" "")
with_lines expect_file tavrel.log < <(entry "")

begin_case help_and_version_alone
run_tavrel --help
expect_rc 0
with_lines expect_screen < <(
  printf '%s\n' "$BANNER" "${USAGE[@]}" "${HELP_END[@]}")
run_tavrel --version
expect_rc 0
with_lines expect_screen < <(printf '%s\n' "${VERSION_LINES[@]}")
expect_only
printf 'old entry\r\n' >"$WORK/tavrel.log"
run_tavrel --help
expect_rc 0
run_tavrel --version
expect_rc 0
with_lines expect_screen < <(printf '%s\n' "${VERSION_LINES[@]}")
expect_file tavrel.log "old entry"
expect_only tavrel.log

# The help switch of DOS and Windows, on every host: alone it shows the
# usage and logs nothing; among other words it is logged as ever.
begin_case help_switch_alone
printf 'old entry\r\n' >"$WORK/tavrel.log"
run_tavrel "/?"
expect_rc 0
with_lines expect_screen < <(
  printf '%s\n' "$BANNER" "${USAGE[@]}" "${HELP_END[@]}")
run_tavrel x "/?" /E:2
expect_rc 2
with_lines expect_file tavrel.log < <(
  echo "old entry"; entry "x /? /E:2" "ERRORLEVEL set on exit is:  2 ")
expect_only tavrel.log

begin_case help_and_version_among_words
run_tavrel --help x
expect_rc 0
with_lines expect_screen < <(screen_of "--help x")
run_tavrel x --help
run_tavrel --version /E:3
expect_rc 3
with_lines expect_file tavrel.log < <(
  entry "--help x"; entry "x --help"
  entry "--version /E:3" "ERRORLEVEL set on exit is:  3 ")

begin_case quoted_words_and_exit_level
run_tavrel Nightly "backup run" /E:5 /E:300
expect_rc 5
with_lines expect_file tavrel.log < <(
  entry 'Nightly "backup run" /E:5 /E:300' \
    "ERRORLEVEL set on exit is:  5 ")

begin_case entry_over_trailing_ctrl_z
printf 'old entry\r\n\032\032' >"$WORK/tavrel.log"
run_tavrel second run
expect_rc 0
with_lines expect_file tavrel.log < <(
  printf '%s\n' "old entry"; entry "second run")

begin_case two_runs_append
run_tavrel first
run_tavrel second /E:2
expect_rc 2
with_lines expect_file tavrel.log < <(
  entry first; entry "second /E:2" "ERRORLEVEL set on exit is:  2 ")

begin_case relative_log_location
mkdir "$WORK/LOGS"
run_tavrel '/O:LOGS\RUN.LOG' moved
expect_rc 0
with_lines expect_file LOGS/RUN.LOG < <(entry '/O:LOGS\RUN.LOG moved')
expect_missing tavrel.log

begin_case log_location_missing_directory
run_tavrel '/O:NODIR\RUN.LOG' stays
expect_rc 0
with_lines expect_file tavrel.log < <(entry '/O:NODIR\RUN.LOG stays')

begin_case listing
dated_file NIGHTLY.BAT 87 "1991-05-02 12:00:00"
dated_file BACKUP.BAT 1234 "1991-06-14 23:05:00"
dated_file CLEANUP.BAT 15872 "1990-11-30 00:45:00"
dated_file EMPTY.TXT 0 "2000-01-01 09:30:00"
dated_file .hidden 5 "2024-07-01 12:59:00"
mkdir "$WORK/SUB"
run_tavrel Nightly run '/D:N*.BAT' '/d:b*.bat' '/D:CLEANUP.BAT' '/D:*.TXT' \
  '/D:.h*' '/D:*.XYZ' '/D:SUB'
expect_rc 0
with_lines expect_file tavrel.log < <(
  entry "Nightly run /D:N*.BAT /d:b*.bat /D:CLEANUP.BAT /D:*.TXT /D:.h* /D:*.XYZ /D:SUB" \
    "Files matching :N*.BAT" \
    "NIGHTLY.BAT        87 05-02-91 12:00p" \
    "Files matching :b*.bat" \
    "BACKUP.BAT       1234 06-14-91 11:05p" \
    "Files matching :CLEANUP.BAT" \
    "CLEANUP.BAT     15872 11-30-90 12:45a" \
    "Files matching :*.TXT" \
    "EMPTY.TXT           0 01-01-00 09:30a" \
    "Files matching :.h*" \
    ".hidden             5 07-01-24 12:59p" \
    "Files matching :*.XYZ" \
    "Files matching :SUB")

begin_case child_exit_codes
add_helpers exit_with
run_tavrel "/R:exit_with$EXE" 3
expect_rc 3
with_lines expect_file tavrel.log < <(
  entry "/R:exit_with$EXE 3" "Execute File :exit_with$EXE 3" \
    "Returned from File :exit_with$EXE 3 with ERRORCODE  3 " \
    "ERRORLEVEL set on exit is:  3 ")

begin_case child_code_logged_only
add_helpers exit_with
run_tavrel /E:4 "/n:exit_with$EXE" 200 /E:9
expect_rc 4
with_lines expect_file tavrel.log < <(
  entry "/E:4 /n:exit_with$EXE 200 /E:9" \
    "Execute File :exit_with$EXE 200 /E:9" \
    "Returned from File :exit_with$EXE 200 /E:9 with ERRORCODE  200 " \
    "ERRORLEVEL set on exit is:  4 ")

# Words that begin with "/" without a ":" after the key: on POSIX, where
# every absolute path begins with "/", they are text, only logged; on
# Windows and DOS, whose batch files write paths with a backslash, they are
# switches by their first two characters.
begin_case slash_words_without_a_colon
add_helpers exit_with
run_tavrel Done /Ex12 "/D=*.TXT" "/Rexit_with$EXE" 4
if [ "$HOST" = posix ]; then
  expect_rc 0
  run_tavrel Copied to /root/backup ok
  expect_rc 0
  with_lines expect_file tavrel.log < <(
    entry "Done /Ex12 /D=*.TXT /Rexit_with$EXE 4"
    entry "Copied to /root/backup ok")
else
  expect_rc 4
  with_lines expect_file tavrel.log < <(
    entry "Done /Ex12 /D=*.TXT /Rexit_with$EXE 4" "Files matching :*.TXT" \
      "Execute File :exit_with$EXE 4" \
      "Returned from File :exit_with$EXE 4 with ERRORCODE  4 " \
      "ERRORLEVEL set on exit is:  4 ")
fi

begin_case child_start_failures
mkdir "$WORK/somedir"
run_tavrel "/N:nosuch$EXE"
run_tavrel "/R:nodir/x$EXE"
expect_rc 3
run_tavrel /R:somedir
expect_rc 5
with_lines expect_file tavrel.log < <(
  entry "/N:nosuch$EXE" "Execute File :nosuch$EXE" \
    "Returned from File :nosuch$EXE with ERRORCODE -254 "
  entry "/R:nodir/x$EXE" "Execute File :nodir/x$EXE" \
    "Returned from File :nodir/x$EXE with ERRORCODE -253 " \
    "ERRORLEVEL set on exit is: -253 "
  entry "/R:somedir" "Execute File :somedir" \
    "Returned from File :somedir with ERRORCODE -251 " \
    "ERRORLEVEL set on exit is: -251 ")

begin_case empty_command
run_tavrel /R:
expect_rc 255
with_lines expect_file tavrel.log < <(
  entry "/R:" "Execute File :" "Returned from File : with ERRORCODE -1 " \
    "ERRORLEVEL set on exit is: -1 ")

begin_case child_output_between_the_lines
add_helpers print_args
# (How a quote inside an argument is written depends on who makes the
# command line from an argument vector, so none is used here.)
run_tavrel log text "/N:print_args$EXE" "a b" "" 'back\slash' plain
expect_rc 0
command="print_args$EXE \"a b\" \"\" back\\slash plain"
with_lines expect_screen < <(
  screen_of "log text /N:$command" "Execute File :$command" \
    "[a b]" "[]" '[back\slash]' "[plain]" \
    "Returned from File :$command with ERRORCODE  0 ")
with_lines expect_file tavrel.log < <(
  entry "log text /N:$command" "Execute File :$command" \
    "Returned from File :$command with ERRORCODE  0 ")

# A word that starts inside quotes is text: a message passed as one argument
# never runs a program or moves the log, whatever it holds. A switch passed
# alone still acts, and the command of /R is the one its own word names.
begin_case quoted_text_is_never_a_switch
add_helpers exit_with
run_tavrel "Processing upload of report.pdf /R:exit_with$EXE 7"
expect_rc 0
run_tavrel "note /O:other.log /E:9"
expect_rc 0
run_tavrel "say \"hi /R:exit_with$EXE 5\""
expect_rc 0
run_tavrel "x /R:exit_with$EXE 9" "/R:exit_with$EXE" 3
expect_rc 3
run_tavrel "/E:6"
expect_rc 6
with_lines expect_file tavrel.log < <(
  entry "\"Processing upload of report.pdf /R:exit_with$EXE 7\""
  entry "\"note /O:other.log /E:9\""
  entry "\"say \\\"hi /R:exit_with$EXE 5\\\"\""
  entry "\"x /R:exit_with$EXE 9\" /R:exit_with$EXE 3" \
    "Execute File :exit_with$EXE 3" \
    "Returned from File :exit_with$EXE 3 with ERRORCODE  3 " \
    "ERRORLEVEL set on exit is:  3 "
  entry "/E:6" "ERRORLEVEL set on exit is:  6 ")
expect_missing other.log

# Control characters in any text that goes into a line show as "?": the log
# holds exactly the lines of one entry, though the child gets its bytes.
begin_case control_characters_cannot_forge_lines
add_helpers print_args
run_tavrel $'x\r\n'"$SEP"$'\r\nforged' $'/D:a\r\nb' $'/A:\r\nC' \
  "/N:print_args$EXE" $'a\rb\x1b'
expect_rc 0
shown_command="print_args$EXE a?b?"
with_lines expect_file tavrel.log < <(
  entry "x??$SEP??forged /D:a??b /A:??C /N:$shown_command" \
    "Files matching :a??b" \
    "Disk space : 0  bytes available on drive ??C" \
    "Execute File :$shown_command" \
    "Returned from File :$shown_command with ERRORCODE  0 ")
with_lines expect_screen < <(
  screen_of "x??$SEP??forged /D:a??b /A:??C /N:$shown_command" \
    "Files matching :a??b" \
    "Disk space : 0  bytes available on drive ??C" \
    "Execute File :$shown_command" \
    $'[a\rb\x1b]' \
    "Returned from File :$shown_command with ERRORCODE  0 ")

# Forty words is a DOS limit: on a host a switch after them still acts.
begin_case switch_after_forty_words
add_helpers exit_with
run_tavrel $(seq 1 45) "/R:exit_with$EXE" 4
expect_rc 4
with_lines expect_file tavrel.log < <(
  entry "$(seq -s ' ' 1 45) /R:exit_with$EXE 4" \
    "Execute File :exit_with$EXE 4" \
    "Returned from File :exit_with$EXE 4 with ERRORCODE  4 " \
    "ERRORLEVEL set on exit is:  4 ")

# An /O word puts the entry where it says or leaves it in the previous log,
# never anywhere else. Letter case counts in names on POSIX only; a ":"
# past the drive is part of a name on POSIX and names a stream on Windows.
begin_case log_location_lands_where_it_says
mkdir "$WORK/sub"
run_tavrel '/O:c:lower.log' one
run_tavrel '/O:s*/wild.log' two
run_tavrel '/O:SUB/case.log' three
run_tavrel '/O:sub/run-12:00.log' four
expect_rc 0
with_lines expect_file lower.log < <(entry '/O:c:lower.log one')
expect_missing sub/wild.log
if [ "$HOST" = posix ]; then
  with_lines expect_file tavrel.log < <(
    entry '/O:s*/wild.log two'; entry '/O:SUB/case.log three')
  expect_missing sub/case.log
  with_lines expect_file sub/run-12:00.log < <(
    entry '/O:sub/run-12:00.log four')
else
  with_lines expect_file tavrel.log < <(
    entry '/O:s*/wild.log two'; entry '/O:sub/run-12:00.log four')
  with_lines expect_file sub/case.log < <(entry '/O:SUB/case.log three')
  expect_missing sub/run-12
fi

finish
