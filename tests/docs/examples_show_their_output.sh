#!/usr/bin/env bash
# The examples of README.md (its ```console blocks) and of the manual page
# (the .EX blocks of its EXAMPLES section) give the output they show. An
# example is a session: each line that begins with "$ " is a command, and
# the lines after it, up to the next command, are what it writes. Each
# session that shows any output runs in a fresh folder with `tavrel` on the
# PATH and a ./backup.sh that ends with 0, and each command must write
# exactly its lines, CR LF read as LF, where a date and time line and the
# number of free bytes may be any.
# Usage: examples_show_their_output.sh README.md docs/tavrel.1 TAVREL
set -euo pipefail
readme=$1
page=$2
program=$(realpath "$3")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
ln -s "$program" "$scratch/bin/tavrel"

# The sessions, each line of one as it stands, a line "--" between two.
readme_sessions() {
  awk '/^```console$/ { inside = 1; next }
    inside && /^```$/ { inside = 0; print "--"; next }
    inside { print }' "$readme"
}
page_sessions() {
  awk '/^\.SH / { examples = ($0 == ".SH EXAMPLES") }
    examples && /^\.EX$/ { inside = 1; next }
    examples && /^\.EE$/ { inside = 0; print "--"; next }
    inside { print }' "$page" |
    sed -e 's/\\-/-/g' -e 's/\\(aq/'"'"'/g' -e 's/\\(dq/"/g' -e 's/\\&//g' \
      -e 's/\\e/\\/g'
}

# The line as a pattern: what changes from run to run may be any.
pattern() {
  local line=$1
  if [[ $line =~ ^[0-9]{2}-[0-9]{2}-[0-9]{4}\ [0-9]{2}:[0-9]{2}:[0-9]{2}$ ]]; then
    echo '^[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}$'
    return
  fi
  # Everything else literally, but for the number of free bytes.
  local quoted
  quoted=$(printf '%s' "$line" | sed -e 's/[][\.*^$+?(){}|]/\\&/g')
  quoted=$(sed -E 's/^Disk space : [0-9]+  /Disk space : [0-9]+  /' <<<"$quoted")
  echo "^$quoted\$"
}

failures=0
sessions=0
# Runs one session's commands in a fresh folder, each checked against the
# lines it shows.
check_session() {
  local -n lines=$1
  local name=$2 shown=no line
  for line in "${lines[@]}"; do
    [[ $line == '$ '* ]] || shown=yes
  done
  [ "$shown" = yes ] || return 0
  sessions=$((sessions + 1))
  local work="$scratch/session$sessions"
  mkdir "$work"
  printf '#!/bin/sh\nexit 0\n' >"$work/backup.sh"
  chmod 755 "$work/backup.sh"
  local i=0 command expected actual
  while [ "$i" -lt "${#lines[@]}" ]; do
    command=${lines[$i]#\$ }
    expected=()
    i=$((i + 1))
    while [ "$i" -lt "${#lines[@]}" ] && [[ ${lines[$i]} != '$ '* ]]; do
      expected+=("${lines[$i]}")
      i=$((i + 1))
    done
    mapfile -t actual < <(cd "$work" && PATH="$scratch/bin:$PATH" \
      bash -c "$command" 2>&1 | tr -d '\r')
    local ok=yes k
    [ "${#actual[@]}" -eq "${#expected[@]}" ] || ok=no
    for ((k = 0; k < ${#expected[@]} && k < ${#actual[@]}; k++)); do
      [[ ${actual[$k]} =~ $(pattern "${expected[$k]}") ]] || ok=no
    done
    if [ "$ok" = no ]; then
      failures=$((failures + 1))
      echo "FAIL: $name: \$ $command"
      echo "  shows:"
      printf '    |%s|\n' "${expected[@]}"
      echo "  writes:"
      printf '    |%s|\n' "${actual[@]}"
    fi
  done
}

# Reads the sessions of one document from standard input.
check_document() {
  local name=$1 line
  local -a session=()
  while IFS= read -r line; do
    if [ "$line" = "--" ]; then
      [ "${#session[@]}" -eq 0 ] || check_session session "$name"
      session=()
    else
      session+=("$line")
    fi
  done
}
check_document "$readme" < <(readme_sessions)
check_document "$page" < <(page_sessions)

if [ "$sessions" -eq 0 ]; then
  echo "FAIL: no example with output in $readme or $page"
  exit 1
fi
[ "$failures" -eq 0 ] || exit 1
echo "$sessions examples give the output they show"
