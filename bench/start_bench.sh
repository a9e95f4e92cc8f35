#!/usr/bin/env bash
# Start-up of `./quillo.sh run` on a built tree against QuilloJar started alone: the time from
# the start until the main window is on the screen, on a display of its own (Xvfb), so the
# script's own work (package check, build check, configure check, desktop files, add-on
# registration) is what the ratio shows. Settings, desktop entries and the host manifests go
# to a temporary home. Prints the median of each and their ratio.
# Usage: bench/start_bench.sh [RUNS]   (5 runs by default)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
RUNS=${1:-5}
for tool in Xvfb xwininfo; do
  command -v "$tool" >/dev/null || { echo "start_bench: $tool is missing (packages xvfb, x11-utils)" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The compiler cache stays where it was when HOME moves.
if command -v ccache >/dev/null; then export CCACHE_DIR=${CCACHE_DIR:-$(ccache -k cache_dir)}; fi
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export QUILLO_HOME=$work/settings
mkdir -p "$HOME" "$QUILLO_HOME"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(<"$work/display")

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Milliseconds from the start of the command until a top-level window is viewable.
time_to_window() {  # command...
  local start pid id
  start=$(now_ms)
  "$@" >/dev/null 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    for id in $(xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) ".*/\1/p'); do
      if xwininfo -id "$id" 2>/dev/null | grep -q IsViewable; then
        echo $(( $(now_ms) - start ))
        kill "$pid"; wait "$pid" 2>/dev/null || true
        return 0
      fi
    done
    sleep 0.005
  done
  echo "start_bench: '$*' ended without showing a window" >&2
  return 1
}

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

# The first run builds what is missing and installs the desktop files; it is not timed.
echo "start_bench: preparing (./quillo.sh run once)" >&2
time_to_window ./quillo.sh run >/dev/null
script=() alone=()
for _ in $(seq "$RUNS"); do
  script+=("$(time_to_window ./quillo.sh run)")
  # the user's copy of the sample, which `run` opens (made by the first run)
  alone+=("$(time_to_window build/release/maker_app/QuilloJar "${HOME:-/tmp}/Quillo/sample/sample.proj")")
done
s=$(median "${script[@]}") a=$(median "${alone[@]}")
echo "start-up until the window shows, median of $RUNS: ./quillo.sh run ${s} ms (${script[*]}), QuilloJar alone ${a} ms (${alone[*]})"
awk -v s="$s" -v a="$a" 'BEGIN { printf "ratio quillo.sh run / QuilloJar alone: %.2f (script overhead %d ms)\n", s / a, s - a }'
