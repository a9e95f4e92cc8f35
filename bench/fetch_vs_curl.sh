#!/usr/bin/env bash
# `quillo-tool fetch` beside curl, both fetching from the same loopback lighttpd into /dev/shm:
#   FILES files of 20 KB one after another (one process each, as a script would run them),
#   one file of 1 GB,
#   and the tool's start-up alone (no command: it prints its usage), beside `curl --version`.
# Each figure is the median of paired runs; the ratio is the tool's time over curl's.
#   fetch_vs_curl.sh BUILD_DIR [RUNS] [FILES]   (1,000 files by default)
set -euo pipefail
build=$1
runs=${2:-3}
files=${3:-1000}
tool=$build/tools/quillo-tool/quillo-tool
[ -x "$tool" ] || { echo "fetch_vs_curl: no $tool" >&2; exit 1; }
command -v lighttpd >/dev/null || { echo "fetch_vs_curl: no lighttpd" >&2; exit 1; }
command -v curl >/dev/null || { echo "fetch_vs_curl: no curl" >&2; exit 1; }
work=$(mktemp -d /dev/shm/quillo-fetch-bench.XXXXXX)
server=
cleanup() { [ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
export QUILLO_HOME=$work/home
mkdir -p "$QUILLO_HOME" "$work/www" "$work/out"
. "$(dirname "$0")/peer_lib.sh"

for k in $(seq "$files"); do head -c 20480 /dev/urandom >"$work/www/s$k.bin"; done
head -c $((1 << 30)) /dev/zero | tr '\0' 'q' >"$work/www/big.bin"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$work/lighttpd.conf" <<CONF
server.document-root = "$work/www"
server.bind = "127.0.0.1"
server.port = $port
server.max-keep-alive-requests = 0
mimetype.assign = ("" => "application/octet-stream")
CONF
lighttpd -D -f "$work/lighttpd.conf" 2>/dev/null &
server=$!
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port/s1.bin" && break; sleep 0.05; done
base=http://127.0.0.1:$port

small_tool() { for k in $(seq "$files"); do "$tool" fetch "$base/s$k.bin" "$work/out/t$k.bin" --no-resume; done; }
small_curl() { for k in $(seq "$files"); do curl -s -o "$work/out/c$k.bin" "$base/s$k.bin"; done; }
big_tool() { rm -f "$work/out/big"; "$tool" fetch "$base/big.bin" "$work/out/big" --no-resume; }
big_curl() { rm -f "$work/out/big"; curl -s -o "$work/out/big" "$base/big.bin"; }
start_tool() { for _ in $(seq 100); do "$tool" >/dev/null 2>&1 || true; done; }
start_curl() { for _ in $(seq 100); do curl --version >/dev/null; done; }

echo "fetch_vs_curl: $(nproc) cores, load $(load), $runs paired runs each"
pair "$files x 20 KB one after another" all small_tool small_curl
cmp -s "$work/out/t$files.bin" "$work/www/s$files.bin" || { echo "fetch_vs_curl: wrong bytes" >&2; exit 1; }
pair "1 GB" all big_tool big_curl
pair "start-up, 100 runs (curl --version)" all start_tool start_curl
echo "quillo-tool loads $(ldd "$tool" | wc -l) libraries"
