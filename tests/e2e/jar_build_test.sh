#!/usr/bin/env bash
# build jar of the sample project with the reader programs compiled into the tool: the
# progress lines, the jars with their reader program, index and JAD; a missing project is
# one error line and a non-zero exit.
#   jar_build_test.sh QUILLO_TOOL SOURCE_DIR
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
export QUILLO_HOME=$work/home TMPDIR=$work/tmp
mkdir -p "$QUILLO_HOME" "$TMPDIR"
for phone in 0 1 2 3; do
  book="$work/book$phone"
  mkdir -p "$book" && cp -r "$src/resources/sample/." "$book/"
  printf '[ConfigJar]\nJarLength=0\nPhoneType=%s\n[ConfigPath]\nSaveFlag=0\n' "$phone" >"$work/c.ini"
  "$tool" build jar "$book/sample.proj" --config "$work/c.ini" >"$work/out.txt" 2>"$work/err.txt"
  check "build jar exits 0 ($phone)" test $? -eq 0
  check "nothing on stderr ($phone)" test ! -s "$work/err.txt"
  folder="$book/jar/茶园小记"
  check "first line is the start ($phone)" test "$(head -n1 "$work/out.txt")" = "$(printf '16\t5\t0\t%s\t' "$folder")"
  check "last line is the end ($phone)" test "$(tail -n1 "$work/out.txt")" = "$(printf '32\t1\t5\t%s\t' "$folder")"
  check "five chapters added ($phone)" test "$(grep -c '^21	' "$work/out.txt")" -eq 5
done
# The four books, read back at once.
python3 - "$work" <<'PY' || { echo "FAIL: jar contents" >&2; fail=1; }
import os, sys, zipfile
for phone in range(4):
    path = os.path.join(sys.argv[1], "book%d" % phone, "jar", "茶园小记", "茶园小记_01.jar")
    main = {0: "Zudadav/MEMIDlet.class", 1: "QuilloBook.class", 2: "javabook/JavaBook.class", 3: "DizeVuve.class"}[phone]
    index = "index.txt" if phone == 0 else "index"
    with zipfile.ZipFile(path) as z:
        names = z.namelist()
        assert z.testzip() is None, path
    assert main in names, names
    assert names[-1] == index, names
    texts = [n for n in names if n.endswith(".txt") and n != index]
    assert texts == ["%d.txt" % i for i in range(6)], texts
    jad = open(path[:-4] + ".jad", "rb").read().decode("utf-8")
    assert "MIDlet-Jar-Size: %d" % os.path.getsize(path) in jad, jad
PY
check "the work folders are gone" test -z "$(ls -A "$TMPDIR")"

"$tool" build jar "$work/none.proj" >"$work/out.txt" 2>"$work/err.txt"
check "a missing project fails" test $? -ne 0
check "a missing project is one error line" test "$(cat "$work/out.txt")" = "$(printf '512\t16\t0\t%s\t工程文件不存在。' "$work/none.proj")"

"$tool" build nosuch "$work/book0/sample.proj" >/dev/null 2>&1
check "an unknown kind fails" test $? -ne 0
exit $fail
