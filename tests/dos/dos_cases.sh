# The DOS host's own end-to-end cases, in DOSBox and on FreeDOS: sourced by
# tests/dos/case_host.sh after the shared cases of tests/e2e/shared_cases.sh
# (whose dated_file it uses), before the machine runs them all.

# An entry's lines for a run with this command tail, and the exit-level line
# when LEVEL is not 0: entry_for TAIL LEVEL LINE...
entry_for() {
  local tail=$1 level=$2
  shift 2
  entry "$tail" "$@"
  [ "$level" = 0 ] || printf '%s\n' "ERRORLEVEL set on exit is:  $level "
}

begin_case log_bytes_and_screen
tail='Nightly  backup, "quoted  text" /X:7 100% done'
run_dos "$tail"
expect_rc 0
with_lines expect_screen < <(screen_of "$tail")
with_lines expect_file TAVREL.LOG < <(entry "$tail")
if [ "$HOST" = freedos ]; then
  # The machine's clock starts at 04:05:06 on 3 February 2001.
  expect_check has_line TAVREL.LOG $'^02-03-2001 04:0[5-9]:[0-5][0-9]\r$'
fi

# Control characters that a batch line can carry show as "?" in every line
# the program writes, the child still gets its bytes, and 8-bit text stays
# as it is. (DOSBox drops most control characters from a command line; it
# keeps ESC and DEL.)
begin_case control_characters_shown_as_question_marks
add_helpers prttail
if [ "$HOST" = freedos ]; then bel=$'\x07' soh=$'\x01'; else bel=$'\e' soh=$'\e'; fi
child_args=$' a\eb\x7f\xe9'
run_dos $'x\e[2J /D:a'"${bel}b /A:${soh}C /N:PRTTAIL.COM${child_args}"
expect_rc 0
command=$'PRTTAIL.COM a?b?\xe9'
with_lines expect_screen < <(
  screen_of "x?[2J /D:a?b /A:?C /N:$command" "Files matching :a?b" \
    "Disk space : 0  bytes available on drive ?C" "Execute File :$command" \
    "[$child_args]" \
    "Returned from File :$command with ERRORCODE  ${#child_args} ")
with_lines expect_file TAVREL.LOG < <(
  entry "x?[2J /D:a?b /A:?C /N:$command" "Files matching :a?b" \
    "Disk space : 0  bytes available on drive ?C" "Execute File :$command" \
    "Returned from File :$command with ERRORCODE  ${#child_args} ")

# TAVREL run by itself: the log stays open while the child runs, the child
# appends its own entry to the same log, and every write of the outer run
# goes to the end, after it.
begin_case tavrel_runs_tavrel
run_dos '/R:C:\TAVREL.EXE inner /E:4'
expect_rc 4
command='C:\TAVREL.EXE inner /E:4'
with_lines expect_file TAVREL.LOG < <(
  entry "/R:$command" "Execute File :$command"
  entry "inner /E:4" "ERRORLEVEL set on exit is:  4 "
  printf '%s\n' "Returned from File :$command with ERRORCODE  4 " \
    "ERRORLEVEL set on exit is:  4 ")
with_lines expect_screen < <(
  screen_of "/R:$command" "Execute File :$command"
  screen_of "inner /E:4" "ERRORLEVEL set on exit is:  4 "
  printf '%s\n' "Returned from File :$command with ERRORCODE  4 " \
    "ERRORLEVEL set on exit is:  4 ")

# A log that cannot be opened (here a directory of that name): every line
# is still shown, the exit code is the run's, nothing else changes.
begin_case log_that_cannot_be_opened
mkdir "$WORK/TAVREL.LOG"
run_dos 'no log /A:Q /E:6'
expect_rc 6
with_lines expect_screen < <(
  screen_of 'no log /A:Q /E:6' \
    "Disk space : 0  bytes available on drive Q" \
    "ERRORLEVEL set on exit is:  6 ")
expect_check test -d "$WORK/TAVREL.LOG"

# What stands before the trailing Ctrl-Z bytes is kept and they are written
# over, here where the log's lock is refused (no SHARE): a log of Ctrl-Z
# bytes alone, one with a Ctrl-Z inside a line, one with many at its end.
for ctrl_z in 'only::\032\032\032' 'inside:a\032b:a\032b\r\n\032' \
  'many:old:old\r\n\032\032\032\032\032\032'; do
  IFS=: read -r name kept content <<<"$ctrl_z"
  begin_case "ctrl_z_$name"
  printf "$content" >"$WORK/TAVREL.LOG"
  run_dos next
  expect_rc 0
  with_lines expect_file TAVREL.LOG < <(
    [ -z "$kept" ] || printf "$kept\n"
    entry next)
done

# A child's exit code becomes the exit code that IF ERRORLEVEL reads,
# across every digit the reading builds.
begin_case child_codes_read_back
add_helpers exitwith
for code in 0 9 10 99 100 199 200 249 250 255; do
  run_dos "/R:EXITWITH.COM $code"
  expect_rc "$code"
done

begin_case exit_levels_read_back
expected=()
for level in "/E:5 5" "/e:200 200" "/E:255 255" "/E:256 0" "/E:2.5 2" \
  "/E:3.5 4" "/E:1e2 100" "/E:-1 0" "/E:65541 0" "/E:7 /E:0 0" "/E:9 /E:x 0"; do
  run_dos "${level% *}"
  expect_rc "${level##* }"
  mapfile -t more < <(entry_for "${level% *}" "${level##* }")
  expected+=("${more[@]}")
done
expect_file TAVREL.LOG "${expected[@]}"

begin_case child_gets_its_tail
add_helpers prttail exitwith
command='PRTTAIL.COM a  "b c"  /Q'
args=' a  "b c"  /Q'
run_dos "/R:$command"
expect_rc ${#args}
with_lines expect_screen < <(
  screen_of "/R:$command" "Execute File :$command" "[$args]" \
    "Returned from File :$command with ERRORCODE  ${#args} " \
    "ERRORLEVEL set on exit is:  ${#args} ")
run_dos "log /N:EXITWITH.COM 255"
expect_rc 0
run_dos "/R:EXITWITH.COM 255"
expect_rc 255
run_dos "/R:PRTTAIL.COM"
expect_rc 1
with_lines expect_file TAVREL.LOG < <(
  entry "/R:$command" "Execute File :$command" \
    "Returned from File :$command with ERRORCODE  ${#args} " \
    "ERRORLEVEL set on exit is:  ${#args} "
  entry "log /N:EXITWITH.COM 255" "Execute File :EXITWITH.COM 255" \
    "Returned from File :EXITWITH.COM 255 with ERRORCODE  255 "
  entry "/R:EXITWITH.COM 255" "Execute File :EXITWITH.COM 255" \
    "Returned from File :EXITWITH.COM 255 with ERRORCODE  255 " \
    "ERRORLEVEL set on exit is:  255 "
  entry "/R:PRTTAIL.COM" "Execute File :PRTTAIL.COM" \
    "Returned from File :PRTTAIL.COM with ERRORCODE  1 " \
    "ERRORLEVEL set on exit is:  1 ")

# DOS refuses these starts; the code keeps DOS's error number. (DOSBox and
# FreeDOS both answer "file not found" for a program in a missing
# directory; there is no default extension.)
begin_case child_start_failures_on_dos
add_helpers exitwith
for failure in "/R:NOSUCH.COM -254 2" "/R:NODIR\\X.COM -254 2" \
  "/R:EXITWITH -254 2" "/R:C:\\NODIR\\EXITWITH.COM -254 2"; do
  read -r switch code rc <<<"$failure"
  run_dos "$switch"
  expect_rc "$rc"
  with_lines expect_screen "$BANNER" < <(
    entry "$switch" "Execute File :${switch#/R:}" \
      "Returned from File :${switch#/R:} with ERRORCODE $code " \
      "ERRORLEVEL set on exit is: $code ")
done

# Listings: 8.3 names as DOS gives them, 32-bit sizes, dates and times from
# the directory entries; one file per word, so the order is known.
begin_case listing_on_dos
dated_file NIGHTLY.BAT 87 "1991-05-02 12:00:00"
dated_file BACKUP.BAT 1234 "1991-06-14 23:05:00"
dated_file CLEANUP.BAT 15872 "1990-11-30 00:45:00"
dated_file EMPTY.TXT 0 "2000-01-01 09:30:00"
if [ "$HOST" = dosbox ]; then
  big=99999999
  truncate -s "$big" "$WORK/BIG.DAT"
else
  big=1048576
  head -c "$big" /dev/zero >"$WORK/BIG.DAT"
fi
touch -d "2107-12-31 23:59:00" "$WORK/BIG.DAT"
mkdir "$WORK/SUB"
tail='Nightly run /D:N*.BAT /d:b*.bat /D:c*.* /D:*.TXT /D:BIG.DAT /D:*.XYZ /D:SUB /D:'
run_dos "$tail /D:$WORK_DOS\\EMPTY.TXT"
expect_rc 0
with_lines expect_file TAVREL.LOG < <(
  entry "$tail /D:$WORK_DOS\\EMPTY.TXT" \
    "Files matching :N*.BAT" \
    "NIGHTLY.BAT        87 05-02-91 12:00p" \
    "Files matching :b*.bat" \
    "BACKUP.BAT       1234 06-14-91 11:05p" \
    "Files matching :c*.*" \
    "CLEANUP.BAT     15872 11-30-90 12:45a" \
    "Files matching :*.TXT" \
    "EMPTY.TXT           0 01-01-00 09:30a" \
    "Files matching :BIG.DAT" \
    "$(printf '%-13s%8d 12-31-07 11:59p' BIG.DAT "$big")" \
    "Files matching :*.XYZ" \
    "Files matching :SUB" \
    "Files matching :" \
    "Files matching :$WORK_DOS\\EMPTY.TXT" \
    "EMPTY.TXT           0 01-01-00 09:30a")

# A child's argument text holds at most 79 bytes: those it gets whole, a
# longer one starts nothing and is logged with a start failure.
begin_case child_argument_limit
add_helpers prttail
arg79=$(printf 'a%.0s' $(seq 1 79))
run_dos "/N:PRTTAIL.COM $arg79"
with_lines expect_screen < <(
  screen_of "/N:PRTTAIL.COM $arg79" "Execute File :PRTTAIL.COM $arg79" \
    "[ $arg79]" "Returned from File :PRTTAIL.COM $arg79 with ERRORCODE  80 ")
run_dos "/N:PRTTAIL.COM ${arg79}b"
expect_check has_line TAVREL.LOG \
  "^Returned from File :PRTTAIL.COM ${arg79}b with ERRORCODE -[0-9]+ .\$"
expect_check not_in_file '[ a' "$DRIVE/OUT/${DOS_CASE}R2"

# A search path of 64 characters is searched; one of 65 is not.
begin_case search_path_limit
deep='A1234567\B1234567\C1234567\D1234567\E1234567'
mkdir -p "$WORK/${deep//\\//}"
dated_file "${deep//\\//}/F123456.TXT" 6 "2001-02-03 04:05:00"
dated_file "${deep//\\//}/F1234567.TXT" 7 "2001-02-03 04:05:00"
spec64="$WORK_DOS\\$deep\\F123456.TXT"
spec65="$WORK_DOS\\$deep\\F1234567.TXT"
run_dos "/D:$spec64"
run_dos "/D:$spec65"
expect_rc 0
with_lines expect_file TAVREL.LOG < <(
  entry "/D:$spec64" "Files matching :$spec64" \
    "F123456.TXT         6 02-03-01 04:05a"
  entry "/D:$spec65" "Files matching :$spec65")
expect_check test "${#spec64}" = 64

# A directory of thousands of files lists whole. (It takes FreeDOS a while:
# a boot of its own runs beside the others.)
begin_case large_directory
own_boot 120
mkdir "$WORK/MANY"
count=$([ "$HOST" = freedos ] && echo 5000 || echo 3000)
(
  cd "$WORK/MANY" || exit 1
  for ((i = 1; i <= count; i++)); do
    : >"F$i.TXT"
  done
  # A few with contents, so that sizes are seen too.
  for ((i = 1; i <= count; i += 997)); do printf '%*s' "$i" "" >"F$i.TXT"; done
  touch -d "1999-12-31 23:58:00" ./*
)
run_dos 'many /D:MANY\*.TXT'
expect_rc 0
expect_lines TAVREL.LOG < <(
  printf '%s\n' "$SEP" "<now>" 'many /D:MANY\*.TXT' 'Files matching :MANY\*.TXT'
  for ((i = 1; i <= count; i++)); do
    size=0
    (((i - 1) % 997 == 0)) && size=$i
    printf '%-13s%8d 12-31-99 11:58p\n' "F$i.TXT" "$size"
  done)

# /O into a subdirectory with either separator, by a relative and by a full
# name; a missing directory and a missing drive keep the log where it was.
begin_case log_location_on_dos
mkdir "$WORK/SUB"
for switch in '/O:SUB\A.LOG' '/O:SUB/B.LOG' "/O:$WORK_DOS\\SUB\\C.LOG" \
  "/o:${WORK_DOS,,}\\sub\\d.log" '/O:C:\NODIR\E.LOG' '/O:Q:\F.LOG' \
  '/O:NODIR\G.LOG'; do
  run_dos "$switch"
  expect_rc 0
done
with_lines expect_file SUB/A.LOG < <(entry '/O:SUB\A.LOG')
with_lines expect_file SUB/B.LOG < <(entry '/O:SUB/B.LOG')
with_lines expect_file SUB/C.LOG < <(entry "/O:$WORK_DOS\\SUB\\C.LOG")
with_lines expect_file SUB/D.LOG < <(entry "/o:${WORK_DOS,,}\\sub\\d.log")
with_lines expect_file TAVREL.LOG < <(
  entry '/O:C:\NODIR\E.LOG'; entry '/O:Q:\F.LOG'; entry '/O:NODIR\G.LOG')

# Free space: a missing drive reports 0, the current drive and C: a figure.
begin_case free_space_on_dos
run_dos '/A:Q /a:c /A /A:1'
expect_rc 0
with_lines expect_file TAVREL.LOG < <(
  entry '/A:Q /a:c /A /A:1' \
    "Disk space : 0  bytes available on drive Q" \
    "Disk space : <free>  bytes available on drive c" \
    "Disk space : <free>  bytes available on drive " \
    "Disk space : 0  bytes available on drive 1")

# The longest tail the shell passes: DOSBox keeps 126 bytes (the blank
# after the program name and 125 typed), FreeCOM refuses a line with more
# than 124 and passes those whole. Past 40 words nothing is a switch.
begin_case longest_tail
typed=$(printf 'T%03d' $(seq 1 40) | head -c 130)
if [ "$HOST" = dosbox ]; then kept=${typed:0:125}; else typed=${typed:0:124}; kept=$typed; fi
run_dos "$typed"
expect_rc 0
words40=$(printf 'w %.0s' $(seq 1 40))
run_dos "${words40}/E:9"
expect_rc 0
run_dos "${words40#w }/E:9"
expect_rc 9
with_lines expect_file TAVREL.LOG < <(
  entry "$kept"; entry "${words40}/E:9"
  entry "${words40#w }/E:9" "ERRORLEVEL set on exit is:  9 ")

# Checks made after the machine has run; FILE is relative to WORK.
has_line() { grep -qE -- "$2" "$(dos_path "$WORK" "$1")"; }
# The file begins with these lines (masked as compare masks them).
starts_with_lines() {
  local file=$1
  shift
  cmp -s <(printf '%s\r\n' "$@") \
    <(masked "$(dos_path "$WORK" "$file")" | head -n $#)
}
not_in_file() { ! grep -qF -- "$1" "$2"; }
starts_with() {
  cmp -s "$1" <(head -c "$(stat -c %s "$1")" "$(dos_path "$WORK" "$2")")
}
ends_with_a_line_end() {
  [ "$(tail -c 2 "$(dos_path "$WORK" "$1")" | od -An -tx1 | tr -d ' ')" = 0d0a ]
}

# A log whose listing stopped at the memory budget: the header, the heading,
# K distinct entries of the listed files, "Files not listed : M " with
# K + M = TOTAL and both above 0, and right after it the line NEXT:
# listed_in_part FILE TOTAL NEXT
listed_in_part() {
  local log total=$2 next=$3 listed left
  log=$(dos_path "$WORK" "$1")
  listed=$(grep -cE $'^F[0-9]+\.TXT +0 [0-9-]{8} [0-9:]{5}[ap]\r$' "$log")
  [ "$(grep -E '^F[0-9]+\.TXT ' "$log" | sort -u | wc -l)" = "$listed" ] ||
    return 1
  left=$(sed -nE 's/^Files not listed : ([0-9]+) \r$/\1/p' "$log")
  echo "    listed $listed, left out ${left:-none}"
  [ -n "$left" ] && [ "$listed" -gt 0 ] && [ "$left" -gt 0 ] &&
    [ $((listed + left)) = "$total" ] &&
    [ "$(grep -A1 '^Files not listed : ' "$log")" = \
      "Files not listed : $left "$'\r\n'"$next"$'\r' ]
}

# A processor older than the 386 (a test build that takes that way on any
# processor): one line, exit code 255, nothing else done.
begin_case old_processor_refused
cp "$(dirname "$PROGRAM")/OLDCPU.EXE" "$WORK/OLDCPU.EXE"
DOS_PROGRAM="$WORK_DOS\\OLDCPU.EXE" run_dos 'x /E:3'
expect_rc 255
expect_screen "TAVREL needs a 386 or later"
expect_missing TAVREL.LOG

# A child that changes the current directory, or the current drive: the
# rest of the entry still goes to the log the run opened.
begin_case child_changes_directory_and_drive
# The log opened again on the empty A: would wait at the system's question.
own_boot 60
add_helpers chdir
mkdir "$WORK/OTHER"
other_drive=$([ "$HOST" = freedos ] && echo A: || echo Z:)
run_dos "/N:CHDIR.COM $WORK_DOS\\OTHER"
AFTER_RUN=('C:')
run_dos "/E:2 /N:CHDIR.COM $other_drive"
expect_rc 2
with_lines expect_file TAVREL.LOG < <(
  entry "/N:CHDIR.COM $WORK_DOS\\OTHER" "Execute File :CHDIR.COM $WORK_DOS\\OTHER" \
    "Returned from File :CHDIR.COM $WORK_DOS\\OTHER with ERRORCODE  0 "
  entry "/E:2 /N:CHDIR.COM $other_drive" "Execute File :CHDIR.COM $other_drive" \
    "Returned from File :CHDIR.COM $other_drive with ERRORCODE  0 " \
    "ERRORLEVEL set on exit is:  2 ")
expect_only tavrel.log chdir.com other

# /R and /N run programs only: an existing file that is no .COM or .EXE (a
# batch file, a text file, a name without an extension) is refused with
# DOS's "bad format" before it starts, where DOS would run it as code.
begin_case not_a_program_refused
own_boot 60
printf 'ECHO ran>RAN.TXT\r\n' >"$WORK/JOB.BAT"
printf 'notes\r\n' >"$WORK/NOTES.TXT"
cp "$WORK/NOTES.TXT" "$WORK/NOTES"
for failure in "/R:JOB.BAT -245 11" "/R:notes.txt -245 11" "/R:NOTES -245 11" \
  "/N:JOB.BAT -245 0"; do
  read -r switch code rc <<<"$failure"
  run_dos "$switch"
  expect_rc "$rc"
  if [ "$rc" = 0 ]; then level=(); else
    level=("ERRORLEVEL set on exit is: $code "); fi
  with_lines expect_screen "$BANNER" < <(
    entry "$switch" "Execute File :${switch:3}" \
      "Returned from File :${switch:3} with ERRORCODE $code " "${level[@]}")
done
expect_missing RAN.TXT

# Memory for a child: what a child gets under /R, and after a listing of
# many files, beside what it gets from the shell; TAVREL keeps no more
# than MEMORY_KEPT_BOUND bytes meanwhile: its resident part where its image
# goes to XMS or EMS (DOSBox, unless both are off), else its image up to
# the heap's last block in use (FreeDOS as booted here has neither).
SWAPPED_KEPT_BOUND=3072
if [ "$HOST" = dosbox ] && [[ ${TAVREL_DOSBOX_CONF:-} != *ems=false* ]]; then
  MEMORY_KEPT_BOUND=$SWAPPED_KEPT_BOUND
else
  MEMORY_KEPT_BOUND=51200
fi
begin_case child_gets_the_memory
add_helpers memfree xmsfree
mkdir "$WORK/MANY"
(cd "$WORK/MANY" && for ((i = 1; i <= 1000; i++)); do : >"F$i.TXT"; done)
run_batch 'MEMFREE.COM >DIRECT.TXT' 'XMSFREE.COM >XMS1.TXT'
run_dos '/R:MEMFREE.COM'
expect_rc 0
expect_check kept_at_most DIRECT.TXT "$SCREEN" "$MEMORY_KEPT_BOUND"
run_dos 'listed /D:MANY\*.TXT /R:MEMFREE.COM'
expect_rc 0
run_batch 'XMSFREE.COM >XMS2.TXT'
expect_check kept_at_most DIRECT.TXT "$SCREEN" "$MEMORY_KEPT_BOUND"
# The XMS and EMS memory the runs held is free again.
expect_check cmp -s "$WORK/XMS1.TXT" "$WORK/XMS2.TXT"

# A child that writes into all the memory it gets, one that stays
# resident just above TAVREL's block, and TAVREL nested under /R: each
# entry still ends whole, and the run after it still starts a child.
begin_case children_that_use_the_memory
add_helpers memfree stayres exitwith
run_dos '/R:MEMFREE.COM F'
expect_rc 0
run_dos '/R:EXITWITH.COM 3'
expect_rc 3
run_dos '/R:STAYRES.COM'
expect_rc 0
run_dos '/R:EXITWITH.COM 4'
expect_rc 4
three='C:\TAVREL.EXE three /R:EXITWITH.COM 5'
two="C:\\TAVREL.EXE two /R:$three"
run_dos "one /R:$two"
expect_rc 5
with_lines expect_file TAVREL.LOG < <(
  entry '/R:MEMFREE.COM F' 'Execute File :MEMFREE.COM F' \
    'Returned from File :MEMFREE.COM F with ERRORCODE  0 '
  entry '/R:EXITWITH.COM 3' 'Execute File :EXITWITH.COM 3' \
    'Returned from File :EXITWITH.COM 3 with ERRORCODE  3 ' \
    'ERRORLEVEL set on exit is:  3 '
  entry '/R:STAYRES.COM' 'Execute File :STAYRES.COM' \
    'Returned from File :STAYRES.COM with ERRORCODE  0 '
  entry '/R:EXITWITH.COM 4' 'Execute File :EXITWITH.COM 4' \
    'Returned from File :EXITWITH.COM 4 with ERRORCODE  4 ' \
    'ERRORLEVEL set on exit is:  4 '
  entry "one /R:$two" "Execute File :$two"
  entry "two /R:$three" "Execute File :$three"
  entry 'three /R:EXITWITH.COM 5' 'Execute File :EXITWITH.COM 5' \
    'Returned from File :EXITWITH.COM 5 with ERRORCODE  5 ' \
    'ERRORLEVEL set on exit is:  5 '
  printf '%s\n' "Returned from File :$three with ERRORCODE  5 " \
    'ERRORLEVEL set on exit is:  5 ' \
    "Returned from File :$two with ERRORCODE  5 " \
    'ERRORLEVEL set on exit is:  5 ')

# A child that stays resident holding all memory but 20 KiB: where the
# image went to XMS or EMS it cannot come back, and the resident part
# gives that memory back, writes the end line to the screen and the log,
# and ends with 255; where the block was only cut, the run goes on in it.
# The machine is left with little memory: DOSBox runs this case last, and
# FreeDOS in a boot of its own.
begin_case child_takes_the_memory
own_boot 60
add_helpers eatmem xmsfree
run_batch 'XMSFREE.COM >XMS1.TXT'
run_dos '/R:EATMEM.COM 20'
run_batch 'XMSFREE.COM >XMS2.TXT'
if [ "$MEMORY_KEPT_BOUND" = "$SWAPPED_KEPT_BOUND" ]; then expect_rc 255
else expect_rc 0; fi
child_lines=('Execute File :EATMEM.COM 20'
  'Returned from File :EATMEM.COM 20 with ERRORCODE  0 ')
with_lines expect_file TAVREL.LOG < <(
  entry '/R:EATMEM.COM 20' "${child_lines[@]}")
with_lines expect_screen < <(screen_of '/R:EATMEM.COM 20' "${child_lines[@]}")
expect_check cmp -s "$WORK/XMS1.TXT" "$WORK/XMS2.TXT"

# The figure a child reports under TAVREL (the last number on the screen
# SCREEN) is at most LIMIT bytes below the one in FILE, from the shell:
# kept_at_most FILE SCREEN LIMIT
kept_at_most() {
  local direct under
  direct=$(tr -d '\r' <"$(dos_path "$WORK" "$1")" | grep -E '^[0-9]+$' | tail -1)
  under=$(tr -d '\r' <"$2" | grep -E '^[0-9]+$' | tail -1)
  echo "    child's memory: $direct from the shell, ${under:-none} under TAVREL"
  [ -n "$direct" ] && [ -n "$under" ] && [ $((direct - under)) -le "$3" ]
}

# A child that appends to the log while it runs (the log is closed
# meanwhile): the rest of the entry goes on after what the child wrote, on
# a line of its own after a line it left unfinished, and over a Ctrl-Z tail
# it left, as a run's first line does.
begin_case child_leaves_the_log_unfinished
add_helpers appendx
for text in partial 'done#~~'; do
  run_dos "/N:APPENDX.COM TAVREL.LOG $text"
  expect_rc 0
done
with_lines expect_file TAVREL.LOG < <(
  for text in partial 'done#~~'; do
    entry "/N:APPENDX.COM TAVREL.LOG $text" \
      "Execute File :APPENDX.COM TAVREL.LOG $text"
    printf '%s\n' "${text%%#*}" \
      "Returned from File :APPENDX.COM TAVREL.LOG $text with ERRORCODE  0 "
  done)

# A child that renames or deletes the log: the rest of the entry goes to a
# log made anew by its name, the exit-level line included; what came before
# stays where the child left it.
begin_case child_takes_the_log_away
add_helpers rename
run_dos '/E:3 /N:RENAME.COM TAVREL.LOG OLD.LOG'
expect_rc 3
run_dos '/O:GONE.LOG /E:4 /N:RENAME.COM GONE.LOG'
expect_rc 4
with_lines expect_file OLD.LOG < <(
  entry '/E:3 /N:RENAME.COM TAVREL.LOG OLD.LOG' \
    'Execute File :RENAME.COM TAVREL.LOG OLD.LOG')
expect_file TAVREL.LOG \
  'Returned from File :RENAME.COM TAVREL.LOG OLD.LOG with ERRORCODE  0 ' \
  'ERRORLEVEL set on exit is:  3 '
expect_file GONE.LOG \
  'Returned from File :RENAME.COM GONE.LOG with ERRORCODE  0 ' \
  'ERRORLEVEL set on exit is:  4 '

# A device name is no program: it is refused as a missing file before DOS
# would load it (which waits on the device, or runs what it reads), in any
# directory and with any extension.
begin_case device_names_are_no_programs
mkdir "$WORK/SUB"
for switch in /N:NUL /R:CON /R:NUL.COM /N:PRN "/N:$WORK_DOS\\SUB\\NUL.EXE" \
  /N:LPT1; do
  run_dos "$switch"
  level=()
  if [ "${switch:1:1}" = R ]; then
    expect_rc 2
    level=("ERRORLEVEL set on exit is: -254 ")
  else
    expect_rc 0
  fi
  with_lines expect_screen "$BANNER" < <(
    entry "$switch" "Execute File :${switch:3}" \
      "Returned from File :${switch:3} with ERRORCODE -254 " "${level[@]}")
done

# /O through ".." to the root names a log there as in any directory:
# C:\R.LOG from C:\Cnnn, C:\Z.LOG from C:\Cnnn\B; and one level up from
# C:\Cnnn\B, Cnnn's S.LOG. The logs in the root are copied into WORK.
begin_case log_up_to_the_root
mkdir "$WORK/B"
run_dos '/O:..\R.LOG'
DOS_DIR=B run_dos '/O:..\..\Z.LOG'
DOS_DIR=B run_dos '/O:..\S.LOG'
expect_rc 0
run_batch 'COPY \R.LOG R.LOG' 'DEL \R.LOG' 'COPY \Z.LOG Z.LOG' 'DEL \Z.LOG'
with_lines expect_file R.LOG < <(entry '/O:..\R.LOG')
with_lines expect_file Z.LOG < <(entry '/O:..\..\Z.LOG')
with_lines expect_file S.LOG < <(entry '/O:..\S.LOG')
expect_only b r.log z.log s.log

[ "$HOST" = freedos ] || return 0

# FreeDOS only: the real free space of the disk, the system's hidden files,
# and drives without a diskette, each in a boot of its own.
begin_case free_space_of_the_disk
own_boot 30
run_dos '/A:C'
expect_rc 0
with_lines expect_file TAVREL.LOG < <(
  entry '/A:C' "Disk space : <free>  bytes available on drive C")
expect_free_between TAVREL.LOG

begin_case system_files_listed
kernel_size=$(stat -c %s "$FREEDOS_DIR/KERNEL.SYS")
kernel_stamp=$(date -r "$FREEDOS_DIR/KERNEL.SYS" '+%m-%d-%y %I:%M%p' |
  sed 's/AM$/a/; s/PM$/p/')
run_dos '/D:C:\KERNEL.SYS'
expect_rc 0
with_lines expect_file TAVREL.LOG < <(
  entry '/D:C:\KERNEL.SYS' 'Files matching :C:\KERNEL.SYS' \
    "$(printf '%-13s%8d %s' KERNEL.SYS "$kernel_size" "$kernel_stamp")")

# A read-only log is left as it is, every line still shown; hidden and
# system files are listed like the others.
begin_case read_only_log_and_hidden_files
printf 'old\r\n' >"$WORK/TAVREL.LOG"
dos_attrib +r TAVREL.LOG
dated_file HIDDEN.TXT 1 "2001-02-03 04:05:00"
dated_file SYSTEM.TXT 22 "2001-02-03 16:05:00"
dos_attrib +h HIDDEN.TXT
dos_attrib +s SYSTEM.TXT
run_dos 'read only /D:H*.TXT /D:S*.TXT /E:3'
expect_rc 3
expect_screen "$BANNER" "$SEP" "<now>" 'read only /D:H*.TXT /D:S*.TXT /E:3' \
  'Files matching :H*.TXT' "$(printf '%-13s%8d 02-03-01 04:05a' HIDDEN.TXT 1)" \
  'Files matching :S*.TXT' "$(printf '%-13s%8d 02-03-01 04:05p' SYSTEM.TXT 22)" \
  "ERRORLEVEL set on exit is:  3 "
expect_file TAVREL.LOG "old"

# No diskette in A:, and B: the same drive as A:: the run finishes, reports
# 0 and the heading alone, and keeps its log, without asking anything.
for drive in A B; do
  for action in "/A:$drive Disk space : 0  bytes available on drive $drive" \
    "/D:$drive:\\*.* Files matching :$drive:\\*.*" "/O:$drive:\\X.LOG"; do
    switch=${action%% *}
    begin_case "empty_drive_${drive}_${switch:1:1}"
    # A boot of its own: a wrong answer to the critical error would wait
    # at the system's question or walk a garbage FAT for ever.
    own_boot 90
    run_dos "before $switch after"
    expect_rc 0
    if [ "$switch" = "$action" ]; then said=(); else said=("${action#* }"); fi
    with_lines expect_file TAVREL.LOG < <(
      entry "before $switch after" "${said[@]}")
    with_lines expect_screen < <(screen_of "before $switch after" "${said[@]}")
  done
done

# Every guarded service twice, in one run and across two runs, on the empty
# A: and on B:, the same drive: each ends, none asks anything. (A failed
# read answered Ignore made the kernel take garbage for the drive's FAT.)
for drive in A B; do
  for pair in "AA:/A:$drive /A:$drive" "DA:/D:$drive:\\*.* /A:$drive" \
    "AO:/A:$drive /O:$drive:\\X.LOG" "runs:runs"; do
    begin_case "empty_drive_${drive}_twice_${pair%%:*}"
    pair=${pair#*:}
    own_boot 90
    space="Disk space : 0  bytes available on drive $drive"
    if [ "$pair" = runs ]; then
      run_dos "a /A:$drive"
      run_dos "b /A:$drive"
    else
      run_dos "$pair"
    fi
    expect_rc 0
    with_lines expect_file TAVREL.LOG < <(
      case $pair in
        runs) entry "a /A:$drive" "$space"; entry "b /A:$drive" "$space" ;;
        /D*) entry "$pair" "Files matching :$drive:\\*.*" "$space" ;;
        "/A:$drive /A:$drive") entry "$pair" "$space" "$space" ;;
        *) entry "$pair" "$space" ;;
      esac)
  done
done

# A program on the empty A: is checked under TAVREL's own answer before it
# starts: a failed start with 83 (fail on critical error), nothing asked.
begin_case child_on_an_empty_drive
own_boot 60
run_dos '/R:A:\X.COM'
expect_rc 83
with_lines expect_file TAVREL.LOG < <(
  entry '/R:A:\X.COM' 'Execute File :A:\X.COM' \
    'Returned from File :A:\X.COM with ERRORCODE -173 ' \
    'ERRORLEVEL set on exit is: -173 ')

# One floppy drive with a diskette: after /A:B the drive is A:'s again, so
# a DIR A: that comes next asks for no other diskette.
begin_case drive_owner_given_back
own_boot 60
floppy_disk rw
printf 'hello\r\n' >"$FLOPPY_DIR/HELLO.TXT"
run_dos 'owner /A:B /D:B:\*.TXT'
run_batch 'DIR A:\ >\OUT\DIRA.TXT'
expect_rc 0
expect_check has_line TAVREL.LOG '^Disk space : [0-9]+  bytes available on drive B'
expect_check has_line TAVREL.LOG '^HELLO    TXT|^HELLO\.TXT'
expect_check grep -q HELLO "$DRIVE/OUT/DIRA.TXT"

# A log on B:, the same drive as A:, around a child: B: is given back
# before the child and claimed again for the log's lines after it.
begin_case log_on_b_around_a_child
own_boot 60
floppy_disk rw
mkdir "$FLOPPY_DIR/SUB"
add_helpers exitwith
run_dos '/O:B:\SUB\X.LOG /R:EXITWITH.COM 3'
run_batch 'DIR A:\ >\OUT\DIRB.TXT'
expect_rc 3
with_lines expect_floppy_file SUB/X.LOG < <(
  entry '/O:B:\SUB\X.LOG /R:EXITWITH.COM 3' \
    'Execute File :EXITWITH.COM 3' \
    'Returned from File :EXITWITH.COM 3 with ERRORCODE  3 ' \
    'ERRORLEVEL set on exit is:  3 ')
expect_check grep -q SUB "$DRIVE/OUT/DIRB.TXT"

# A child whose program file is on B:, the same drive as A:: B: keeps its
# claim through the start, and A: is the owner again after the run.
begin_case child_on_b
own_boot 60
floppy_disk rw
cp "$HELPERS/EXITWITH.COM" "$FLOPPY_DIR/EXITWITH.COM"
run_dos '/R:B:\EXITWITH.COM 4'
run_batch 'DIR A:\ >\OUT\DIRC.TXT'
expect_rc 4
with_lines expect_file TAVREL.LOG < <(
  entry '/R:B:\EXITWITH.COM 4' 'Execute File :B:\EXITWITH.COM 4' \
    'Returned from File :B:\EXITWITH.COM 4 with ERRORCODE  4 ' \
    'ERRORLEVEL set on exit is:  4 ')
expect_check grep -q EXITWITH "$DRIVE/OUT/DIRC.TXT"

# A log on a write-protected diskette, new and existing, and one on a
# device that fails (no printer port): every line still shown, the exit
# level kept, nothing asked.
for log in NEW OLD PRN; do
  begin_case "log_that_cannot_be_written_$log"
  own_boot 60
  if [ "$log" = PRN ]; then
    target=PRN
  else
    # In a directory: the /O check takes an empty root for none.
    target="A:\\SUB\\$log.LOG"
    floppy_disk ro
    mkdir "$FLOPPY_DIR/SUB"
    [ "$log" = NEW ] || printf 'old\r\n' >"$FLOPPY_DIR/SUB/OLD.LOG"
  fi
  run_dos "protected /O:$target /A:Q /E:4"
  expect_rc 4
  with_lines expect_screen < <(
    screen_of "protected /O:$target /A:Q /E:4" \
      "Disk space : 0  bytes available on drive Q" \
      "ERRORLEVEL set on exit is:  4 ")
  case $log in
    OLD) expect_floppy_file SUB/OLD.LOG old ;;
    NEW)
      expect_check test -d "$SCRATCH/floppy-$DOS_CASE.back/SUB"
      expect_check test ! -e "$SCRATCH/floppy-$DOS_CASE.back/SUB/NEW.LOG" ;;
  esac
  expect_missing TAVREL.LOG
done

# The screen on a device that fails (a serial port the machine lacks): a
# critical error outside the guarded services gets TAVREL's answer too, so
# the run asks nothing (the system's question would hold the machine till
# its time limit), skips the lines the device refuses and logs its entry.
begin_case screen_on_a_port_that_is_not_there
own_boot 60
run_batch '>COM2 C:\TAVREL.EXE to the port'
run_dos 'after it'
expect_rc 0
with_lines expect_file TAVREL.LOG < <(entry 'to the port'; entry 'after it')

# A child run through the shell: the way to run a batch file.
begin_case batch_file_through_the_shell
own_boot 60
printf 'MD RAN\r\n' >"$WORK/JOB.BAT"
run_dos '/R:C:\COMMAND.COM /C JOB.BAT'
expect_rc 0
expect_check test -d "$WORK/RAN"
with_lines expect_file TAVREL.LOG < <(
  entry '/R:C:\COMMAND.COM /C JOB.BAT' \
    'Execute File :C:\COMMAND.COM /C JOB.BAT' \
    'Returned from File :C:\COMMAND.COM /C JOB.BAT with ERRORCODE  0 ')

# Ctrl-C during a long listing: the run ends at the next line boundary with
# exit code 130, its log holds the entry's lines up to there, whole.
begin_case ctrl_c_during_a_listing
own_boot 120
add_helpers signal
mkdir "$WORK/MANY"
# The listing takes seconds on the emulated machine; the key comes well
# after TAVREL has started and well before the listing ends.
(cd "$WORK/MANY" && for ((i = 1; i <= 5000; i++)); do : >"F$i.TXT"; done)
ctrl_c_after 1.5
run_batch 'BREAK ON' 'SIGNAL.COM'
run_dos 'stopped /D:MANY\*.TXT /A:Q'
run_batch 'BREAK OFF'
expect_rc 130
with_lines expect_check starts_with_lines TAVREL.LOG < <(
  entry 'stopped /D:MANY\*.TXT /A:Q' 'Files matching :MANY\*.TXT')
expect_check ends_with_a_line_end TAVREL.LOG
expect_check not_in_file "Disk space" "$WORK/TAVREL.LOG"

# Ctrl-C while a child runs: the child's own handling ends it, its end is
# logged as 130 and the run goes on.
begin_case ctrl_c_during_a_child
own_boot 90
add_helpers spin
ctrl_c_after 2
run_dos 'child /R:SPIN.COM'
expect_rc 130
with_lines expect_file TAVREL.LOG < <(
  entry 'child /R:SPIN.COM' 'Execute File :SPIN.COM' \
    'Returned from File :SPIN.COM with ERRORCODE  130 ' \
    'ERRORLEVEL set on exit is:  130 ')

# A full disk cuts the log's writes short: the run still ends as usual with
# every line on the screen, what the log held stays as it was, and the log
# holds whole lines only.
begin_case log_on_a_full_disk
own_boot 60
# 1,998 bytes of old lines: the log's cluster has 50 bytes left, too few
# for the separator line. The one free cluster takes the screen (its first
# line comes before the log is opened); the disk is emptied again before
# the exit code is written down.
old="$SCRATCH/old-$DOS_CASE"
for i in $(seq 1 27); do printf '%072d\r\n' "$i"; done >"$old"
cp "$old" "$WORK/TAVREL.LOG"
fill_disk 2048
AFTER_RUN=('DEL C:\FILL.DAT')
run_dos 'full disk /A:C'
expect_rc 0
with_lines expect_screen < <(
  screen_of 'full disk /A:C' "Disk space : 0  bytes available on drive C")
expect_check starts_with "$old" TAVREL.LOG
expect_check ends_with_a_line_end TAVREL.LOG

# With little memory left, a listing of many files shows the entries that
# fitted and says how many it left out, and the run goes on to its end.
# Then the memory the listing held is given back: a child still starts.
for after in "/A:Q" "/R:EXITWITH.COM 5"; do
  if [ "$after" = /A:Q ]; then
    begin_case listing_past_the_memory_budget
  else
    begin_case memory_given_back_after_a_listing
  fi
  own_boot 90
  add_helpers eatmem exitwith
  mkdir "$WORK/MANY"
  (cd "$WORK/MANY" && for ((i = 1; i <= 5000; i++)); do : >"F$i.TXT"; done)
  run_batch 'EATMEM.COM 110'
  run_dos "tight /D:MANY\\*.TXT $after"
  if [ "$after" = /A:Q ]; then
    expect_rc 0
    expect_check listed_in_part TAVREL.LOG 5000 \
      "Disk space : 0  bytes available on drive Q"
  else
    expect_rc 5
    expect_check has_line TAVREL.LOG \
      $'^Returned from File :EXITWITH.COM 5 with ERRORCODE  5 \r$'
  fi
done

# The control case: a program with no handler of its own touches the empty
# drive and waits at the system's question; only the time limit ends it.
# The machine got as far as the program (a slow machine cannot pass for a
# prompt), and the program never came back.
begin_case prompt_is_seen_as_a_timeout
own_boot 15
add_helpers toucha
run_batch 'ECHO started>\OUT\TOUCHA.GO' '>\OUT\TOUCHA TOUCHA.COM'
expect_timeout
expect_check test -s "$DRIVE/OUT/TOUCHA.GO"
expect_check not_in_file answered "$DRIVE/OUT/TOUCHA"

# The image cannot come back: a child stays resident holding all memory
# but 30 KiB while the image is in XMS (the test driver XMSDRV.COM, which
# serves the swap from conventional memory). The end line still goes the
# guarded way, from the resident part: with a log on B:, the same drive as
# A:, the letter claims the drive first and gives it back after; with the
# program on B:, its claim is given back at the end; the diskette taken
# out during the child fails the log quietly; a disk that takes only part
# of the line gets none of it. Nothing asks; the run ends with 255.
lost_image_case() {
  begin_case "lost_image_$1"
  own_boot 60
  add_helpers xmsdrv eatmem
  run_batch 'XMSDRV.COM 128'
  child="EATMEM.COM 30${3:+ $3}"
  tail="${2:-}${2:+ }/R:$child"
  lost_lines=("Execute File :$child"
    "Returned from File :$child with ERRORCODE  0 ")
}
lost_image_case log_on_b '/O:B:\SUB\X.LOG'
floppy_disk rw
mkdir "$FLOPPY_DIR/SUB"
run_dos "$tail"
run_batch "DIR A:\\ >\\OUT\\${DOS_CASE}D.TXT"
expect_rc 255
with_lines expect_floppy_file SUB/X.LOG < <(entry "$tail" "${lost_lines[@]}")
expect_check grep -q SUB "$DRIVE/OUT/${DOS_CASE}D.TXT"

lost_image_case program_on_b
floppy_disk rw
cp "$HELPERS/EATMEM.COM" "$FLOPPY_DIR/EATMEM.COM"
run_dos '/R:B:\EATMEM.COM 30'
run_batch "DIR A:\\ >\\OUT\\${DOS_CASE}D.TXT"
expect_rc 255
with_lines expect_file TAVREL.LOG < <(
  entry '/R:B:\EATMEM.COM 30' 'Execute File :B:\EATMEM.COM 30' \
    'Returned from File :B:\EATMEM.COM 30 with ERRORCODE  0 ')
expect_check grep -q EATMEM "$DRIVE/OUT/${DOS_CASE}D.TXT"

lost_image_case diskette_taken_out '/O:A:\SUB\X.LOG' W
floppy_disk rw
mkdir "$FLOPPY_DIR/SUB"
eject_after 0.5
run_dos "$tail"
expect_rc 255
with_lines expect_screen < <(screen_of "$tail" "${lost_lines[@]}")
with_lines expect_floppy_file SUB/X.LOG < <(entry "$tail" "${lost_lines[0]}")

lost_image_case full_disk
# 1,850 bytes of old lines: the log's cluster has 198 bytes left, room for
# the entry's first block (149 bytes) and not for the end line after it.
old="$SCRATCH/old-$DOS_CASE"
for i in $(seq 1 25); do printf '%072d\r\n' "$i"; done >"$old"
cp "$old" "$WORK/TAVREL.LOG"
fill_disk 2048
AFTER_RUN=('DEL C:\FILL.DAT')
run_dos '/R:EATMEM.COM 30'
expect_rc 255
with_lines expect_screen < <(screen_of '/R:EATMEM.COM 30' "${lost_lines[@]}")
with_lines expect_file TAVREL.LOG < <(
  for i in $(seq 1 25); do printf '%072d\n' "$i"; done
  entry '/R:EATMEM.COM 30' "${lost_lines[0]}")

# Ctrl-C pressed just as a child ends (a hook the child leaves puts it in
# the keyboard buffer at the first DOS call after it): TAVREL's own Ctrl-C
# handler is in force again before that call, with the image in place and
# with it swapped out to XMS, so the run logs the child's end, ends with
# 130 and gives the XMS memory back; the shell asks nothing.
begin_case ctrl_c_as_the_child_ends
own_boot 60
add_helpers ctrlcnxt xmsdrv xmsfree
run_batch 'BREAK ON'
run_dos 'in place /R:CTRLCNXT.COM'
expect_rc 130
run_batch 'XMSDRV.COM 128' 'XMSFREE.COM >XMS1.TXT'
run_dos 'swapped /R:CTRLCNXT.COM'
expect_rc 130
run_batch 'XMSFREE.COM >XMS2.TXT' 'BREAK OFF'
with_lines expect_file TAVREL.LOG < <(
  for run in 'in place' swapped; do
    entry "$run /R:CTRLCNXT.COM" 'Execute File :CTRLCNXT.COM' \
      'Returned from File :CTRLCNXT.COM with ERRORCODE  0 '
  done)
expect_check cmp -s "$WORK/XMS1.TXT" "$WORK/XMS2.TXT"

# With XMS (the test driver) a child gets all but the resident part of
# what it gets from the shell, on a genuine kernel too.
begin_case child_gets_the_memory_with_xms
own_boot 60
add_helpers xmsdrv memfree
run_batch 'XMSDRV.COM 128' 'MEMFREE.COM >DIRECT.TXT'
run_dos '/R:MEMFREE.COM'
expect_rc 0
expect_check kept_at_most DIRECT.TXT "$SCREEN" "$SWAPPED_KEPT_BOUND"
