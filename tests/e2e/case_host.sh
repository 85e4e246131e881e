# The hosts of the end-to-end cases that run each program there and then:
# POSIX, and Windows under Wine. Sourced by tests/e2e/case_lib.sh when the
# host is "posix" or "wine": every run_tavrel runs the program at once and
# every expect_ check looks at what the last run left.
#
# Beyond the calls case_lib.sh has every host define:
#   run_in_work PROGRAM ARG...
#                      runs a program of the host in WORK with the screen
#                      redirected to SCREEN (standard error to SCREEN.err),
#                      its exit status to RC

WINE_SH="$CASE_LIB_DIR/../windows/wine.sh"

host_init() {
  HOST=$1
  PROGRAM=$(realpath "$2")
  HELPERS=$(realpath "$3")
  WINE_DIR=${4:-}
  local suite
  suite=$(basename "$0" .sh)
  case "$HOST" in
    posix)
      # Helper programs are named without an extension on this host.
      EXE=""
      SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-e2e-XXXXXX")
      trap 'rm -rf "$SCRATCH"' EXIT
      ROOT="$SCRATCH/cases"
      ROOT_DOS="$ROOT"
      ;;
    wine)
      EXE=".exe"
      [ -d "$WINE_DIR/prefix/drive_c" ] || {
        echo "no Wine prefix in $WINE_DIR (run tests/windows/wine.sh setup)" >&2
        exit 1
      }
      SCRATCH="$WINE_DIR/prefix/drive_c/TAVREL/$suite"
      rm -rf "$SCRATCH"
      ROOT="$SCRATCH/cases"
      ROOT_DOS="C:\\TAVREL\\$suite\\cases"
      ;;
  esac
  OUTPUTS="$SCRATCH/outputs"
  mkdir -p "$ROOT" "$OUTPUTS"
  HELP_END=("" "$HELP_WORDS" "$HELP_BUGS")
  [ "$HOST" = wine ] || HELP_END=("" "$SWITCH_FORM" "$HELP_WORDS" "$HELP_BUGS")
}

host_begin_case() {
  WORK="$ROOT/$case_name"
  if [ "$HOST" = posix ]; then
    WORK_DOS="$WORK"
  else
    WORK_DOS="$ROOT_DOS\\$case_name"
  fi
  mkdir -p "$WORK"
  SCREEN="$OUTPUTS/$case_name.screen"
  return 0
}

# Nothing is left to run: every check was made when it was asked for.
host_finish() { :; }

# Copies (Wine) or links (POSIX) helper programs into WORK.
add_helpers() {
  local name
  for name in "$@"; do
    if [ "$HOST" = posix ]; then
      ln -sfn "$HELPERS/$name" "$WORK/$name"
    else
      cp "$HELPERS/$name.exe" "$WORK/$name.exe"
    fi
  done
}

run_in_work() {
  if [ "$HOST" = posix ]; then
    (cd "$WORK" && timeout -k 5 60 "$@" >"$SCREEN" 2>"$SCREEN.err" </dev/null)
  else
    (cd "$WORK" && TAVREL_WINE_TIMEOUT=60 \
      bash "$WINE_SH" run "$WINE_DIR" "$@" >"$SCREEN" 2>"$SCREEN.err")
  fi
  RC=$?
}

run_tavrel() { run_in_work "$PROGRAM" "$@"; }

expect_rc() {
  if [ "$RC" = "$1" ]; then pass; else fail "exit status $RC, expected $1"; fi
}

expect_screen() { compare screen "$SCREEN" "$@"; }

expect_file() {
  local file=$1
  shift
  compare "$file" "$WORK/$file" "$@"
}

expect_missing() {
  if [ -e "$WORK/$1" ]; then fail "$1 exists"; else pass; fi
}

expect_only() {
  local actual expected
  actual=$(cd "$WORK" && ls -A)
  expected=$(printf '%s\n' "$@" | sed '/^$/d' | LC_ALL=C sort)
  if [ "$actual" = "$expected" ]; then
    pass
  else
    fail "files in the directory: [${actual//$'\n'/ }], expected [$*]"
  fi
}
