#!/usr/bin/env bash
# quillo.sh's configure step on a small CMake project: a build folder is configured once and
# then left alone, configured again when an option changes, and a folder configured for
# another checkout (a copied or moved tree) is configured afresh instead of failing.
# Usage: quillo_sh_test.sh QUILLO_SH
set -uo pipefail
script=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

mkdir -p "$work/a"
cat >"$work/a/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(tiny NONE)
option(TINY_FLAG "a flag" OFF)
CMAKE

# The functions only; each step runs in a subshell whose folder is the checkout.
step() {  # checkout, function and arguments...
  (source "$script" && cd "$1" && ROOT=$PWD && shift && "$@") >"$work/out" 2>&1
}
cache_value() {  # checkout, name
  sed -n "s/^$2:[A-Z]*=//p" "$1/build/release/CMakeCache.txt"
}

step "$work/a" configure build/release -DTINY_FLAG=ON || fail "first configure: $(<"$work/out")"
[ "$(cache_value "$work/a" TINY_FLAG)" = ON ] || fail "the option did not reach the cache"

touch -d '2001-01-01' "$work/a/build/release/CMakeCache.txt"
step "$work/a" configure build/release -DTINY_FLAG=ON || fail "second configure: $(<"$work/out")"
[ "$(stat -c %Y "$work/a/build/release/CMakeCache.txt")" -lt 1000000000 ] ||
  fail "a configured folder with the same options was configured again"

step "$work/a" configure build/release -DTINY_FLAG=OFF || fail "changed option: $(<"$work/out")"
[ "$(cache_value "$work/a" TINY_FLAG)" = OFF ] || fail "a changed option did not reconfigure"

for how in copied moved; do
  if [ $how = copied ]; then cp -a "$work/a" "$work/b"; else mv "$work/a" "$work/b"; fi
  step "$work/b" configure build/release -DTINY_FLAG=OFF || fail "$how checkout: $(<"$work/out")"
  [ "$(cache_value "$work/b" CMAKE_HOME_DIRECTORY)" = "$work/b" ] || fail "$how checkout: cache still for $(cache_value "$work/b" CMAKE_HOME_DIRECTORY)"
  grep -q "configuring it afresh" "$work/out" || fail "$how checkout: nothing said about configuring afresh"
  [ $how = copied ] && rm -rf "$work/b"
done

[ $failed -eq 0 ] && echo "quillo.sh configure: ok"
exit $failed
