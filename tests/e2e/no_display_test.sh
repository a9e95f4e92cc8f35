#!/usr/bin/env bash
# Both programs started without a display, with a DISPLAY whose X server does not answer
# (nobody listens, or a server takes the connection and never answers), or with a
# WAYLAND_DISPLAY that Qt cannot use (no socket, a compositor that never answers, or no
# Wayland plug-in at all) and no X server that answers, say so in Chinese and English (naming
# DISPLAY and WAYLAND_DISPLAY) and end with status 1, not with an abort or a wait without end;
# so do they for --platform xcb, Qt's second spelling of -platform, without a DISPLAY. Killed
# while the X server is asked, a program leaves no child of the probe behind.
# Usage: no_display_test.sh QUILLOJAR QUGETERDLG
set -uo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
runtime=$home/runtime  # XDG_RUNTIME_DIR, where Wayland sockets are
mkdir -m 700 "$runtime"
failed=0
check() {  # what, program, [extra text wanted,] environment... [-- program arguments...]
  local what=$1 program=$2 status err extra=
  shift 2
  case "${1-=}" in *=*|--) ;; *) extra=$1; shift ;; esac
  local vars=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do vars+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM QUILLO_HOME="$home" XDG_RUNTIME_DIR="$runtime" \
        "${vars[@]}" timeout 20 "$program" "$@" 2>&1 >/dev/null </dev/null)
  status=$?
  for want in "图形显示" "no display" "DISPLAY (X11)" "WAYLAND_DISPLAY" $extra; do
    case "$err" in *"$want"*) ;; *) echo "FAIL $what: no '$want' in: $err"; failed=1 ;; esac
  done
  if [ "$status" -eq 124 ]; then echo "FAIL $what: still running after 20 s"; failed=1
  elif [ "$status" -ne 1 ]; then echo "FAIL $what: exit status $status, not 1"; failed=1; fi
}
# An X server that takes the connection and never answers: a listener on the X port of a free
# display number on the loopback (TCP 6000 + n); and a Wayland compositor that does the same,
# a listener on a socket in the runtime folder. The kernel takes the connections for them. It
# says on its standard output which display number it took once both listen.
exec {silent}< <(exec python3 -c '
import socket, sys, time
wayland = socket.socket(socket.AF_UNIX)
wayland.bind(sys.argv[1])
wayland.listen(8)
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
sys.exit(1)' "$runtime/wayland-silent")
silent_pid=$!
trap 'kill $silent_pid 2>/dev/null; rm -rf "$home"' EXIT
read -r -t 20 -u "$silent" silent_n || { echo "FAIL: the silent servers never said they listen"; exit 1; }
# A display number no X server listens on (neither its socket file nor its abstract socket),
# nor the silent one (libxcb tries a local display's TCP port too).
dead=
for n in $(seq 90 199); do
  if [ "$n" != "$silent_n" ] && [ ! -e "/tmp/.X11-unix/X$n" ] && ! grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null; then
    dead=:$n
    break
  fi
done
# The program killed while its probe waits for an X server that never answers: the probe's
# child, which the server tells by its connection's credentials, must end with it.
probe_child_ends() {  # what, program
  python3 - "$2" "$home" "$runtime" <<'EOF' || { echo "FAIL $1"; failed=1; }
import os, select, signal, socket, struct, subprocess, sys
program, home, runtime = sys.argv[1:4]
# A silent X server on a free display number's abstract socket, which libxcb tries first.
server = None
for n in range(90, 200):
    server = socket.socket(socket.AF_UNIX)
    try:
        server.bind("\0/tmp/.X11-unix/X%d" % n)
        break
    except OSError:
        server.close()
        server = None
if server is None:
    sys.exit("no free X display number for the silent server")
server.listen(8)
server.settimeout(20)
env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
env.update(DISPLAY=":%d" % n, QUILLO_HOME=home, XDG_RUNTIME_DIR=runtime)
started = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
try:
    connection, _ = server.accept()
except socket.timeout:
    started.kill()
    sys.exit("the program never asked the X server")
child = struct.unpack("3i", connection.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, 12))[0]
child_fd = os.pidfd_open(child)
with open("/proc/%d/stat" % child) as f:
    parent = int(f.read().rsplit(")", 1)[1].split()[1])
started.kill()
started.wait()
if parent != started.pid:
    sys.exit("the X server was asked by %d, whose parent %d is not the program %d" % (child, parent, started.pid))
if not select.select([child_fd], [], [], 20)[0]:
    os.kill(child, signal.SIGKILL)
    sys.exit("the probe's child %d still runs 20 s after the program was killed" % child)
EOF
}
for program in "$1" "$2"; do
  name=$(basename "$program")
  check "$name, no display variables" "$program"
  check "$name, QT_QPA_PLATFORM=xcb and only WAYLAND_DISPLAY" "$program" QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY=wayland-9
  check "$name, DISPLAY=$dead without a server" "$program" DISPLAY="$dead"
  check "$name, QT_QPA_PLATFORM=xcb, DISPLAY=$dead without a server" "$program" QT_QPA_PLATFORM=xcb DISPLAY="$dead"
  check "$name, DISPLAY=127.0.0.1:$silent_n that never answers" "$program" "没有应答" DISPLAY="127.0.0.1:$silent_n"
  # A WAYLAND_DISPLAY left over from another session: without a plug-in or a compositor that
  # answers, Qt goes on to X.
  check "$name, only WAYLAND_DISPLAY=wayland-9 without a socket" "$program" WAYLAND_DISPLAY=wayland-9
  check "$name, only WAYLAND_DISPLAY=wayland-silent that never answers" "$program" WAYLAND_DISPLAY=wayland-silent
  check "$name, WAYLAND_DISPLAY=$runtime/wayland-silent, DISPLAY=$dead without a server" "$program" \
    WAYLAND_DISPLAY="$runtime/wayland-silent" DISPLAY="$dead"
  check "$name, WAYLAND_DISPLAY and DISPLAY=127.0.0.1:$silent_n that never answer" "$program" "没有应答" \
    WAYLAND_DISPLAY=wayland-silent DISPLAY="127.0.0.1:$silent_n"
  check "$name, --platform xcb over QT_QPA_PLATFORM=offscreen" "$program" QT_QPA_PLATFORM=offscreen -- --platform xcb
  probe_child_ends "$name, killed while the X server is asked" "$program"
done
[ $failed -eq 0 ] && echo "no_display: ok"
exit $failed
