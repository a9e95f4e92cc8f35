#!/usr/bin/env bash
# build txt|chm|tidy on a copy of the sample project: the progress lines, the TXT archive
# read back with Python's zipfile, the CHM book listed by chmls, the tidied project.
#   build_books_test.sh QUILLO_TOOL SOURCE_DIR
set -u
tool=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() {  # message, command...
  local msg=$1; shift
  if ! "$@"; then echo "FAIL: $msg" >&2; fail=1; fi
}
export QUILLO_HOME=$work/home
python=/usr/bin/python3
[ -x "$python" ] || python=python3

cp -r "$src/resources/sample/." "$work/"
# Progress lines with the work folder written as WORK.
records() { sed "s#$work#WORK#g"; }

"$tool" build txt "$work/sample.proj" >"$work/txt.out"
check "build txt exits 0" test $? -eq 0
records <"$work/txt.out" >"$work/txt.lines"
check "build txt progress lines" diff -u "$src/tests/e2e/expected/build_txt.txt" "$work/txt.lines"
"$python" - "$work/txt/茶园小记/茶园小记.zip" >"$work/zip.txt" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in z.infolist():
        print(i.orig_filename.encode('cp437').decode('gbk'), len(z.read(i)) > 0)
PY
check "the archive reads back" test $? -eq 0
check "the archive's entries" diff -u - "$work/zip.txt" <<'EOF2'
000_目录.txt True
000_关于.html True
第一章 清晨.txt True
第二章 炒茶.txt True
第三章 下雨天.txt True
第四章 赶集.txt True
第五章 新茶.txt True
EOF2

if command -v chmcmd >/dev/null && command -v chmls >/dev/null; then
  "$tool" build chm "$work/sample.proj" >"$work/chm.out"
  check "build chm exits 0" test $? -eq 0
  check "build chm ends finished" grep -q "^32	1	5	$work/chm	$work/chm/茶园小记.chm\$" "$work/chm.out"
  chmls list "$work/chm/茶园小记.chm" >"$work/chm.list" 2>&1
  for name in /table.hhc /files/index.htm /files/about.htm /files/001.htm /files/005.htm; do
    check "the book lists $name" grep -q " $name\$" "$work/chm.list"
  done
  check "the build folder is deleted (DeleteHhp)" test ! -e "$work/chm/茶园小记"
fi

"$tool" build tidy "$work/sample.proj" >"$work/tidy.out"
check "build tidy exits 0" test $? -eq 0
check "build tidy ends finished" grep -q "^32	1	5	$work/sample_files	\$" "$work/tidy.out"
check "an HTML chapter became text" test -f "$work/sample_files/002.txt" -a ! -e "$work/sample_files/002.htm"
check "its backup is kept" test -f "$work/sample_files/bak/002.htm"
check "the project's backup is the old project" cmp "$src/resources/sample/sample.proj" "$work/sample_files/bak/sample.proj"
"$tool" proj-dump "$work/sample.proj" | grep -c "^chapter	.*	0	17	.*sample_files\\\\00[1-5]\\.txt	" >"$work/n"
check "every chapter is locked and names its text file" test "$(cat "$work/n")" = 5

"$tool" build txt "$work/none.proj" >"$work/none.out" 2>/dev/null
check "a missing project fails" test $? -ne 0
check "a missing project gives one error record" diff -u - "$work/none.out" <<EOF2
512	16	0	$work/none.proj	工程文件不存在。
EOF2

exit $fail
