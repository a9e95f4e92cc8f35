#!/bin/bash
# The development driver loads no GUI library: every command, get-chapters too, runs
# without Qt (ldd lists what the program loads at start-up).
set -u
tool=$1
libs=$(ldd "$tool") || { echo "ldd failed on $tool"; exit 1; }
if grep -iE 'libQt[0-9]|libGL|libX11|libxcb' <<<"$libs"; then
  echo "FAIL: quillo-tool loads a GUI library (above)"
  exit 1
fi
# ... and still runs the chapter download command (its usage, without arguments).
out=$("$tool" get-chapters 2>&1)
if ! grep -q "get-chapters" <<<"$out"; then
  echo "FAIL: get-chapters did not answer: $out"
  exit 1
fi
echo "ok: $(wc -l <<<"$libs") libraries, none of them a GUI library"
