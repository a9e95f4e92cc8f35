#!/usr/bin/env bash
# The book builds beside their peers, run in the same script on the same files:
#   JAR and TXT books (2,000 chapters, about 10 MB of GBK text; no rules and a 10-rule scheme)
#     beside "zip -6 -r" of the chapter files, on every core and on two (taskset);
#   the same at 20,000 chapters (about 100 MB);
#   the CHM book beside chmcmd alone compiling the same pages, and the page writing alone
#     (the compiler replaced by /bin/true) at 2,000 and 20,000 chapters, as a first build and
#     as a rebuild.
# Each figure is the median of paired runs; the ratio is the book's time over the peer's.
#   books_vs_peers.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$1
runs=${2:-5}
tool=$build/tools/quillo-tool/quillo-tool
[ -x "$tool" ] || { echo "books_vs_peers: no $tool" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUILLO_HOME=$work/home
mkdir -p "$QUILLO_HOME"

. "$(dirname "$0")/peer_lib.sh"

# A project of N chapters (about 5 KB of GBK text each) in DIR, with RULES 0 or 1.
make_project() {  # dir chapters rules
  python3 - "$@" <<'PY'
import os, random, sys
d, n, rules = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1"
os.makedirs(os.path.join(d, "files"), exist_ok=True)
pieces = ["他说：“我们明天去北京，好吗？”", "山路弯弯，茶园里雾气未散。", "　　第一章 开始了！", "ABC abc 0123 ",
          "雨下了一整夜，", "老人端起茶碗，慢慢地喝了一口。", "\r\n", "\r\n\r\n", "  前面有空格  ", "<b>粗体</b>"]
rng = random.Random(7)
links = []
for k in range(1, n + 1):
    text = ""
    while len(text.encode("gbk")) < 5200:
        text += rng.choice(pieces)
    with open(os.path.join(d, "files", "%05d.txt" % k), "wb") as f:
        f.write(text.encode("gbk"))
    links.append("第%d章::http://127.0.0.1/%d.htm::files\\%05d.txt\r\n" % (k, k, k))
fix = ["101::0::0::::::::/::0", "102::0::0::::::::/::0", "103::0::0::::::::/::0", "104::0::0::::::::/::0",
       "105::0::0::::::::/::0", "111::2::2::::::::/::0", "112::0::0::::::::/::0",
       "181::0::0::茶园/北京::茶山/南京::::/::1", "183::0::0::<b>::::::/::0", "188::0::0::::::::/::0"]
project = ("[HEADER_BEGIN]\r\nLOCATION_URL=http://127.0.0.1/\r\nLOCATION_NAME=bench\r\nBOOK_NAME=书名\r\n"
           "BOOK_AUTHOR=作者\r\nBOOK_WHEREFORM=web\r\nPRODUCERS=bench\r\nPRODUCERSEMAIL=b@127.0.0.1\r\n[HEADER_END]\r\n"
           "[HREFURL_BEGIN]\r\n" + "".join(links) + "[HREFURL_END]\r\n[FIXTEXT_BEGIN]\r\n" +
           ("FIXTEXT=1\r\nHTML2TXT=0\r\n" + "".join("FIX=%s\r\n" % r for r in fix) if rules else
            "FIXTEXT=0\r\nHTML2TXT=0\r\n") + "[FIXTEXT_END]\r\n")
with open(os.path.join(d, "text.proj"), "wb") as f:
    f.write(project.encode("gbk"))
PY
  "$tool" proj-write "$1/text.proj" "$1/book.proj" >/dev/null
}

cat >"$work/config.ini" <<'EOF'
[ConfigPath]
SaveFlag=0
[ConfigJar]
JarLength=0
PhoneType=0
[ConfigChm]
DeleteHhp=0
[ConfigTxt]
TextFormat=0
EOF

echo "books_vs_peers: $(nproc) cores, load $(load), $runs paired runs each"
for n in 2000 20000; do
  for rules in 0 1; do
    d=$work/p$n-$rules
    make_project "$d" "$n" "$rules"
    zipit() { (cd "$d/files" && rm -f "$work/peer.zip" && zip -6 -r -q "$work/peer.zip" .); }
    build_jar() { "$tool" build jar "$d/book.proj" --config "$work/config.ini"; }
    build_txt() { "$tool" build txt "$d/book.proj" --config "$work/config.ini"; }
    name=$([ "$rules" = 1 ] && echo "10 rules" || echo "no rules")
    pair "JAR $n chapters, $name, all cores" all build_jar zipit
    pair "TXT $n chapters, $name, all cores" all build_txt zipit
    if [ "$n" = 2000 ] && [ "$rules" = 0 ]; then
      pair "JAR $n chapters, $name, 2 cores" 0,1 build_jar zipit
    fi
  done
done

if command -v chmcmd >/dev/null; then
  for n in 2000 20000; do
    d=$work/p$n-0
    # The page writing alone: the compiler does nothing (the build then ends with error 19, no
    # book came; the build folder is put in place all the same).
    # A first build (no earlier build folder: removed before each run, untimed), then rebuilds,
    # which also remove the earlier build folder once the new one is in place.
    pages() {
      QUILLO_CHM_COMPILER=/bin/true "$tool" build chm "$d/book.proj" --config "$work/config.ini" >"$work/pages.out" &&
        return 1
      tail -n 1 "$work/pages.out" | grep -q "^512	19	"
    }
    : >"$work/w"
    for _ in $(seq "$runs"); do rm -rf "$d/chm"; secs pages >>"$work/w"; done
    printf '%-46s %8.3f s\n' "CHM $n chapters, page writing alone, first" "$(median <"$work/w")"
    : >"$work/w"
    for _ in $(seq "$runs"); do secs pages >>"$work/w"; done
    printf '%-46s %8.3f s\n' "CHM $n chapters, page writing alone, rebuild" "$(median <"$work/w")"
  done
  d=$work/p2000-0
  "$tool" build chm "$d/book.proj" --config "$work/config.ini" >/dev/null
  folder=$(ls -d "$d"/chm/*/ | head -1)
  hhp=$(cd "$folder" && ls *.hhp)
  chmonly() { (cd "$folder" && chmcmd --no-html-scan "$hhp"); }
  build_chm() { "$tool" build chm "$d/book.proj" --config "$work/config.ini"; }
  pair "CHM 2000 chapters vs chmcmd alone" all build_chm chmonly
  # chmcmd runs on one core, and the cores of a shared virtual machine can differ in speed by
  # half (the same compile took 8.3 s on one and 14.3 s on another here): the pair above then
  # shows where the two compiles ran more than what the build adds. So the build also runs
  # with its compiler timed, and what it adds (its time less its compiler's) is set beside
  # chmcmd alone: the ratio is (chmcmd alone + added) / chmcmd alone.
  cat >"$work/timed-chmcmd" <<TIMED
#!/bin/sh
t0=\$(date +%s.%N)
chmcmd "\$@"
rc=\$?
echo "\$(date +%s.%N) - \$t0" | bc -l >"$work/compile.time"
exit \$rc
TIMED
  chmod +x "$work/timed-chmcmd"
  timed_build() { QUILLO_CHM_COMPILER=$work/timed-chmcmd "$tool" build chm "$d/book.proj" --config "$work/config.ini"; }
  : >"$work/added"
  : >"$work/alone"
  for _ in $(seq "$runs"); do
    t=$(secs timed_build)
    echo "$t - $(cat "$work/compile.time")" | bc -l >>"$work/added"
    secs chmonly >>"$work/alone"
  done
  added=$(median <"$work/added")
  alone=$(median <"$work/alone")
  printf '%-44s %9.3f s   peer %9.3f s   ratio %5.2fx\n' "CHM 2000 chapters, what the build adds" "$added" \
    "$alone" "$(echo "($alone + $added) / $alone" | bc -l)"
fi
