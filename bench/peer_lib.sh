# What the side-by-side benchmarks (bench/*_vs_*.sh) share; sourced, with $work set to a
# private folder. Each figure is the median of RUNS paired runs (ours, then the peer's).
now() { date +%s.%N; }
# secs COMMAND...: the wall time of one run, output dropped; a failed run ends the script.
# Each run starts with nothing waiting to be written (a sync, not timed): a build that makes
# its output durable syncs its file system, and would otherwise also pay for the writes that
# the runs before it (and the peer, which syncs nothing) left behind.
secs() {
  local t0
  sync
  t0=$(now)
  "$@" >/dev/null 2>&1 || { echo "$0: failed: $*" >&2; exit 1; }
  echo "$(now) - $t0" | bc -l
}
median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
# pair LABEL CPUS OURS PEER: OURS and PEER (commands or functions, no arguments) run RUNS
# times each, in turn, on the cores CPUS ("all", or a taskset list such as 0,1); prints both
# medians, the ratio ours / peer and the median of the paired differences ours - peer (which
# holds still where a machine's speed drifts between runs more than the two differ).
pair() {
  local label=$1 cpus=$2 ours=$3 peer=$4 a b pair_diff
  : >"$work/ours.times"
  : >"$work/peer.times"
  (
    # On fewer cores: this shell, and so both commands, may run only on those.
    [ "$cpus" != all ] && taskset -cp "$cpus" "$BASHPID" >/dev/null
    for _ in $(seq "$runs"); do
      secs "$ours" >>"$work/ours.times"
      secs "$peer" >>"$work/peer.times"
    done
  )
  a=$(median <"$work/ours.times")
  b=$(median <"$work/peer.times")
  pair_diff=$(paste -d- "$work/ours.times" "$work/peer.times" | bc -l | median)
  printf '%-44s %9.3f s   peer %9.3f s   ratio %5.2fx   difference %+.3f s\n' "$label" "$a" "$b" \
    "$(echo "$a / $b" | bc -l)" "$pair_diff"
}
load() { cut -d' ' -f1-3 /proc/loadavg; }
