#!/usr/bin/env bash
# Runs the test suite on a machine kept busy, to show that no test waits for a clock instead
# of the event: 2 x nproc processes spin on the CPU and 2 x nproc loops start /bin/true over
# and over (which slows every process start, as ThreadSanitizer's builds do), while a command,
# `./quillo.sh test` by default, runs RUNS times in a row (3 by default). Each run's result and
# duration are printed; the load always ends with the script (also on Ctrl-C or a failure).
#   tests/busy_machine.sh [RUNS] [-- COMMAND...]
# The exit status is 0 when every run passed.
set -uo pipefail
cd "$(dirname "$0")/.."

runs=3
if [ $# -gt 0 ] && [ "$1" != -- ]; then runs=$1; shift; fi
[ "${1:-}" = -- ] && shift
[ $# -gt 0 ] || set -- ./quillo.sh test
case $runs in '' | *[!0-9]*) echo "busy_machine.sh: RUNS must be a number, not '$runs'" >&2; exit 2 ;; esac

load=() command=
stop_load() {
  # The command under way (in a process group of its own: all it started) and the load.
  [ -n "$command" ] && kill -TERM -- "-$command" 2>/dev/null
  [ ${#load[@]} -gt 0 ] && kill "${load[@]}" 2>/dev/null
  wait 2>/dev/null
  load=() command=
}
trap stop_load EXIT
trap 'exit 130' INT TERM

cpus=$(nproc 2>/dev/null || echo 2)
for ((i = 0; i < 2 * cpus; i++)); do
  (exec bash -c 'while :; do :; done') &
  load+=($!)
  (exec bash -c 'while :; do /bin/true; done') &
  load+=($!)
done
echo "busy_machine.sh: ${#load[@]} load processes ($((2 * cpus)) spinning, $((2 * cpus)) starting /bin/true)"

failed=0
for ((run = 1; run <= runs; run++)); do
  start=$(date +%s)
  # In the background, so that a signal to this script is handled at once.
  setsid "$@" &
  command=$!
  wait "$command"
  rc=$?
  command=
  secs=$(($(date +%s) - start))
  if [ $rc -eq 0 ]; then result=passed; else result="FAILED (status $rc)"; failed=1; fi
  printf 'busy_machine.sh: run %d of %d: %s in %dm%02ds (load %s)\n' "$run" "$runs" "$result" \
    $((secs / 60)) $((secs % 60)) "$(cut -d' ' -f1-3 /proc/loadavg)"
done
exit $failed
