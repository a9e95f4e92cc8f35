#!/usr/bin/env python3
"""Under a file-size limit (a full disk's stand-in) no program is killed by SIGXFSZ: the
driver's get-chapters, fetch, build jar, build chm and build tidy report the failed writes and
end normally with a failure status (get-chapters after its summary; the CHM build with the
compiler's reason; the JAR build with its error when a work file cannot be written; the tidy
job with its error record after a warning per chapter, or with its usual end when only some
chapters could not be written), and the
programs QuilloJar, QuGeterDlg and QuJarGetHost run with the signal ignored.

    file_size_limit_test.py QUILLO_TOOL SOURCE_DIR [PROGRAM...]
"""
import http.server
import os
import random
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

tool, src, programs = sys.argv[1], sys.argv[2], sys.argv[3:]
failures = []
LIMIT = 16 * 1024


def check(cond, msg):
    if not cond:
        failures.append(msg)


def limited(limit=LIMIT):
    return lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))


def not_killed(r, what):
    # A shell reports a death by SIGXFSZ as 153; subprocess as -25.
    check(r.returncode >= 0 and r.returncode != 128 + signal.SIGXFSZ,
          f"{what}: not killed by a signal (status {r.returncode}, {r.stderr.strip()[-200:]})")


BIG = b"x" * (LIMIT * 4)


class Site(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Length", str(len(BIG)))
        self.end_headers()
        try:
            self.wfile.write(BIG)
        except OSError:
            pass

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Site)
threading.Thread(target=server.serve_forever, daemon=True).start()
base = f"http://127.0.0.1:{server.server_address[1]}"

with tempfile.TemporaryDirectory() as tmp:
    env = dict(os.environ, QUILLO_HOME=os.path.join(tmp, "home"), QT_QPA_PLATFORM="offscreen")

    def run(args, what, limit=LIMIT):
        r = subprocess.run(args, capture_output=True, text=True, encoding="utf-8", errors="replace", env=env,
                           timeout=120, preexec_fn=limited(limit))
        not_killed(r, what)
        return r

    def noise(chars, seed=7):
        # Text that no archive squeezes under the limit: random two-byte characters.
        rng = random.Random(seed)
        return bytes(b for _ in range(chars) for b in (rng.randint(0xB0, 0xD7), rng.randint(0xA1, 0xFE)))

    def files_of(folder):
        out = {}
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                out[name] = f.read()
        return out

    # fetch: the body passes the limit; the write fails and the result says so.
    r = run([tool, "fetch", base + "/big.htm", os.path.join(tmp, "big.htm")], "fetch")
    check("result 204" in r.stdout, f"fetch reports a failed write: {r.stdout.strip()[-200:]}")

    # get-chapters: every chapter fails to be written; the run still ends with its summary.
    index = os.path.join(tmp, "list.index")
    links = [f"{base}/{i}.htm::第{i}章" for i in range(1, 3)]
    text = ("[HEADER_BEGIN]\r\nLOCATION_URL=" + base + "/\r\nLOCATION_NAME=书\r\nHREFURL_NUMBER=2\r\n"
            "[HEADER_END]\r\n[HREFURL_BEGIN]\r\n" + "\r\n".join(links) + "\r\n[HREFURL_END]\r\n")
    with open(index, "wb") as f:
        f.write(text.encode("gbk"))
    r = run([tool, "get-chapters", index, os.path.join(tmp, "书.proj")], "get-chapters")
    lines = r.stdout.splitlines()
    check(lines and lines[-1].startswith("共002个文件下载,成功000"), f"get-chapters summary: {lines[-1:]}")
    check(r.returncode == 1 and "2 of 2 chapters failed" in r.stderr,
          f"get-chapters fails (status {r.returncode}, {r.stderr.strip()[-200:]})")

    # build jar and build chm of a project whose book passes the limit: the build fails with
    # an error (the CHM compiler's, with its exit status and output); build tidy of chapters
    # that each pass it: every chapter ends with a warning record, then the job with an error.
    for kind, chars in (("jar", LIMIT // 4), ("chm", LIMIT // 4), ("tidy", LIMIT)):
        work = os.path.join(tmp, kind)
        shutil.copytree(os.path.join(src, "resources", "sample"), work)
        for seed, name in enumerate(sorted(os.listdir(os.path.join(work, "sample_files")))):
            with open(os.path.join(work, "sample_files", name), "ab") as f:
                f.write(b"\r\n" + noise(chars, seed))
        r = run([tool, "build", kind, os.path.join(work, "sample.proj")], f"build {kind}")
        check(r.returncode != 0, f"build {kind} reports the failure (status {r.returncode})")
        last = r.stdout.splitlines()[-1:]
        if kind == "chm":
            check(last and last[0].startswith("512\t19\t") and "退出码" in last[0] and "输出: " in last[0],
                  f"build chm ends with the compiler's reason: {last}")
        if kind == "tidy":
            warnings = [l for l in r.stdout.splitlines() if l.startswith("768\t")]
            check(len(warnings) == 5, f"build tidy warns of each chapter: {r.stdout.strip()[-300:]}")
            check(last and last[0].startswith("512\t17\t") and last[0].endswith("文件太大。"),
                  f"build tidy ends with its error: {last}")
            with open(os.path.join(src, "resources", "sample", "sample.proj"), "rb") as a, \
                    open(os.path.join(work, "sample.proj"), "rb") as b:
                check(a.read() == b.read(), "the tidy job left the project as it was")

    # build jar of a project with one chapter of 300 KB under a limit of 150 KB that every jar
    # keeps (the jar size limit cuts the chapter): the chapter's formatted text, kept in a work
    # file for the cut, cannot be written. The build ends with error 17 and why, not with a
    # warning of an unreadable chapter, and the earlier book stays.
    work = os.path.join(tmp, "jar-work-file")
    shutil.copytree(os.path.join(src, "resources", "sample"), work)
    with open(os.path.join(work, "sample_files", "003.txt"), "ab") as f:
        f.write(b"\r\n" + noise(150 * 1024))
    r = run([tool, "build", "jar", os.path.join(work, "sample.proj")], "build jar (earlier book)", resource.RLIM_INFINITY)
    check(r.returncode == 0, f"build jar without a limit (status {r.returncode}, {r.stderr.strip()[-200:]})")
    books = os.listdir(os.path.join(work, "jar"))
    check(len(books) == 1, f"build jar makes one book folder: {books}")
    if len(books) == 1:
        book = os.path.join(work, "jar", books[0])
        earlier = files_of(book)
        check(len(earlier) > 2, f"the book has more than one jar: {sorted(earlier)}")
        r = run([tool, "build", "jar", os.path.join(work, "sample.proj")], "build jar (work file)", 150 * 1024)
        lines = r.stdout.splitlines()
        check(r.returncode != 0, f"build jar reports the failed work file (status {r.returncode})")
        check(lines and lines[-1].startswith("512\t17\t") and lines[-1].endswith("\t文件太大。"),
              f"build jar ends with error 17 and why: {lines[-1:]}")
        check(not [l for l in lines if l.startswith("768\t") or l.startswith("32\t")],
              f"build jar neither warns of the chapter nor finishes: {r.stdout.strip()[-300:]}")
        check(files_of(book) == earlier, "build jar keeps the earlier book")
        check(os.listdir(os.path.join(work, "jar")) == books, "build jar leaves nothing beside the book")

    # build tidy of a project one of whose chapters passes the limit: that chapter is warned of
    # and kept, the others are tidied, the job ends with its usual records, and the driver
    # still fails, as get-chapters does for a failed chapter.
    work = os.path.join(tmp, "tidy-some")
    shutil.copytree(os.path.join(src, "resources", "sample"), work)
    with open(os.path.join(work, "sample_files", "003.txt"), "ab") as f:
        f.write(b"\r\n" + noise(LIMIT))
    r = run([tool, "build", "tidy", os.path.join(work, "sample.proj")], "build tidy (one chapter)")
    lines = r.stdout.splitlines()
    warnings = [l for l in lines if l.startswith("768\t")]
    check(len(warnings) == 1 and "003.txt" in warnings[0], f"build tidy warns of the one chapter: {warnings}")
    check(lines and lines[-1].startswith("32\t"), f"build tidy ends with its usual last record: {lines[-1:]}")
    check(r.returncode == 1 and "could not write every file" in r.stderr,
          f"build tidy fails (status {r.returncode}, {r.stderr.strip()[-200:]})")
    dump = subprocess.run([tool, "proj-dump", os.path.join(work, "sample.proj")], capture_output=True, text=True,
                          encoding="utf-8", errors="replace", env=env, timeout=120)
    files = [l.split("\t")[9] for l in dump.stdout.splitlines() if l.startswith("chapter\t")]
    check(files == ["sample_files\\001.txt", "sample_files\\002.txt", "sample_files\\003.txt",
                    "sample_files\\004.txt", "sample_files\\005.txt"], f"build tidy wrote the project: {files}")
    locks = [l.split("\t")[3] for l in dump.stdout.splitlines() if l.startswith("chapter\t")]
    check(locks == ["17", "17", "0", "17", "17"], f"build tidy locked the chapters it wrote: {locks}")

    # The programs: started, they ignore the signal (bit SIGXFSZ-1 of SigIgn).
    for program in programs:
        p = subprocess.Popen([program], env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        ignored = False
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and p.poll() is None and not ignored:
            try:
                with open(f"/proc/{p.pid}/status") as f:
                    for line in f:
                        if line.startswith("SigIgn:"):
                            ignored = bool(int(line.split()[1], 16) & (1 << (signal.SIGXFSZ - 1)))
            except OSError:
                break
            time.sleep(0.05)
        check(ignored, f"{os.path.basename(program)} ignores SIGXFSZ")
        if p.poll() is None:
            p.kill()
        p.wait()
        p.stdin.close()

server.shutdown()
for f in failures:
    print("FAIL:", f, file=sys.stderr)
sys.exit(1 if failures else 0)
