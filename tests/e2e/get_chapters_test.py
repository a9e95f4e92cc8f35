#!/usr/bin/env python3
"""get-chapters fetches every link of a link list from a loopback site into a project,
prints each row's status changes and the summary, and ends with status 1 as one chapter
failed; proj-dump reads the project back. A list without links and a project that cannot be
written end with a message and a non-zero status. While a run holds its project, a tidy job
of it ends with its reason; a project that another program saved during the run keeps that
save; a project folder swapped for a link during the run is not followed; a killed run's
hold dies with it.

    get_chapters_test.py QUILLO_TOOL
"""
import http.server
import os
import signal
import subprocess
import sys
import tempfile
import threading

tool = sys.argv[1]
failures = []


def check(cond, msg):
    if not cond:
        failures.append(msg)


# Run once by the first chapter request that comes while it is set, before the answer: the
# seam at which a test acts while a run is between its first and its last project write.
during_run = None
during_run_lock = threading.Lock()


class Site(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        global during_run
        if self.path.startswith("/ok/"):
            with during_run_lock:
                act, during_run = during_run, None
            if act:
                act()
            body = ("chapter " + self.path).encode()
            try:
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
            except OSError:
                pass  # the run was killed
        else:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Site)
threading.Thread(target=server.serve_forever, daemon=True).start()
base = f"http://127.0.0.1:{server.server_address[1]}"

with tempfile.TemporaryDirectory() as tmp:
    env = dict(os.environ, QUILLO_HOME=os.path.join(tmp, "home"))
    index = os.path.join(tmp, "list.index")
    links = [f"{base}/ok/{i}.htm::第{i}章" for i in range(1, 4)] + [f"{base}/missing.htm::缺失"]
    text = ("[HEADER_BEGIN]\r\nLOCATION_URL=" + base + "/list.htm\r\nLOCATION_NAME=书 目录\r\n"
            "HREFURL_NUMBER=4\r\n[HEADER_END]\r\n[HREFURL_BEGIN]\r\n" + "\r\n".join(links) + "\r\n[HREFURL_END]\r\n")
    with open(index, "wb") as f:
        f.write(text.encode("gbk"))
    proj = os.path.join(tmp, "书.proj")
    r = subprocess.run([tool, "get-chapters", index, proj], capture_output=True, text=True, encoding="utf-8",
                       env=env, timeout=120)
    # One chapter failed: the run says so and ends with status 1, as a failed fetch does.
    check(r.returncode == 1 and "1 of 4 chapters failed" in r.stderr,
          f"get-chapters exits 1 ({r.returncode}, {r.stderr.strip()})")
    lines = r.stdout.splitlines()
    check(lines and lines[-1] == "共004个文件下载,成功003,存在未下载00,失败001", f"summary line: {lines[-1:]}")
    last = {}
    for line in lines[:-1]:
        row, status = line.split("\t", 1)
        last[int(row)] = status
    check(all(last.get(i) == "下载成功" for i in range(3)), f"rows 0-2 end done: {last}")
    check(last.get(3, "").startswith("下载失败，严重错误，代码：("), f"row 3 ends failed: {last.get(3)}")
    check(os.path.isfile(index), "the link list is kept")
    with open(os.path.join(tmp, "书_files", "002.htm"), "rb") as f:
        check(f.read() == b"chapter /ok/2.htm", "chapter 2's file")

    d = subprocess.run([tool, "proj-dump", proj], capture_output=True, text=True, encoding="utf-8")
    chapters = [l.split("\t") for l in d.stdout.splitlines() if l.startswith("chapter\t")]
    check(len(chapters) == 4, f"four chapters: {len(chapters)}")
    check([c[1] for c in chapters] == ["1", "2", "3", "4"], "indexes 1..4")
    check([c[4] for c in chapters] == ["2", "2", "2", "3"], f"download states: {[c[4] for c in chapters]}")
    check([c[3] for c in chapters] == ["16", "16", "16", "0"], f"lock flags: {[c[3] for c in chapters]}")
    check(chapters[0][9] == "书_files\\001.htm", f"file name: {chapters[0][9]}")

    # Every chapter fetched: status 0.
    fine = os.path.join(tmp, "fine.index")
    with open(fine, "wb") as f:
        f.write(text.replace("HREFURL_NUMBER=4", "HREFURL_NUMBER=3")
                .replace("\r\n" + links[-1], "").encode("gbk"))
    r = subprocess.run([tool, "get-chapters", fine, os.path.join(tmp, "fine.proj")], capture_output=True, text=True,
                       encoding="utf-8", env=env, timeout=120)
    check(r.returncode == 0 and r.stdout.splitlines()[-1:] == ["共003个文件下载,成功003,存在未下载00,失败000"],
          f"all fetched: {r.returncode} {r.stdout.strip()[-100:]} {r.stderr.strip()}")

    empty = os.path.join(tmp, "empty.index")
    with open(empty, "wb") as f:
        f.write(b"[HEADER_BEGIN]\r\nLOCATION_URL=http://a/\r\n[HEADER_END]\r\n")
    r = subprocess.run([tool, "get-chapters", empty, os.path.join(tmp, "e.proj")], capture_output=True, text=True,
                       env=env)
    check(r.returncode != 0 and "no links" in r.stderr, f"no links: {r.returncode} {r.stderr.strip()}")
    blocked = os.path.join(tmp, "blocked")
    open(blocked, "w").close()
    r = subprocess.run([tool, "get-chapters", index, os.path.join(blocked, "x.proj")], capture_output=True,
                       text=True, env=env)
    check(r.returncode != 0 and r.stderr.strip(), f"unwritable project: {r.returncode} {r.stderr.strip()}")
    check(not r.stdout.strip(), "nothing runs when the project cannot be written")

    # A link planted at the chapter folder is not followed: the run fails and says why, and
    # the user's files in the link's target stay as they were.
    user = os.path.join(tmp, "user")
    os.mkdir(user)
    with open(os.path.join(user, "001.htm"), "wb") as f:
        f.write(b"the user's page")
    os.symlink(user, os.path.join(tmp, "linked_files"))
    r = subprocess.run([tool, "get-chapters", index, os.path.join(tmp, "linked.proj")], capture_output=True,
                       text=True, encoding="utf-8", env=env, timeout=120)
    check(r.returncode != 0 and "linked_files 是一个链接，不会写入" in r.stderr,
          f"planted link: {r.returncode} {r.stderr.strip()}")
    check(not r.stdout.strip(), "nothing runs through a planted link")
    check(os.listdir(user) == ["001.htm"], f"the user's folder: {os.listdir(user)}")
    with open(os.path.join(user, "001.htm"), "rb") as f:
        check(f.read() == b"the user's page", "the user's 001.htm is untouched")

    # One project, one rewriter, and the project's folder held from the first write to the
    # last. Each case acts at the first chapter request of a run of three good chapters.
    def tree(folder):
        out = {}
        for root, dirs, files in os.walk(folder):
            for name in dirs + files:
                path = os.path.join(root, name)
                if os.path.isfile(path) and not os.path.islink(path):
                    with open(path, "rb") as f:
                        out[os.path.relpath(path, folder)] = f.read()
                else:
                    out[os.path.relpath(path, folder)] = None
        return out

    def start_run(folder):
        os.makedirs(folder)
        project = os.path.join(folder, "书.proj")
        return project, subprocess.Popen([tool, "get-chapters", fine, project], stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE, text=True, encoding="utf-8", env=env)

    def states(project):
        d = subprocess.run([tool, "proj-dump", project], capture_output=True, text=True, encoding="utf-8")
        return [l.split("\t")[4] for l in d.stdout.splitlines() if l.startswith("chapter\t")]

    # A tidy job of the project while the run holds it ends with its reason and writes
    # nothing; the run finishes and saves its outcomes.
    held = {}

    def tidy_while_held():
        held["tidy"] = subprocess.run([tool, "build", "tidy", held["project"]], capture_output=True, text=True,
                                      encoding="utf-8", env=env)

    during_run = tidy_while_held
    held["project"], run = start_run(os.path.join(tmp, "held"))
    out, err = run.communicate(timeout=120)
    t = held.get("tidy")
    check(t is not None and t.returncode == 1 and
          "\t".join(["512", "17", "0", held["project"], "另一个任务正在改写这个工程，请等它结束后再试。"]) in t.stdout,
          f"tidy while a run holds the project: {t and (t.returncode, t.stdout, t.stderr)}")
    check(not os.path.exists(os.path.join(tmp, "held", "书_files", "bak")), "the refused tidy job made nothing")
    check(run.returncode == 0 and states(held["project"]) == ["2", "2", "2"],
          f"the run that held the project saved it: {run.returncode} {err.strip()}")
    check(sorted(os.listdir(os.path.join(tmp, "held"))) == ["书.proj", "书_files"], "no lock file stays")

    # Another program saves the project during the run: the save stays, the run says why
    # and ends with status 1.
    theirs = b"Quillo: the other program's save"

    def save_meanwhile():
        with open(os.path.join(tmp, "saved", "书.proj"), "wb") as f:
            f.write(theirs)

    during_run = save_meanwhile
    project, run = start_run(os.path.join(tmp, "saved"))
    out, err = run.communicate(timeout=120)
    check(run.returncode == 1 and "工程文件在下载期间已被修改" in err and "没有写入" in err,
          f"a project saved meanwhile: {run.returncode} {err.strip()}")
    with open(project, "rb") as f:
        check(f.read() == theirs, "the other program's save is kept")

    # The project's folder is swapped for a link to another folder of the user's (another
    # project of that name) during the run: the outcomes go into the folder the run began
    # in, and the other folder stays as it was, byte for byte.
    other = os.path.join(tmp, "other")
    os.makedirs(os.path.join(other, "书_files"))
    for name, data in (("书.proj", b"another project"), ("书_files/001.htm", b"the user's page")):
        with open(os.path.join(other, name), "wb") as f:
            f.write(data)
    before = tree(other)
    swapped = os.path.join(tmp, "swapped")

    def swap():
        os.rename(swapped, swapped + ".moved")
        os.symlink(other, swapped)

    during_run = swap
    project, run = start_run(swapped)
    out, err = run.communicate(timeout=120)
    check(run.returncode == 0, f"the swapped run: {run.returncode} {err.strip()}")
    check(tree(other) == before, f"the other folder is untouched: {tree(other)}")
    check(states(os.path.join(swapped + ".moved", "书.proj")) == ["2", "2", "2"],
          "the outcomes are in the project the run began with")
    with open(os.path.join(swapped + ".moved", "书_files", "001.htm"), "rb") as f:
        check(f.read() == b"chapter /ok/1.htm", "chapter 1 is in the folder the run began in")

    # A run killed while it holds the project lets go of it: a tidy job runs afterwards.
    killed = {}
    started, tidied = threading.Event(), threading.Event()

    def kill_run():
        started.wait(120)
        killed["run"].send_signal(signal.SIGKILL)
        killed["run"].wait()
        killed["tidy"] = subprocess.run([tool, "build", "tidy", killed["project"]], capture_output=True, text=True,
                                        encoding="utf-8", env=env)
        tidied.set()

    during_run = kill_run
    killed["project"], killed["run"] = start_run(os.path.join(tmp, "killed"))
    started.set()
    killed["run"].communicate(timeout=120)
    check(tidied.wait(120), "the killed run's request never came")
    t = killed.get("tidy")
    check(t is not None and t.returncode == 0, f"tidy after a killed run: {t and (t.returncode, t.stdout, t.stderr)}")

server.shutdown()
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
