#!/usr/bin/env bash
# Times the /D listing of a large directory and measures its peak memory,
# next to find(1) printing the same facts about the same files.
#
#   bench/listing/run.sh [TAVREL_BINARY] [FILE_COUNT]
#
# The binary defaults to build/ci/tavrel (an optimised build), the count to
# 100000. Two directories are listed: one of 8.3 names (every entry exactly
# 37 characters) and one of longer host names (entries widened). Memory per
# entry is the peak resident size of the listing run less that of a run
# whose specification matches nothing, divided by the count.
set -euo pipefail
cd "$(dirname "$0")/../.."

binary=${1:-build/ci/tavrel}
count=${2:-100000}
[[ -x $binary ]] || { echo "no program at $binary (build it first)" >&2; exit 1; }
binary=$(realpath "$binary")

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Runs a command; prints "seconds peak_kib".
measure() {
  if [[ -x /usr/bin/time ]]; then
    /usr/bin/time -f '%e %M' -o "$work/time.out" "$@" >/dev/null
    cat "$work/time.out"
  else
    # No time(1): the shell's clock and the children's peak from getrusage.
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    python3 -c 'import resource,sys; print("%.2f %d" % (float(sys.argv[2]) - float(sys.argv[1]), resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))' "$start" "$end"
  fi
}

make_files() {  # directory, name prefix, name width
  mkdir -p "$1"
  (cd "$1" && seq -f "$2%0${3}g.DAT" 1 "$count" | xargs touch)
}

report() {  # label, directory
  local label=$1 dir=$2
  cd "$work"
  rm -f tavrel.log
  read -r base_s base_kib < <(measure "$binary" "/D:$dir/NOTHING.XYZ")
  rm -f tavrel.log
  read -r list_s list_kib < <(measure "$binary" "/D:$dir/*.*")
  local lines text_bytes
  lines=$(($(wc -l <tavrel.log) - 4))
  # The entries' own text, without line ends.
  text_bytes=$(tail -n +5 tavrel.log | tr -d '\r\n' | wc -c)
  read -r find_s find_kib < <(measure find "$dir" -maxdepth 1 -type f \
    -printf '%f %s %TD %TH:%TM\n')
  cd - >/dev/null
  printf '%s: %d entries listed (%d bytes of entry text)\n' "$label" "$lines" "$text_bytes"
  printf '  tavrel /D   %6.2f s  peak %7d KiB (empty listing: %d KiB)\n' "$list_s" "$list_kib" "$base_kib"
  printf '  find        %6.2f s  peak %7d KiB\n' "$find_s" "$find_kib"
  awk -v l="$list_kib" -v b="$base_kib" -v n="$lines" -v t="$text_bytes" 'BEGIN {
    per = (l - b) * 1024 / n; text = t / n;
    printf "  memory per entry: %.1f bytes, of which text %.1f, beyond the text %.1f\n", per, text, per - text }'
}

echo "program: $binary; $count files per directory; $(nproc) CPUs; $(uname -sr)"
make_files "$work/dos" F 7
make_files "$work/long" "host-file-name-" 9
report "8.3 names" "$work/dos"
report "long names" "$work/long"
