#!/usr/bin/env bash
# The Wine prefix of one Windows test run, and running programs in it.
#
#   wine.sh setup DIR            a fresh prefix in DIR/prefix, with drive D:
#                                mapped to the empty folder DIR/d (C: is the
#                                prefix's own drive_c)
#   wine.sh run DIR PROGRAM ...  runs a Windows program in that prefix, with
#                                a time limit; standard input is /dev/null
#   wine.sh report DIR PROGRAM ...
#                                the same with the output going to a file
#                                first, shown when the program has ended
#   wine.sh stop DIR             stops the prefix's wineserver, removes DIR
#
# Wine's background programs (services, device drivers) inherit the output
# of the program that started them and may outlive it: a program whose
# output is a pipe that someone reads to its end ("report") must not write
# to that pipe itself.
#
# Every call keeps Wine quiet (WINEDEBUG=-all), without a display, and
# without the .NET and HTML engines, which a console program never needs.
set -euo pipefail

command=${1:?usage: wine.sh setup|run|report|stop DIR ...}
dir=${2:?usage: wine.sh setup|run|report|stop DIR ...}
shift 2

export WINEPREFIX="$dir/prefix"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

# Seconds one program may run before it is stopped.
run_limit=${TAVREL_WINE_TIMEOUT:-300}

stop_server() {
  if [ -d "$WINEPREFIX" ]; then
    timeout -k 5 30 wineserver -k >/dev/null 2>&1 || true
  fi
}

case "$command" in
  setup)
    stop_server
    rm -rf "$dir"
    mkdir -p "$dir/d"
    if ! timeout -k 10 300 wineboot -i </dev/null >"$dir/wineboot.log" 2>&1; then
      echo "wineboot failed:" >&2
      cat "$dir/wineboot.log" >&2
      exit 1
    fi
    # Let the programs that wineboot started end, then keep one server for
    # the whole run so that every later program starts quickly.
    timeout -k 5 120 wineserver -w </dev/null >/dev/null 2>&1 || true
    ln -sfn "$dir/d" "$WINEPREFIX/dosdevices/d:"
    # The server outlives this script: it must not hold its output open.
    wineserver -p </dev/null >/dev/null 2>&1
    # Start the background programs now, away from any test's output.
    timeout -k 10 120 wine cmd /c exit 0 </dev/null >/dev/null 2>&1
    echo "Wine prefix ready in $WINEPREFIX"
    ;;
  run)
    [ -d "$WINEPREFIX" ] || { echo "no Wine prefix in $dir" >&2; exit 1; }
    exec timeout -k 10 "$run_limit" wine "$@" </dev/null
    ;;
  report)
    [ -d "$WINEPREFIX" ] || { echo "no Wine prefix in $dir" >&2; exit 1; }
    output=$(mktemp "$dir/report-XXXXXX")
    status=0
    timeout -k 10 "$run_limit" wine "$@" </dev/null >"$output" 2>&1 ||
      status=$?
    cat "$output"
    exit "$status"
    ;;
  stop)
    stop_server
    rm -rf "$dir"
    ;;
  *)
    echo "unknown command: $command" >&2
    exit 2
    ;;
esac
