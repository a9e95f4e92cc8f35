#!/usr/bin/env bash
# Runs one fuzz target for SECONDS from its committed seeds (read only) and a work corpus
# that keeps what it finds between runs. A crash, leak, time-out or sanitizer report
# fails with the input kept in WORK/crashes/ and a one-line reproducer.
#   fuzz/run.sh TARGET_BINARY SECONDS SEEDS WORK
set -uo pipefail
bin=$1 seconds=$2 seeds=$3 work=$4
mkdir -p "$work/corpus" "$work/crashes"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$bin" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 -max_len=65536 -print_final_stats=1 \
  -artifact_prefix="$work/crashes/" "$work/corpus" "$seeds" > "$work/last.log" 2>&1
rc=$?
grep -E '^(stat::number_of_executed_units|Done [0-9]+ runs)' "$work/last.log" | tail -1
if [ $rc -ne 0 ]; then
  tail -n 60 "$work/last.log"
  input=$(ls -t "$work/crashes/"* 2>/dev/null | head -1)
  echo "FUZZ FAILURE in $(basename "$bin"); reproduce with: $bin ${input:-<see the log above>}"
  exit 1
fi
