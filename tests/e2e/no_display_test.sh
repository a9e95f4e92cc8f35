#!/usr/bin/env bash
# Both programs started without a display, or with a DISPLAY whose X server does not answer
# (nobody listens, or a server takes the connection and never answers), say so in Chinese and
# English (naming DISPLAY and WAYLAND_DISPLAY) and end with status 1, not with an abort or a
# wait without end.
# Usage: no_display_test.sh QUILLOJAR QUGETERDLG
set -uo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
failed=0
check() {  # what, program, [extra text wanted,] environment...
  local what=$1 program=$2 status err extra=
  shift 2
  case "${1-=}" in *=*) ;; *) extra=$1; shift ;; esac
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM QUILLO_HOME="$home" "$@" \
        timeout 20 "$program" 2>&1 >/dev/null </dev/null)
  status=$?
  for want in "图形显示" "no display" "DISPLAY (X11)" "WAYLAND_DISPLAY" $extra; do
    case "$err" in *"$want"*) ;; *) echo "FAIL $what: no '$want' in: $err"; failed=1 ;; esac
  done
  if [ "$status" -eq 124 ]; then echo "FAIL $what: still running after 20 s"; failed=1
  elif [ "$status" -ne 1 ]; then echo "FAIL $what: exit status $status, not 1"; failed=1; fi
}
# An X server that takes the connection and never answers: a listener on the X port of a free
# display number on the loopback (TCP 6000 + n). It says on its standard output which number
# it took once it listens.
exec {silent}< <(exec python3 -c '
import socket, sys, time
for n in range(90, 200):
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", 6000 + n))
    except OSError:
        continue
    s.listen(8)
    print(n, flush=True)
    while True:
        time.sleep(60)
sys.exit(1)')
silent_pid=$!
trap 'kill $silent_pid 2>/dev/null; rm -rf "$home"' EXIT
read -r -t 20 -u "$silent" silent_n || { echo "FAIL: the silent X server never said its display"; exit 1; }
# A display number no X server listens on (neither its socket file nor its abstract socket),
# nor the silent one (libxcb tries a local display's TCP port too).
dead=
for n in $(seq 90 199); do
  if [ "$n" != "$silent_n" ] && [ ! -e "/tmp/.X11-unix/X$n" ] && ! grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null; then
    dead=:$n
    break
  fi
done
for program in "$1" "$2"; do
  name=$(basename "$program")
  check "$name, no display variables" "$program"
  check "$name, QT_QPA_PLATFORM=xcb and only WAYLAND_DISPLAY" "$program" QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY=wayland-9
  check "$name, DISPLAY=$dead without a server" "$program" DISPLAY="$dead"
  check "$name, QT_QPA_PLATFORM=xcb, DISPLAY=$dead without a server" "$program" QT_QPA_PLATFORM=xcb DISPLAY="$dead"
  check "$name, DISPLAY=127.0.0.1:$silent_n that never answers" "$program" "没有应答" DISPLAY="127.0.0.1:$silent_n"
done
[ $failed -eq 0 ] && echo "no_display: ok"
exit $failed
