#!/usr/bin/env bash
# quillo.sh's configure step on a small CMake project: a build folder is configured once and
# then left alone, configured again when an option changes, and a folder configured for
# another checkout (a copied or moved tree) is configured afresh instead of failing, keeping
# the options another command gave it, and takes its objects from the compiler cache; the
# sample project that `run` opens is the user's copy.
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
option(QUILLO_TESTS "as the project's" ON)
option(QUILLO_BENCH "as the project's" OFF)
option(QUILLO_FUZZ "as the project's" OFF)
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

# The tree as the test command leaves it; a copied or moved one is configured afresh by a
# command that gives fewer options (as `run` does) or another value for one of them: the
# options the old cache held are kept, the command's own win.
step "$work/a" configure build/release -DTINY_FLAG=OFF -DCMAKE_UNITY_BUILD=ON -DQUILLO_BENCH=ON \
  -DQUILLO_FUZZ=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" || fail "options: $(<"$work/out")"
for how in copied moved; do
  if [ $how = copied ]; then cp -a "$work/a" "$work/b"; else mv "$work/a" "$work/b"; fi
  step "$work/b" configure build/release -DTINY_FLAG=OFF -DQUILLO_FUZZ=OFF || fail "$how checkout: $(<"$work/out")"
  [ "$(cache_value "$work/b" CMAKE_HOME_DIRECTORY)" = "$work/b" ] || fail "$how checkout: cache still for $(cache_value "$work/b" CMAKE_HOME_DIRECTORY)"
  grep -q "configuring it afresh" "$work/out" || fail "$how checkout: nothing said about configuring afresh"
  kept=
  for name in CMAKE_UNITY_BUILD QUILLO_BENCH QUILLO_TESTS QUILLO_FUZZ CMAKE_CXX_FLAGS_RELWITHDEBINFO; do
    kept+=" $name=$(cache_value "$work/b" $name)"
  done
  [ "$kept" = " CMAKE_UNITY_BUILD=ON QUILLO_BENCH=ON QUILLO_TESTS=ON QUILLO_FUZZ=OFF CMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" ] ||
    fail "$how checkout: the options after configuring afresh:$kept"
  # Configured so, the same command leaves it alone.
  touch -d '2001-01-01' "$work/b/build/release/CMakeCache.txt"
  step "$work/b" configure build/release -DTINY_FLAG=OFF -DQUILLO_FUZZ=OFF || fail "$how checkout, again: $(<"$work/out")"
  [ "$(stat -c %Y "$work/b/build/release/CMakeCache.txt")" -lt 1000000000 ] ||
    fail "$how checkout: configured again after configuring afresh"
  [ $how = copied ] && rm -rf "$work/b"
done

# The project `run` opens without one: a copy of the sample with its chapter files in the
# user's ~/Quillo, made once (QuilloJar rewrites the project it opens when it exits), never
# the checkout's own.
home=$work/home
sample=$(HOME=$home bash -c 'source "$1" && sample_project' _ "$script" 2>"$work/out") ||
  fail "sample_project: $(<"$work/out")"
checkout=$(dirname "$script")
if [ "$sample" != "$home/Quillo/sample/sample.proj" ]; then
  fail "run opens '$sample', not the user's copy of the sample"
else
  for f in sample.proj sample_files/001.txt sample_files/002.htm sample_files/005.txt; do
    cmp -s "$checkout/resources/sample/$f" "$home/Quillo/sample/$f" || fail "the sample's copy lacks $f"
  done
  # The user's copy as QuilloJar left it is kept; a copy cut short is completed, keeping the
  # chapter file the user changed.
  echo changed >>"$sample"
  echo changed >>"$home/Quillo/sample/sample_files/001.txt"
  HOME=$home bash -c 'source "$1" && sample_project' _ "$script" >/dev/null
  tail -n 1 "$sample" | grep -qx changed || fail "a second run replaced the user's copy of the sample"
  rm "$sample"
  again=$(HOME=$home bash -c 'source "$1" && sample_project' _ "$script")
  [ "$again" = "$sample" ] && cmp -s "$checkout/resources/sample/sample.proj" "$sample" ||
    fail "a copy without its project was not completed"
  tail -n 1 "$home/Quillo/sample/sample_files/001.txt" | grep -qx changed ||
    fail "completing the copy replaced a chapter file the user changed"
  [ -z "$(ls -A "$home/Quillo/sample" | grep -v -x -e sample.proj -e sample_files)" ] ||
    fail "files left beside the copy: $(ls -A "$home/Quillo/sample")"
fi

# The compiler cache across checkouts: a small C program with debug information, configured
# and built through configure in one folder and then in a copy at another path, takes every
# object of the copy from the cache (a private cache, and no ccache.conf: what the machine's
# configuration says does not count), and the copy's program runs.
if command -v ccache >/dev/null; then
  mkdir -p "$work/c/include" "$work/c/src"
  cat >"$work/c/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(tinyc C)
add_executable(tiny src/main.c src/twice.c)
target_include_directories(tiny PRIVATE include)
CMAKE
  echo 'int twice(int x);' >"$work/c/include/twice.h"
  cat >"$work/c/src/twice.c" <<'C'
#include "twice.h"
int twice(int x) { return 2 * x; }
C
  cat >"$work/c/src/main.c" <<'C'
#include <stdio.h>
#include "twice.h"
int main(void) { printf("%d\n", twice(21)); return 0; }
C
  : >"$work/ccache.conf"
  export CCACHE_DIR=$work/ccache CCACHE_CONFIGPATH=$work/ccache.conf
  unset CCACHE_BASEDIR CCACHE_NOHASHDIR CCACHE_HASHDIR CCACHE_DISABLE CCACHE_RECACHE
  stat_of() { ccache --print-stats | sed -n "s/^$1\t//p"; }
  built=
  for checkout in "$work/c" "$work/another/place/c"; do
    [ "$checkout" = "$work/c" ] || { mkdir -p "${checkout%/*}"; cp -a "$work/c" "$checkout"; }
    ccache -z >/dev/null
    step "$checkout" configure build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo ||
      fail "cache: configure in $checkout: $(<"$work/out")"
    cmake --build "$checkout/build/release" >"$work/out" 2>&1 || fail "cache: build in $checkout: $(<"$work/out")"
    [ "$("$checkout/build/release/tiny")" = 42 ] || fail "cache: the program built in $checkout is wrong"
    built+=" $(stat_of direct_cache_hit)/$(stat_of preprocessed_cache_hit)/$(stat_of cache_miss)"
  done
  # hits in the direct mode / in the preprocessor mode / misses, for each checkout
  [ "$built" = " 0/0/2 2/0/0" ] || fail "cache: the second checkout did not take both objects from the cache:$built"
else
  fail "ccache is not installed"
fi

[ $failed -eq 0 ] && echo "quillo.sh configure: ok"
exit $failed
