# End-to-end cases of the built program, on the POSIX host, on Windows
# under Wine or on DOS; sourced by tests/e2e/shared_cases.sh and
# tests/windows/drive_cases.sh.
#
#   init_host HOST PROGRAM HELPERS [WINE_DIR]
#       HOST is "posix" (PROGRAM is the tavrel binary) or "wine" (PROGRAM is
#       tavrel.exe, run in the prefix that tests/windows/wine.sh made in
#       WINE_DIR), or "dosbox" or "freedos" (PROGRAM is TAVREL.EXE; the
#       cases run later, all at once). HELPERS is the directory of the
#       built helper programs.
#   begin_case NAME    a fresh, empty working directory for one case: WORK
#                      is its host path, WORK_DOS the path the program sees
#                      (C:\TAVREL\<suite>\NAME under Wine)
#   add_helpers NAME...
#                      helper programs in WORK, to be named without a
#                      directory (NAME$EXE)
#   run_tavrel ARG...  runs the program in WORK with these arguments; the
#                      screen (standard output, always redirected) goes to a
#                      file outside WORK
#   expect_rc N, expect_screen LINE..., expect_file FILE LINE...,
#   expect_missing FILE, expect_only FILE...
#                      checks of the last run (expect_only: WORK holds these
#                      names and no other); FILE is relative to WORK; every
#                      expected line ends in CR LF. "<now>" stands for a
#                      date and time line (MM-DD-YYYY HH:MM:SS) and "<free>"
#                      for a free-space figure above 0
#   with_lines CHECK ARG... <LINES
#                      runs CHECK ARG... with the lines of standard input
#                      after ARG, one argument each, so that a check takes
#                      lines that entry and screen_of form:
#                      with_lines expect_file tavrel.log < <(entry first)
#   entry LINE..., screen_of LINE...
#                      print a log entry's lines (the separator, "<now>" and
#                      LINE...), and a run's screen (the banner, then that
#                      entry)
#   finish             prints the count of passed and failed checks and
#                      exits non-zero when one failed
#
# What differs between hosts is in one file for each kind, which init_host
# sources: tests/e2e/case_host.sh runs each program and checks it there and
# then (POSIX, Wine); tests/dos/case_host.sh records the runs and checks of
# every case and runs them all on the machine in `finish` (DOSBox, FreeDOS).
# Each defines the calls above that act on the host (add_helpers,
# run_tavrel, the expect_ checks) and the hooks this file calls:
#   host_init ARG...   the host's part of init_host
#   host_begin_case    WORK, WORK_DOS and SCREEN for the case case_name;
#                      status 1 when the host skips the case (its steps
#                      then do nothing)
#   host_finish        what the host does before the counts are told
#
# Every case runs with the same time zone, one with summer time, so that
# file dates show the offset of their own date on both hosts.

set -uo pipefail

export TZ="CET-1CEST,M3.5.0,M10.5.0/3"
export LC_ALL=C

# The version and its year are the latest changelog entry's, the address
# for bug reports the project's contact.
DEBIAN_DIR="$(dirname "${BASH_SOURCE[0]}")/../../debian"
VERSION=$(sed -n '1s/^tavrel (\([^)]*\)).*/\1/p' "$DEBIAN_DIR/changelog")
YEAR=$(sed -n 's/^ -- .*>  ..., .. ... \([0-9]\{4\}\) .*/\1/p' \
  "$DEBIAN_DIR/changelog" | head -n 1)
BUG_ADDRESS=$(sed -n 's/^Upstream-Contact: .*<\(.*\)>$/\1/p' \
  "$DEBIAN_DIR/copyright")
BANNER="TAVREL $VERSION - logs batch-file runs. Free software by the TAVREL developers."
# What --version shows on the POSIX and Windows hosts.
VERSION_LINES=(
  "tavrel $VERSION"
  "Copyright (C) $YEAR The TAVREL developers"
  "License MIT <https://spdx.org/licenses/MIT.html>: you are free to change and redistribute it."
  "There is NO WARRANTY, to the extent permitted by law."
)
# What --help and /? show after the usage text there, in HELP_END (each
# host's host_init sets it: empty on DOS): an empty line, on POSIX how a
# switch is written, the help's own words, where to report bugs.
SWITCH_FORM="A switch is /X:text or /X alone; other words, /root/backup among them, are text."
HELP_WORDS="--help or /? alone shows this text; --version the version and licence."
HELP_BUGS="Report bugs to: $BUG_ADDRESS"
SEP="==============================================================================="
USAGE=(
  ""
  "Usage: TAVREL [any text string for log] [/switch] [/switch] [...]"
  "/A:x Shows available space drive. x is any valid drive letter."
  "/D:filename.ext Shows file(s) meeting spec. Full path/wildcards allowed."
  "/O:filename.exe Change Tavrel.log to filename.ext. Full path allowed."
  "/E:# ERRORLEVEL Set on exit of Tavrel. Valid range of #: 1 to 255"
  "/R:filename.exe Run filename.exe, log and exit with child error code."
  "/N:filename.exe Run filename.exe, log error code, exit w/ 0 code."
  ""
  "Example: TAVREL Toss the Fido Echomail /r:tossmail.com -100 -a"
)

CASE_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

passed=0
failed=0
case_name=""

# Cases that fail on this host for a known fault not mended yet, each with
# the fault; a host lists them (KNOWN_FAILURES[NAME]=FAULT). Their failures
# are shown as known ones and do not fail the run.
declare -gA KNOWN_FAILURES=() KNOWN_SEEN=() CASES_RUN=()
known=0

init_host() {
  case $1 in
    posix | wine) source "$CASE_LIB_DIR/case_host.sh" ;;
    dosbox | freedos) source "$CASE_LIB_DIR/../dos/case_host.sh" ;;
    *)
      echo "unknown host: $1" >&2
      exit 2
      ;;
  esac
  host_init "$@"
}

begin_case() {
  case_name=$1
  if host_begin_case; then CASES_RUN[$case_name]=yes; fi
}

with_lines() {
  local -a lines
  mapfile -t lines
  "$@" "${lines[@]}"
}

entry() { printf '%s\n' "$SEP" "<now>" "$@"; }
screen_of() { printf '%s\n' "$BANNER" "$SEP" "<now>" "$@"; }

# The file with "<now>" and "<free>" put in for what changes between runs.
masked() {
  sed -E \
    -e 's/^[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\r$/<now>\r/' \
    -e 's/^Disk space : [1-9][0-9]*  bytes available/Disk space : <free>  bytes available/' \
    "$1"
}

pass() { passed=$((passed + 1)); }

fail() {
  local fault=${KNOWN_FAILURES[$case_name]:-}
  if [ -n "$fault" ]; then
    known=$((known + 1))
    KNOWN_SEEN[$case_name]=yes
    echo "KNOWN FAILURE [$HOST] $case_name: $* ($fault)"
  else
    failed=$((failed + 1))
    echo "FAILED [$HOST] $case_name: $*"
  fi
}

# compare LABEL ACTUAL_FILE LINE...
compare() {
  local label=$1 actual=$2
  shift 2
  local expected="$OUTPUTS/$case_name.expected"
  : >"$expected"
  local line
  for line in "$@"; do printf '%s\r\n' "$line" >>"$expected"; done
  if [ ! -f "$actual" ]; then
    fail "$label: missing"
  elif cmp -s "$expected" <(masked "$actual"); then
    pass
  else
    fail "$label differs (expected, then actual):"
    cat -A "$expected" | sed 's/^/    /'
    echo "    ---"
    masked "$actual" | cat -A | sed 's/^/    /'
  fi
}

finish() {
  host_finish
  local name
  for name in "${!KNOWN_FAILURES[@]}"; do
    [ -n "${KNOWN_SEEN[$name]:-}" ] || [ -z "${CASES_RUN[$name]:-}" ] ||
      echo "no known failure seen in $name: its mark can go"
  done
  echo "$passed passed, $failed failed, $known known failures"
  [ "$failed" -eq 0 ]
}
