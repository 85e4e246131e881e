# The DOS hosts of the end-to-end cases: DOSBox and FreeDOS in QEMU. Sourced
# by tests/e2e/case_lib.sh when the host is "dosbox" or "freedos":
#
#   shared_cases.sh dosbox|freedos TAVREL.EXE HELPERS_DIR
#
# HELPERS_DIR holds the child programs of tests/dos/helpers as .COM files,
# as the dos preset assembles them (tests/dos/CMakeLists.txt: the build's
# dos-helpers folder). A DOS machine cannot be driven one command at a
# time, so the cases are recorded first and run later: every run_tavrel
# becomes lines of one batch file, every expectation is kept, and
# `finish` (host_finish) adds the DOS host's own cases
# (tests/dos/dos_cases.sh), runs the batch file on the machine, reads the
# results back and only then checks them.
#
# On the machine, C:\ is the folder DRIVE: C:\TAVREL.EXE, one folder
# C:\Cnnn per case (WORK, WORK_DOS) and C:\OUT for what the runs leave: the
# screen of run k of case n as C:\OUT\CnnnRk and its exit code, read back by
# IF ERRORLEVEL, as CnnnRk.RC. File names are compared without regard to
# case, as DOS names them.
#
# FreeDOS boots run TAVREL_DOS_JOBS (4) at a time; TAVREL_DOS_VERBOSE=1
# shows each boot's status and time; TAVREL_DOS_KEEP=1 keeps the files.
#
# Beyond the calls case_lib.sh has every host define:
#   run_dos TAIL       runs the program with this command tail, as typed
#   run_batch LINE...  puts lines of its own in the batch file, in WORK
#   AFTER_RUN=(LINE...)
#                      batch lines that the next run_dos runs right after
#                      the program, before its exit code is read back
#   own_boot SECS      (FreeDOS) runs this case in a boot of its own, stopped
#                      after SECS seconds: for cases that could wait forever
#                      or take long (DOSBox runs them with the others)
#   fill_disk BYTES    (FreeDOS, in a boot of its own) leaves only BYTES
#                      free on the disk, by a file C:\FILL.DAT
#   dos_attrib ATTR FILE
#                      (FreeDOS) sets a DOS attribute (+r, +h, +s) of FILE
#                      in WORK on the disk
#   floppy_disk rw|ro  (FreeDOS, in a boot of its own) A: holds a 1.44 MB
#                      diskette, write-protected with ro, with the files
#                      the case puts in FLOPPY_DIR; expect_floppy_file FILE
#                      LINE... checks a file on it after the boot
#   ctrl_c_after SECS  (FreeDOS, in a boot of its own) Ctrl-C is pressed
#                      SECS seconds after the machine runs SIGNAL.COM or
#                      SPIN.COM (add_helpers signal spin)
#   eject_after SECS   (FreeDOS, with floppy_disk) the diskette is taken out
#                      of A: SECS seconds after the machine signals on COM1
#                      ("EATMEM.COM N W")
#   DOS_PROGRAM=PATH run_dos TAIL
#                      runs another build of the program than C:\TAVREL.EXE
#   DOS_DIR=SUB run_dos TAIL
#                      runs the program in WORK's subfolder SUB
#   expect_timeout     (FreeDOS) the case's boot must be stopped by its
#                      time limit (a control case that waits on purpose)
#   expect_lines FILE  a file holds exactly the lines on standard input, in
#                      any order (directory order is the file system's)
#   expect_free_between FILE
#                      (FreeDOS) FILE's "Disk space" figure lies between the
#                      free space the disk had after the boot and before it
#   expect_check CMD...
#                      a check of its own: CMD runs after the machine, with
#                      WORK and SCREEN set, and fails the case when it fails

source "$(dirname "${BASH_SOURCE[0]}")/machines.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/lib/skips.sh"

# Shared cases that mean something else on DOS, with the reason.
declare -gA DOS_SKIPPED_CASES=(
  [listing]="a host name that is no 8.3 name; DOS listings are dos_cases'"
  [child_output_between_the_lines]="a child that prints an argument vector"
  [child_start_failures]="a directory as a program is no DOS start error 5"
  [help_and_version_alone]="--help and --version are the other hosts' own"
  [control_characters_cannot_forge_lines]="a batch line cannot hold CR or LF"
  [switch_after_forty_words]="forty words is the DOS limit"
)

# Cases that fail on DOS for a known fault not mended yet, with the fault
# (case_lib.sh's KNOWN_FAILURES): their failures are shown as known ones
# and do not fail the run.
KNOWN_FAILURES=(
)

host_init() {
  HOST=$1
  PROGRAM=$(realpath "$2")
  HELPERS=$3
  EXE=".COM"
  # The DOS program answers /? with the usage text alone.
  HELP_END=()
  local missing
  if [ "$HOST" = freedos ]; then
    missing=$(freedos_missing | tr '\n' ' ')
    [ -z "$missing" ] || skip_suite FREEDOS "FreeDOS tests (freedos_cases)" \
      "$FREEDOS_DIR lacks ${missing% } (see README.md, FreeDOS test files)"
  fi
  SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-$HOST-XXXXXX")
  # TAVREL_DOS_KEEP=1 keeps the drive, the disks and the batch files.
  if [ -n "${TAVREL_DOS_KEEP:-}" ]; then
    echo "DOS test files kept in $SCRATCH"
  else
    trap 'rm -rf "$SCRATCH"' EXIT
  fi
  [ -f "$HELPERS/POWEROFF.COM" ] || {
    echo "no DOS helper programs in $HELPERS (build the dos preset)" >&2
    exit 1
  }
  DRIVE="$SCRATCH/c"
  ROOT="$DRIVE"
  OUTPUTS="$SCRATCH/outputs"
  mkdir -p "$DRIVE/OUT" "$OUTPUTS" "$SCRATCH/batch"
  cp "$PROGRAM" "$DRIVE/TAVREL.EXE"
  cp "$HELPERS/POWEROFF.COM" "$DRIVE/"
  DOS_CASE_NO=0
  # DOSBox runs everything at once; FreeDOS is slower per batch line.
  DOS_SHARED_BOOTS=$([ "$HOST" = freedos ] && echo 3 || echo 1)
  CHECKS=()
  GROUP_SECS=()
  GROUP_TIMEOUT=()
  GROUP_FILL=()
  GROUP_ATTRIBS=()
  GROUP_FLOPPY=()
  GROUP_CTRL_C=()
  GROUP_EJECT=()
  AFTER_RUN=()
  GROUP_CASES=()
}

host_begin_case() {
  SKIPPING=${DOS_SKIPPED_CASES[$case_name]:-}
  if [ -n "$SKIPPING" ]; then
    echo "skipped on $HOST: $case_name ($SKIPPING)"
    # Setup steps still run, on a folder the machine never sees.
    WORK="$SCRATCH/skipped/$case_name"
    mkdir -p "$WORK"
    return 1
  fi
  DOS_CASE_NO=$((DOS_CASE_NO + 1))
  DOS_CASE=$(printf 'C%03d' "$DOS_CASE_NO")
  WORK="$DRIVE/$DOS_CASE"
  WORK_DOS="C:\\$DOS_CASE"
  mkdir -p "$WORK"
  # Cases that cannot hang share a few boots, side by side.
  GROUP=$((DOS_CASE_NO % DOS_SHARED_BOOTS))
  GROUP_CASES[$GROUP]+=" $DOS_CASE"
  RUN_NO=0
  SCREEN=""
  RCFILE=""
  return 0
}

# Copies child programs into WORK under the name DOS finds for NAME.COM (the
# first 8 letters, upper case): add_helpers exit_with prttail ...
add_helpers() {
  [ -z "$SKIPPING" ] || return 0
  local name source
  for name in "$@"; do
    case $name in
      exit_with) source=EXITWITH ;;
      print_args) source=PRTTAIL ;;
      *) source=${name^^} ;;
    esac
    name=${name^^}
    cp "$HELPERS/$source.COM" "$WORK/${name:0:8}.COM"
  done
}

own_boot() {
  [ -z "$SKIPPING" ] || return 0
  GROUP_CASES[$GROUP]=${GROUP_CASES[$GROUP]% $DOS_CASE}
  GROUP=$((DOS_CASE_NO + DOS_SHARED_BOOTS))
  GROUP_CASES[$GROUP]=" $DOS_CASE"
  GROUP_SECS[$GROUP]=$1
}

batch_line() { printf '%s\r\n' "$@" >>"$SCRATCH/batch/$GROUP.BAT"; }

run_batch() {
  [ -z "$SKIPPING" ] || return 0
  batch_line "CD \\$DOS_CASE" "$@"
}

# The command tail for arguments, as the POSIX host joins them: an argument
# that is empty or holds a blank, a tab or a double quote is written in
# double quotes, a quote inside as \" (with the backslashes before it
# doubled), and backslashes at its end doubled.
dos_tail() {
  local arg tail="" sep="" quoted c slashes
  for arg in "$@"; do
    case $arg in
      "" | *" "* | *$'\t'* | *'"'*)
        quoted='"' slashes=""
        while [ -n "$arg" ]; do
          c=${arg:0:1} arg=${arg:1}
          case $c in
            '\') slashes+='\' ;;
            '"') quoted+="$slashes$slashes\\\"" slashes="" ;;
            *) quoted+="$slashes$c" slashes="" ;;
          esac
        done
        tail+="$sep$quoted$slashes$slashes\""
        ;;
      *) tail+="$sep$arg" ;;
    esac
    sep=" "
  done
  printf '%s' "$tail"
}

run_tavrel() { run_dos "$(dos_tail "$@")"; }

run_dos() {
  [ -z "$SKIPPING" ] || return 0
  RUN_NO=$((RUN_NO + 1))
  local name="${DOS_CASE}R$RUN_NO" tail=${1//%/%%}
  SCREEN="$DRIVE/OUT/$name"
  RCFILE="$DRIVE/OUT/$name.RC"
  # The redirection comes first: FreeCOM would pass a blank before a
  # trailing one on in the tail. The exit code is read back digit by digit
  # (a false IF ERRORLEVEL with a redirection still empties its file);
  # levels past 255 are never asked, since shells take them modulo 256.
  batch_line "CD \\$DOS_CASE${DOS_DIR:+\\$DOS_DIR}" \
    ">\\OUT\\$name ${DOS_PROGRAM:-C:\\TAVREL.EXE}${tail:+ $tail}" \
    "${AFTER_RUN[@]}" \
    "SET H=0" "IF ERRORLEVEL 100 SET H=1" "IF ERRORLEVEL 200 SET H=2"
  digit_lines T %H% 0 2
  digit_lines U %H%%T% "" 25
  batch_line "ECHO RC=%H%%T%%U%>\\OUT\\$name.RC"
  AFTER_RUN=()
}

# Batch lines that read one more digit of the exit code into VAR: the
# largest d for which ERRORLEVEL is at least SO_FAR, d and SUFFIX written one
# after another (the tens: %H%, d, 0). Where SO_FAR reads TOP, a d above 5
# would ask for a level past 255, so those lines do not run then:
# digit_lines VAR SO_FAR SUFFIX TOP
digit_lines() {
  local var=$1 so_far=$2 suffix=$3 top=$4 d guard=""
  batch_line "SET $var=0"
  for d in 1 2 3 4 5 6 7 8 9; do
    [ "$d" -le 5 ] || guard="IF NOT $so_far==$top "
    batch_line "${guard}IF ERRORLEVEL $so_far$d$suffix SET $var=$d"
  done
}

# Keeps a check for after the machine has run, with the case's context.
later() {
  [ -z "$SKIPPING" ] || return 0
  CHECKS+=("$(printf '%q ' in_case "$case_name" "$WORK" "$SCREEN" "$RCFILE" \
    "$GROUP" "$@")")
}

in_case() {
  case_name=$1 WORK=$2 SCREEN=$3 RCFILE=$4 GROUP=$5
  shift 5
  "$@"
}

# The host path of a DOS path under a folder, each part found without regard
# to case; a part that is not there is kept as it was given.
dos_path() {
  local path=$1 part found
  local IFS=/
  for part in $2; do
    found=$(find "$path" -mindepth 1 -maxdepth 1 -iname "$part" -print -quit \
      2>/dev/null)
    path=${found:-$path/$part}
  done
  printf '%s' "$path"
}

expect_rc() { later check_rc "$1"; }
check_rc() {
  local got
  got=$(tr -d '\r\n' <"$RCFILE" 2>/dev/null)
  if [ "$got" = "$(printf 'RC=%03d' "$1")" ]; then pass
  else fail "exit status ${got:-missing}, expected $1"; fi
}

expect_screen() { later compare screen "$SCREEN" "$@"; }
expect_file() { local file=$1; shift; later check_file "$file" "$@"; }
check_file() {
  local file=$1
  shift
  compare "$file" "$(dos_path "$WORK" "$file")" "$@"
}

expect_missing() { later check_missing "$1"; }
check_missing() {
  if [ -e "$(dos_path "$WORK" "$1")" ]; then fail "$1 exists"; else pass; fi
}

expect_only() { later check_only "$@"; }
check_only() {
  local actual expected
  actual=$(cd "$WORK" && ls -A | tr '[:upper:]' '[:lower:]' | LC_ALL=C sort)
  expected=$(printf '%s\n' "$@" | sed '/^$/d' | tr '[:upper:]' '[:lower:]' |
    LC_ALL=C sort)
  if [ "$actual" = "$expected" ]; then pass
  else fail "files in the directory: [${actual//$'\n'/ }], expected [$*]"; fi
}

expect_lines() {
  local file=$1 expected
  expected=$(mktemp "$SCRATCH/lines-XXXXXX")
  sed 's/$/\r/' | sort >"$expected"
  later check_lines "$file" "$expected"
}
check_lines() {
  local actual
  actual=$(dos_path "$WORK" "$1")
  if [ -f "$actual" ] && cmp -s "$2" <(masked "$actual" | sort); then pass
  else
    fail "$1: not the expected lines (missing <, unexpected >):"
    diff <(cat -A "$2") <(masked "$actual" 2>/dev/null | sort | cat -A) |
      grep '^[<>]' | head -20 | sed 's/^/    /'
  fi
}

expect_timeout() { GROUP_TIMEOUT[$GROUP]=yes; }

fill_disk() { GROUP_FILL[$GROUP]=$1; }

floppy_disk() {
  GROUP_FLOPPY[$GROUP]=$1
  FLOPPY_DIR="$SCRATCH/floppy-$DOS_CASE"
  mkdir -p "$FLOPPY_DIR"
}

expect_floppy_file() {
  local file=$1
  shift
  later compare "A:$file" "$(dos_path "$SCRATCH/floppy-$DOS_CASE.back" "$file")" "$@"
}

ctrl_c_after() { GROUP_CTRL_C[$GROUP]=$1; }
eject_after() { GROUP_EJECT[$GROUP]=$1; }

dos_attrib() { GROUP_ATTRIBS[$GROUP]+="$1 ::$DOS_CASE/$2"$'\n'; }

expect_free_between() { later check_free_between "$1"; }
check_free_between() {
  local figure before=${FREE_BEFORE[$GROUP]} after=${FREE_AFTER[$GROUP]}
  figure=$(sed -nE 's/^Disk space : ([0-9]+)  bytes available.*/\1/p' \
    "$(dos_path "$WORK" "$1")" | head -1)
  if [ -n "$figure" ] && [ "$figure" -le "$before" ] &&
    [ "$figure" -ge "$after" ]; then pass
  else fail "free space ${figure:-missing}, expected $after to $before"; fi
}

expect_check() { later check_command "$@"; }
check_command() {
  if "$@"; then pass; else fail "check failed: $*"; fi
}

# What the machine must run before and after the cases.
batch_file() {
  printf '%s\r\n' "@ECHO OFF" "MD \\OUT"
  cat "$SCRATCH/batch/$1.BAT" 2>/dev/null
  printf '%s\r\n' "CD \\"
}

run_on_dosbox() {
  local group start
  for group in "${!GROUP_CASES[@]}"; do
    cat "$SCRATCH/batch/$group.BAT" 2>/dev/null
  done >"$SCRATCH/batch/all.BAT"
  batch_file all >"$DRIVE/TESTS.BAT"
  start=$(date +%s%N)
  # TAVREL_DOSBOX_CONF: settings of DOSBox's [dos] section ("xms=false").
  local conf=""
  [ -z "${TAVREL_DOSBOX_CONF:-}" ] ||
    conf=$(printf '[dos]\n'; printf '%s\n' ${TAVREL_DOSBOX_CONF})
  dosbox_run "$DRIVE" TESTS.BAT 120 "$conf"
  local status=$?
  echo "DOSBox ran the cases in $(elapsed_ms "$start") ms"
  case_name=dosbox
  if [ "$status" != 0 ]; then
    fail "DOSBox ended with status $status (124: time out)"
    tail -n 5 "$DRIVE.dosbox.log" | sed 's/^/    /'
  fi
}

elapsed_ms() { echo $((($(date +%s%N) - $1) / 1000000)); }

# One boot of FreeDOS for a group of cases: a fresh copy of the base disk
# with the group's folders, the boot, and the folders read back.
boot_group() {
  local group=$1 img="$SCRATCH/disk-$1.img" stage="$SCRATCH/stage-$1" dir
  cp --sparse=always "$SCRATCH/base.img" "$img"
  mkdir -p "$stage"
  batch_file "$group" >"$stage/TESTS.BAT"
  cp "$DRIVE/TAVREL.EXE" "$stage/"
  for dir in ${GROUP_CASES[$group]}; do cp -a "$DRIVE/$dir" "$stage/"; done
  img_put "$img" "$stage" || return 10
  img_tool mmd "$img" ::OUT || return 10
  local attrib file
  while read -r attrib file; do
    [ -z "$file" ] || img_tool mattrib "$img" "$attrib" "$file" || return 10
  done <<<"${GROUP_ATTRIBS[$group]:-}"
  if [ -n "${GROUP_FILL[$group]:-}" ]; then
    truncate -s $(($(img_free "$img") - GROUP_FILL[$group])) "$stage.fill"
    img_tool mcopy "$img" "$stage.fill" ::FILL.DAT || return 10
  fi
  img_free "$img" >"$img.before"
  local floppy="" read_only="" case=${GROUP_CASES[$group]# } file
  if [ -n "${GROUP_FLOPPY[$group]:-}" ]; then
    floppy="$SCRATCH/floppy-$case.img"
    [ "${GROUP_FLOPPY[$group]}" = rw ] || read_only=yes
    rm -f "$floppy"
    MTOOLS_SKIP_CHECK=1 mformat -i "$floppy" -C -f 1440 -v DISK :: ||
      return 10
    for file in "$SCRATCH/floppy-$case"/*; do
      [ -e "$file" ] || continue
      MTOOLS_SKIP_CHECK=1 mcopy -i "$floppy" -s -m -Q "$file" :: || return 10
    done
  fi
  local start
  start=$(date +%s%N)
  FLOPPY=$floppy FLOPPY_RO=$read_only \
    CTRL_C_AFTER=${GROUP_CTRL_C[$group]:-} \
    EJECT_AFTER=${GROUP_EJECT[$group]:-} \
    freedos_boot "$img" "${GROUP_SECS[$group]:-120}"
  echo $? >"$img.status"
  if [ -n "$floppy" ]; then
    mkdir -p "$SCRATCH/floppy-$case.back"
    MTOOLS_SKIP_CHECK=1 mcopy -i "$floppy" -s -m -n -Q ::/ \
      "$SCRATCH/floppy-$case.back/" 2>/dev/null
  fi
  elapsed_ms "$start" >"$img.ms"
  img_free "$img" >"$img.after"
  mkdir -p "$stage.back"
  for dir in ${GROUP_CASES[$group]} OUT; do
    img_get "$img" "$dir" "$stage.back/" 2>/dev/null
  done
  return 0
}

run_on_freedos() {
  local group start status
  freedos_base_image "$SCRATCH/base.img" 2>/dev/null || {
    case_name=freedos
    fail "could not make the FreeDOS disk"
    return
  }
  img_tool mcopy "$SCRATCH/base.img" "$DRIVE/POWEROFF.COM" ::
  start=$(date +%s%N)
  # Boots run side by side, a few at a time: each is one emulator thread.
  local running=0
  # The boots with the longest time limits first, so that the longest runs
  # do not start last.
  for group in $(for group in "${!GROUP_CASES[@]}"; do
    echo "${GROUP_SECS[$group]:-120} $group"
  done | sort -k1,1nr -k2,2n | cut -d' ' -f2); do
    boot_group "$group" &
    running=$((running + 1))
    if [ "$running" -ge "${TAVREL_DOS_JOBS:-4}" ]; then
      wait -n
      running=$((running - 1))
    fi
  done
  wait
  echo "FreeDOS ran ${#GROUP_CASES[@]} boots in $(elapsed_ms "$start") ms"
  for group in "${!GROUP_CASES[@]}"; do
    local img="$SCRATCH/disk-$group.img" dir back
    status=$(cat "$img.status" 2>/dev/null || echo none)
    FREE_BEFORE[$group]=$(cat "$img.before" 2>/dev/null)
    FREE_AFTER[$group]=$(cat "$img.after" 2>/dev/null)
    for dir in ${GROUP_CASES[$group]}; do
      rm -rf "${DRIVE:?}/$dir"
      back=$(dos_path "$SCRATCH/stage-$group.back" "$dir")
      [ ! -d "$back" ] || mv "$back" "$DRIVE/$dir"
    done
    back=$(dos_path "$SCRATCH/stage-$group.back" OUT)
    [ ! -d "$back" ] || cp -a "$back/." "$DRIVE/OUT/"
    case_name="boot${GROUP_CASES[$group]}"
    [ -z "${TAVREL_DOS_VERBOSE:-}" ] ||
      echo "$case_name: status $status in $(cat "$img.ms") ms"
    if [ -n "${GROUP_TIMEOUT[$group]:-}" ]; then
      if [ "$status" = 124 ]; then pass
      else fail "boot ended with status $status, expected the time limit"; fi
    elif [ "$status" = 0 ]; then pass
    else fail "boot ended with status $status (124: time out)"; fi
  done
}

# The DOS host's own cases, then the machine, then every check kept.
host_finish() {
  SKIPPING=""
  source "$DOS_TESTS_DIR/dos_cases.sh"
  "run_on_$HOST"
  local check
  for check in "${CHECKS[@]}"; do eval "$check"; done
}
