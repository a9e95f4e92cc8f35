#!/usr/bin/env bash
# Both programs started without a display, or with a DISPLAY whose X server does not answer,
# say so in Chinese and English (naming DISPLAY and WAYLAND_DISPLAY) and end with status 1,
# not with an abort.
# Usage: no_display_test.sh QUILLOJAR QUGETERDLG
set -uo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
failed=0
check() {  # what, program, environment...
  local what=$1 program=$2 status err
  shift 2
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM QUILLO_HOME="$home" "$@" \
        timeout 20 "$program" 2>&1 >/dev/null </dev/null)
  status=$?
  for want in "图形显示" "no display" "DISPLAY (X11)" "WAYLAND_DISPLAY"; do
    case "$err" in *"$want"*) ;; *) echo "FAIL $what: no '$want' in: $err"; failed=1 ;; esac
  done
  if [ "$status" -ne 1 ]; then echo "FAIL $what: exit status $status, not 1"; failed=1; fi
}
# A display number no X server listens on (neither its socket file nor its abstract socket).
dead=
for n in $(seq 90 199); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && ! grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null; then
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
done
[ $failed -eq 0 ] && echo "no_display: ok"
exit $failed
