#!/usr/bin/env bash
# What only Windows has, under Wine: drive letters (C: the prefix's own
# drive, D: a folder of the test run, Q: no drive at all), per-drive current
# directories, batch files run by the command interpreter, and 32-bit exit
# codes of child programs.
#
#   drive_cases.sh TAVREL.EXE HELPERS_DIR WINE_DIR
source "$(dirname "$0")/../e2e/case_lib.sh"
init_host wine "$@"

DRIVE_D="$WINE_DIR/d"
# The program and the helpers where batch files can name them.
mkdir -p "$SCRATCH/bin"
cp "$PROGRAM" "$HELPERS"/*.exe "$SCRATCH/bin/"
BIN_DOS="C:\\TAVREL\\drive_cases\\bin"

# Drive D: holds only what the case puts there.
empty_drive_d() { find "$DRIVE_D" -mindepth 1 -delete; }

# Writes a batch file into WORK, its lines ended by CR LF.
write_batch() {
  local name=$1
  shift
  printf '%s\r\n' "$@" >"$WORK/$name"
}

# The same, run by the command interpreter. A redirection stands before the
# command it applies to, so that no blank before it stays in the command
# line.
run_batch() {
  write_batch "$@"
  run_in_work cmd /c "$1"
}

begin_case free_space
run_tavrel /A:D /a:d /A:Q /A:C /A
expect_rc 0
with_lines expect_file tavrel.log < <(
  entry "/A:D /a:d /A:Q /A:C /A" \
    "Disk space : <free>  bytes available on drive D" \
    "Disk space : <free>  bytes available on drive d" \
    "Disk space : 0  bytes available on drive Q" \
    "Disk space : <free>  bytes available on drive C" \
    "Disk space : <free>  bytes available on drive ")

begin_case listing_on_other_drives
empty_drive_d
mkdir "$DRIVE_D/LOGS"
printf 'report' >"$DRIVE_D/REPORT.TXT"
touch -d "1991-06-14 23:05:00" "$DRIVE_D/REPORT.TXT"
run_tavrel '/D:D:\*.*' '/d:d:\report.txt' '/D:Q:\*.*' '/D:D:\LOGS'
expect_rc 0
with_lines expect_file tavrel.log < <(
  entry '/D:D:\*.* /d:d:\report.txt /D:Q:\*.* /D:D:\LOGS' \
    'Files matching :D:\*.*' \
    "REPORT.TXT          6 06-14-91 11:05p" \
    'Files matching :d:\report.txt' \
    "REPORT.TXT          6 06-14-91 11:05p" \
    'Files matching :Q:\*.*' \
    'Files matching :D:\LOGS')

begin_case log_on_another_drive
empty_drive_d
mkdir "$DRIVE_D/LOGS"
run_tavrel '/O:D:\LOGS\RUN.LOG' moved
run_tavrel '/O:D:\NOSUCH\RUN.LOG' no directory
run_tavrel '/O:Q:\RUN.LOG' no drive
expect_rc 0
with_lines compare 'D:\LOGS\RUN.LOG' "$DRIVE_D/LOGS/RUN.LOG" < <(
  entry '/O:D:\LOGS\RUN.LOG moved')
with_lines expect_file tavrel.log < <(
  entry '/O:D:\NOSUCH\RUN.LOG no directory'
  entry '/O:Q:\RUN.LOG no drive')

# The log-file location asks whether drive D: exists by selecting it and
# selecting C: again; afterwards both drives are where they were: D: in
# the directory the command interpreter left it in, C: in the case's own.
begin_case per_drive_directories
empty_drive_d
mkdir "$DRIVE_D/LOGS"
printf 'a' >"$DRIVE_D/LOGS/A.TXT"
printf 'r' >"$DRIVE_D/ROOT.TXT"
printf 'w' >"$WORK/W.TXT"
touch -d "1991-06-14 23:05:00" "$DRIVE_D/LOGS/A.TXT" "$DRIVE_D/ROOT.TXT" \
  "$WORK/W.TXT"
run_batch run.bat "@echo off" \
  'cd /d D:\LOGS' \
  "cd /d $WORK_DOS" \
  "> screen1.out $BIN_DOS\\tavrel.exe /O:D:\\LOGS\\RUN.LOG /D:D:*.TXT /D:*.TXT" \
  'D:' \
  "> C:screen2.out $BIN_DOS\\tavrel.exe /O:HERE.LOG /D:C:*.TXT /D:*.TXT"
with_lines compare 'D:\LOGS\RUN.LOG' "$DRIVE_D/LOGS/RUN.LOG" < <(
  entry '/O:D:\LOGS\RUN.LOG /D:D:*.TXT /D:*.TXT' \
    "Files matching :D:*.TXT" \
    "A.TXT               1 06-14-91 11:05p" \
    "Files matching :*.TXT" \
    "W.TXT               1 06-14-91 11:05p")
with_lines compare 'D:\LOGS\HERE.LOG' "$DRIVE_D/LOGS/HERE.LOG" < <(
  entry '/O:HERE.LOG /D:C:*.TXT /D:*.TXT' \
    "Files matching :C:*.TXT" \
    "W.TXT               1 06-14-91 11:05p" \
    "Files matching :*.TXT" \
    "A.TXT               1 06-14-91 11:05p")
expect_missing tavrel.log

begin_case errorlevel_in_a_batch_file
# (No digit stands right before a redirection: "5>>" would redirect handle
# 5.)
run_batch levels.bat "@echo off" \
  "$BIN_DOS\\tavrel.exe /E:5 > NUL" \
  "IF ERRORLEVEL 6 echo /E:5 gives six or more>> results.txt" \
  "IF ERRORLEVEL 5 echo /E:5 gives five or more>> results.txt" \
  "IF NOT ERRORLEVEL 5 echo /E:5 gives under five>> results.txt" \
  "$BIN_DOS\\tavrel.exe /E:0 > NUL" \
  "IF NOT ERRORLEVEL 1 echo /E:0 gives zero>> results.txt" \
  "$BIN_DOS\\tavrel.exe /R:$BIN_DOS\\exit_with.exe 256 > NUL" \
  "IF ERRORLEVEL 255 echo child code 256 gives a failure>> results.txt" \
  "$BIN_DOS\\tavrel.exe /R:$BIN_DOS\\crash.exe > NUL" \
  "IF ERRORLEVEL 255 echo a crash gives a failure>> results.txt" \
  "$BIN_DOS\\tavrel.exe /R:nosuch.exe > NUL" \
  "IF ERRORLEVEL 2 echo a missing child gives two or more>> results.txt" \
  "IF NOT ERRORLEVEL 3 echo a missing child gives under three>> results.txt"
expect_file results.txt "/E:5 gives five or more" "/E:0 gives zero" \
  "child code 256 gives a failure" "a crash gives a failure" \
  "a missing child gives two or more" "a missing child gives under three"

begin_case wide_child_exit_codes
add_helpers exit_with crash
run_tavrel /R:exit_with.exe 256
expect_rc 255
run_tavrel /R:crash.exe
expect_rc 255
run_tavrel /N:exit_with.exe 4294967295
expect_rc 0
with_lines expect_file tavrel.log < <(
  entry "/R:exit_with.exe 256" "Execute File :exit_with.exe 256" \
    "Returned from File :exit_with.exe 256 with ERRORCODE  256 " \
    "ERRORLEVEL set on exit is:  255 "
  entry "/R:crash.exe" "Execute File :crash.exe" \
    "Returned from File :crash.exe with ERRORCODE  3221225477 " \
    "ERRORLEVEL set on exit is:  255 "
  entry "/N:exit_with.exe 4294967295" \
    "Execute File :exit_with.exe 4294967295" \
    "Returned from File :exit_with.exe 4294967295 with ERRORCODE  4294967295 ")

# The program file is named exactly: no default extension, no command
# interpreter for a batch file.
begin_case child_names
add_helpers exit_with
write_batch job.bat "@echo off" "echo ran> ran.txt"
run_tavrel /R:exit_with 1
expect_rc 2
run_tavrel /R:job.bat
expect_rc 11
run_tavrel '/R:C:\NODIR\x.exe'
expect_rc 3
with_lines expect_file tavrel.log < <(
  entry "/R:exit_with 1" "Execute File :exit_with 1" \
    "Returned from File :exit_with 1 with ERRORCODE -254 " \
    "ERRORLEVEL set on exit is: -254 "
  entry "/R:job.bat" "Execute File :job.bat" \
    "Returned from File :job.bat with ERRORCODE -245 " \
    "ERRORLEVEL set on exit is: -245 "
  entry '/R:C:\NODIR\x.exe' 'Execute File :C:\NODIR\x.exe' \
    'Returned from File :C:\NODIR\x.exe with ERRORCODE -253 ' \
    "ERRORLEVEL set on exit is: -253 ")
expect_missing ran.txt

# A program whose path holds a blank (every one under "C:\Program Files")
# is named in double quotes: the name runs to the closing quote, the
# arguments after it; the lines show the command as typed. One that cannot
# be started says so on standard error, its code in the log as ever.
begin_case quoted_program_name
empty_drive_d
mkdir "$DRIVE_D/my dir"
cp "$HELPERS/show_command_line.exe" "$DRIVE_D/my dir/show.exe"
run_batch quoted.bat "@echo off" \
  "> screen.txt $BIN_DOS\\tavrel.exe /R:\"D:\\my dir\\show.exe\" -q \"a b\"" \
  "> missing.txt $BIN_DOS\\tavrel.exe /N:\"D:\\my dir\\none.exe\" -q"
with_lines expect_file screen.txt < <(
  printf '%s\n' "$BANNER"
  entry '/R:"D:\my dir\show.exe" -q "a b"' \
    'Execute File :"D:\my dir\show.exe" -q "a b"' \
    '"D:\my dir\show.exe" -q "a b"' \
    'Returned from File :"D:\my dir\show.exe" -q "a b" with ERRORCODE  0 ')
with_lines expect_file tavrel.log < <(
  entry '/R:"D:\my dir\show.exe" -q "a b"' \
    'Execute File :"D:\my dir\show.exe" -q "a b"' \
    'Returned from File :"D:\my dir\show.exe" -q "a b" with ERRORCODE  0 '
  entry '/N:"D:\my dir\none.exe" -q' \
    'Execute File :"D:\my dir\none.exe" -q' \
    'Returned from File :"D:\my dir\none.exe" -q with ERRORCODE -254 ')
compare stderr "$SCREEN.err" \
  'tavrel: cannot run D:\my dir\none.exe (file not found)'
run_tavrel /R:nosuch.exe
expect_rc 2
compare stderr "$SCREEN.err" 'tavrel: cannot run nosuch.exe (file not found)'

# The command tail is the command line as typed, and the child gets the
# argument text unchanged: blanks, quotes and backslashes included.
begin_case command_line_as_typed
run_batch typed.bat "@echo off" \
  "> screen.txt $BIN_DOS\\tavrel.exe  Typed   \"two  blanks\" /N:$BIN_DOS\\show_command_line.exe  a  \"b c\" \\\"q\\"
command="$BIN_DOS\\show_command_line.exe  a  \"b c\" \\\"q\\"
with_lines expect_file screen.txt < <(
  printf '%s\n' "$BANNER"
  entry "Typed   \"two  blanks\" /N:$command" "Execute File :$command" \
    "$command" "Returned from File :$command with ERRORCODE  0 ")

# The command line as typed: a quoted span that is never closed runs to the
# end, so nothing after its opening quote is a switch; after the span is
# closed, words act again.
begin_case typed_quotes_hold_no_switches
run_batch quotes.bat "@echo off" \
  "> screen1.txt $BIN_DOS\\tavrel.exe note \"unclosed /E:7 /O:other.log" \
  "> screen2.txt $BIN_DOS\\tavrel.exe \"a \\\" /E:8\" /E:9"
with_lines expect_file tavrel.log < <(
  entry 'note "unclosed /E:7 /O:other.log'
  entry '"a \" /E:8" /E:9' "ERRORLEVEL set on exit is:  9 ")
expect_missing other.log

# Another process holds the log's lock (far past its end, where every run
# locks it) for longer than a run waits: the run waits its 3 seconds and
# no more, then writes its whole entry without the lock; the lock being
# mandatory on this system must not block that write.
begin_case log_locked_by_another_process
add_helpers hold_log_lock
printf 'old\r\n' >"$WORK/tavrel.log"
run_in_work "$WORK/hold_log_lock.exe" tavrel.log took.txt \
  "$BIN_DOS\\tavrel.exe" Locked /E:7
expect_rc 7
with_lines expect_file tavrel.log < <(
  printf '%s\n' old
  entry "Locked /E:7" "ERRORLEVEL set on exit is:  7 ")
took=$(cat "$WORK/took.txt" 2>/dev/null || echo 0)
if [ "$took" -ge 3000 ] && [ "$took" -lt 6000 ]; then
  pass
else
  fail "the run took $took ms with the log locked (3000 to 5999 expected)"
fi

# Names the ANSI code page lacks ("ł", "日本"), typed in a UTF-8 locale,
# beside files whose names are their best-fit look-alikes: the log and the
# screen show each such character as "?", a switch's name that holds one
# names nothing (no look-alike is run, written or listed), a listing shows
# such names with "?", and a child gets its arguments exactly as typed.
begin_case names_outside_the_code_page
empty_drive_d
cp "$HELPERS/exit_with.exe" "$DRIVE_D/l.exe"
cp "$HELPERS/show_command_line.exe" "$DRIVE_D/show.exe"
mkdir "$DRIVE_D/one" "$DRIVE_D/two"
for file in "$DRIVE_D/l.txt" "$DRIVE_D/one/ł.txt" "$DRIVE_D/two/日本.txt"; do
  : >"$file"
  touch -d "1991-06-14 23:05:00" "$file"
done
LC_ALL=C.UTF-8 run_tavrel '/R:D:\ł.exe' 6
expect_rc 2
with_lines expect_file tavrel.log < <(
  entry '/R:D:\?.exe 6' 'Execute File :D:\?.exe 6' \
    'Returned from File :D:\?.exe 6 with ERRORCODE -254 ' \
    'ERRORLEVEL set on exit is: -254 ')
rm -f "$WORK/tavrel.log"
LC_ALL=C.UTF-8 run_tavrel x '/O:D:\ł.log' '/D:D:\ł.txt' '/D:D:\one\*.*' \
  '/D:D:\two\*.*'
expect_rc 0
with_lines expect_file tavrel.log < <(
  entry 'x /O:D:\?.log /D:D:\?.txt /D:D:\one\*.* /D:D:\two\*.*' \
    'Files matching :D:\?.txt' \
    'Files matching :D:\one\*.*' \
    '?.txt               0 06-14-91 11:05p' \
    'Files matching :D:\two\*.*' \
    '??.txt              0 06-14-91 11:05p')
if [ -e "$DRIVE_D/l.log" ]; then fail "the look-alike l.log was written"; else pass; fi
compare stderr "$SCREEN.err" \
  'tavrel: /O:D:\?.log refused (path not found): this entry goes to tavrel.log'
rm -f "$WORK/tavrel.log"
LC_ALL=C.UTF-8 run_tavrel '/N:D:\show.exe' 'ł.txt' '日本' x
expect_rc 0
with_lines expect_screen < <(
  printf '%s\n' "$BANNER"
  entry '/N:D:\show.exe ?.txt ?? x' 'Execute File :D:\show.exe ?.txt ?? x' \
    'D:\show.exe ł.txt 日本 x' \
    'Returned from File :D:\show.exe ?.txt ?? x with ERRORCODE  0 ')

# The standard-error line when the entry cannot reach the log, and none
# when it does.
begin_case a_word_when_the_log_is_lost
mkdir "$WORK/tavrel.log"
run_tavrel Lost /E:3
expect_rc 3
compare stderr "$SCREEN.err" \
  'tavrel: cannot write tavrel.log (access denied): this entry is on the screen only'
run_tavrel '/O:Q:\x.log' kept
expect_rc 0
compare stderr "$SCREEN.err" \
  'tavrel: /O:Q:\x.log refused (no such drive): this entry goes to tavrel.log' \
  'tavrel: cannot write tavrel.log (access denied): this entry is on the screen only'
rmdir "$WORK/tavrel.log"
run_tavrel Kept
compare stderr "$SCREEN.err"

finish
