#!/usr/bin/env bash
# proj-dump of the sample project prints the expected lines; proj-write copies it byte for
# byte; both refuse what they cannot read and leave the target alone.
#   proj_tool_test.sh QUILLO_TOOL SOURCE_DIR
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

cd "$src" || exit 1
export HOME=/home/quillo-e2e   # the default save folder that the dump shows

"$tool" proj-dump resources/sample/sample.proj >"$work/dump.txt" 2>"$work/err.txt"
check "proj-dump exits 0" test $? -eq 0
check "proj-dump prints nothing on stderr" test ! -s "$work/err.txt"
check "proj-dump output" diff -u tests/e2e/expected/sample_dump.txt "$work/dump.txt"

"$tool" proj-write resources/sample/sample.proj "$work/copy.proj"
check "proj-write exits 0" test $? -eq 0
check "proj-write copies byte for byte" cmp resources/sample/sample.proj "$work/copy.proj"

# A damaged project (cut short) is refused, and the target keeps its old contents.
head -c 200 resources/sample/sample.proj >"$work/cut.proj"
echo old >"$work/target.proj"
"$tool" proj-write "$work/cut.proj" "$work/target.proj" 2>"$work/err.txt"
check "proj-write of a damaged file fails" test $? -ne 0
check "the failure is reported" test -s "$work/err.txt"
check "the target is untouched" test "$(cat "$work/target.proj")" = old
# A project whose magic is damaged is no project (the window refuses it too): no empty dump.
{ printf 'Qu1llo'; tail -c +7 resources/sample/sample.proj; } >"$work/magic.proj"
for cmd in proj-dump proj-write; do
  target=()
  [ $cmd = proj-write ] && target=("$work/target.proj")
  "$tool" $cmd "$work/magic.proj" "${target[@]}" >"$work/out.txt" 2>"$work/err.txt"
  check "$cmd of a damaged magic fails" test $? -ne 0
  check "$cmd says it is not a project file" grep -q "not a project file" "$work/err.txt"
  check "$cmd prints no project" test ! -s "$work/out.txt"
  check "$cmd leaves the target alone" test "$(cat "$work/target.proj")" = old
done
"$tool" proj-dump "$work/absent.proj" >"$work/out.txt" 2>"$work/err.txt"
check "proj-dump of a missing file fails" test $? -ne 0
check "the failure is reported" test -s "$work/err.txt"
"$tool" proj-dump >/dev/null 2>&1
check "proj-dump without a file is a usage error" test $? -eq 2

exit $fail
