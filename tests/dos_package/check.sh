#!/usr/bin/env bash
# Checks the FreeDOS-style package: exactly the three files in their
# folders, the program byte for byte, the texts as DOS text (CR LF only).
# Usage: check.sh TAVREL.ZIP TAVREL.EXE
set -euo pipefail
zip=$1
exe=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
(cd "$dir" && cmake -E tar xf "$zip")
fail() { echo "FAIL: $*"; exit 1; }

files=$(cd "$dir" && find . -type f | sort | tr '\n' ' ')
[ "$files" = "./APPINFO/TAVREL.LSM ./BIN/TAVREL.EXE ./DOC/TAVREL/README.TXT " ] ||
  fail "unexpected files: $files"
cmp -s "$dir/BIN/TAVREL.EXE" "$exe" || fail "BIN/TAVREL.EXE differs from $exe"
for text in APPINFO/TAVREL.LSM DOC/TAVREL/README.TXT; do
  # Every LF has its CR, and no CR stands alone.
  lf=$(tr -cd '\n' <"$dir/$text" | wc -c)
  crlf=$(grep -c $'\r$' "$dir/$text" || true)
  cr=$(tr -cd '\r' <"$dir/$text" | wc -c)
  [ "$lf" -gt 0 ] && [ "$lf" = "$crlf" ] && [ "$cr" = "$lf" ] ||
    fail "$text is not CR LF text ($lf LF, $crlf CR LF, $cr CR)"
done
head -c 6 "$dir/APPINFO/TAVREL.LSM" | grep -q '^Begin3' || fail "LSM header"
grep -q $'^Version: *[0-9.]*\r$' "$dir/APPINFO/TAVREL.LSM" || fail "LSM version"
grep -q $'^End\r$' "$dir/APPINFO/TAVREL.LSM" || fail "LSM end"
echo "package ok"
