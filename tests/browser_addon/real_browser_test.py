#!/usr/bin/env python3
"""QuJarGet in a real browser: Debian's Chromium (headless) loads the extension, opens a page
served on 127.0.0.1, and its toolbar action is triggered; the extension hands the page to
QuJarGetHost (found through the manifest that install_host.sh wrote), which creates the add-on
from its ProgID through the registry store; the add-on writes the link list and starts
ExePathName, here a recorder: the bytes the recorder got are checked. Then one link goes the
context-menu way (AddUrl).

The browser runs with a configuration folder of its own (--user-data-dir), which the usual
install does not reach: the first click finds no host and the toolbar button says so (a "!"
badge and a tooltip naming the host and how to install it); install_host.sh --dir installs it
for that folder, and the badge goes once a hand-over worked. A downloader that cannot be
started shows on the button the same way.

The browser is driven over its remote debugging pipe (file descriptors 3 and 4, JSON messages
ended by a NUL byte), by this small driver.

usage: real_browser_test.py QuJarGetHost libQuJarGet.so quillo-tool EXTENSION_DIR
"""
import http.server
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HOST, LIBRARY, TOOL, EXTENSION = (os.path.abspath(a) for a in sys.argv[1:5])
INSTALL_HOST = os.path.join(EXTENSION, "install_host.sh")
EXTENSION_ID = "npdbjmenddgifjlkhgpnpedomedkmmfg"
BROWSER = shutil.which("chromium")
if not BROWSER:
    sys.exit("chromium is not installed (Debian package chromium)")

PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>书名::卷一</title></head><body>
<p>目录</p>
<a href="c1.htm">第1章::开始</a>
<img usemap="#m" src="data:image/gif;base64,R0lGODlhAQABAAAAACw=" width="1" height="1">
<map name="m"><area href="map.htm" shape="rect" coords="0,0,1,1" alt="map"></map>
<a href="c2.htm"></a>
<a name="x">no href</a>
<a href="/top/€𝄞.htm">two<br>lines</a>
<a href="http://h/a::b.htm">colons</a>
</body></html>
"""


def expected_list(base):
    lines = [
        "[HEADER_BEGIN]",
        f"LOCATION_URL={base}/index.htm",
        "LOCATION_NAME=书名[=3A]卷一",
        "HREFURL_NUMBER=3",
        "[HEADER_END]",
        "[HREFURL_BEGIN]",
        f"{base}/c1.htm::第1章[=3A]开始",
        f"{base}/c2.htm::{base}/c2.htm",
        f"{base}/top/%E2%82%AC%F0%9D%84%9E.htm::twolines",
        # "http://h/a::b.htm" is left out: the list's format cannot hold "::" in an address.
        "[HREFURL_END]",
    ]
    return "".join(l + "\r\n" for l in lines).encode("gbk")


def extension_copy(tmp):
    """The extension as it ships, allowed to read the loopback page: a click on the toolbar
    button grants the extension the tab (activeTab), an action triggered over the debugging
    pipe does not."""
    copy = os.path.join(tmp, "extension")
    shutil.copytree(EXTENSION, copy)
    path = os.path.join(copy, "manifest.json")
    manifest = json.load(open(path, encoding="utf-8"))
    manifest["host_permissions"] = ["http://127.0.0.1/*"]
    json.dump(manifest, open(path, "w", encoding="utf-8"), ensure_ascii=False)
    return copy


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def wait_for(predicate, what, bound=60):
    end = time.time() + bound
    while time.time() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise SystemExit(f"timed out waiting for {what}")


class Browser:
    """Chromium with its remote debugging pipe."""

    def __init__(self, profile, env, log):
        to_r, self.to_w = os.pipe()
        self.from_r, from_w = os.pipe()

        def fds():
            a, b = os.dup(to_r), os.dup(from_w)
            os.dup2(a, 3)
            os.dup2(b, 4)

        self.proc = subprocess.Popen(
            [BROWSER, "--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + profile, "--remote-debugging-pipe", "--enable-unsafe-extension-debugging",
             "about:blank"],
            preexec_fn=fds, close_fds=False, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        os.close(to_r)
        os.close(from_w)
        self.buf = b""
        self.next_id = 0
        self.events = []

    def call(self, method, params=None, session=None, bound=60):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_w, json.dumps(message).encode() + b"\0")
        end = time.time() + bound
        while time.time() < end:
            while b"\0" in self.buf:
                raw, self.buf = self.buf.split(b"\0", 1)
                reply = json.loads(raw)
                if reply.get("id") == self.next_id:
                    if "error" in reply:
                        raise SystemExit(f"{method}: {reply['error']}")
                    return reply["result"]
                self.events.append(reply)
            ready, _, _ = select.select([self.from_r], [], [], 0.5)
            if ready:
                chunk = os.read(self.from_r, 1 << 16)
                if not chunk:
                    raise SystemExit("the browser went away")
                self.buf += chunk
        raise SystemExit(f"{method}: no answer")

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def main():
    with tempfile.TemporaryDirectory(prefix="quillo-browser-") as tmp:
        home = os.path.join(tmp, "home")
        settings = os.path.join(tmp, "settings")
        tmpdir = os.path.join(tmp, "tmp")
        site = os.path.join(tmp, "site")
        out = os.path.join(tmp, "out")
        for d in (home, settings, tmpdir, site, out):
            os.makedirs(d)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), QUILLO_HOME=settings,
                   TMPDIR=tmpdir)

        # The class registration and ExePathName, as QuGeterDlg would leave it: the recorder.
        subprocess.run([TOOL, "regsvr", LIBRARY], env=env, check=True, stdout=subprocess.DEVNULL)
        recorder = os.path.join(tmp, "recorder.sh")
        with open(recorder, "w") as f:
            f.write('#!/bin/sh\nout="$(dirname "$0")/out"\n'
                    'if [ -f "$1" ]; then cp "$1" "$out/page.part"; mv "$out/page.part" "$out/page.index";\n'
                    '  rm -f "$1"; rmdir "$(dirname "$1")";\n'
                    'else printf "%s" "$1" > "$out/url.part"; mv "$out/url.part" "$out/url.txt"; fi\n')
        os.chmod(recorder, 0o700)
        with open(os.path.join(settings, "registry.ini"), "ab") as f:
            f.write(b"[HKLM\\Software\\QuilloJar]\r\nExePathName=REG_SZ:" + recorder.encode() + b"\r\n")

        # The host's manifests, twice: the second run changes nothing.
        subprocess.run(["bash", INSTALL_HOST, HOST], env=env, check=True)
        manifest = os.path.join(home, ".config", "chromium", "NativeMessagingHosts", "org.quillo.qujarget.json")
        first = open(manifest, "rb").read()
        subprocess.run(["bash", INSTALL_HOST, HOST], env=env, check=True)
        if open(manifest, "rb").read() != first or json.loads(first)["path"] != HOST:
            sys.exit("install_host.sh is not idempotent or names the wrong host")
        for other in (os.path.join(home, ".config", "google-chrome", "NativeMessagingHosts"),
                      os.path.join(home, ".mozilla", "native-messaging-hosts")):
            if not os.path.isfile(os.path.join(other, "org.quillo.qujarget.json")):
                sys.exit(f"no host manifest in {other}")

        with open(os.path.join(site, "index.htm"), "w", encoding="utf-8") as f:
            f.write(PAGE)
        server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), lambda *a: Quiet(*a, directory=site))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        base = f"http://127.0.0.1:{server.server_address[1]}"

        profile = os.path.join(tmp, "profile")
        log_path = os.path.join(tmp, "browser.log")
        with open(log_path, "wb") as log:
            browser = Browser(profile, env, log)
            try:
                loaded = browser.call("Extensions.loadUnpacked", {"path": extension_copy(tmp)})
                if loaded["id"] != EXTENSION_ID:
                    sys.exit(f"the extension's id is {loaded['id']}, the host manifest allows {EXTENSION_ID}")
                # The extension's service worker runs (and listens) before anything is triggered.
                workers = wait_for(lambda: [t for t in browser.call("Target.getTargets")["targetInfos"]
                                            if t["type"] == "service_worker" and EXTENSION_ID in t["url"]],
                                   "the extension's service worker")
                worker = browser.call("Target.attachToTarget",
                                      {"targetId": workers[0]["targetId"], "flatten": True})["sessionId"]
                wait_for(lambda: browser.call("Runtime.evaluate", {"expression": "typeof handOverPage"},
                                              worker)["result"].get("value") == "function", "the extension's script")
                target = browser.call("Target.createTarget", {"url": base + "/index.htm"})["targetId"]
                session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
                wait_for(lambda: browser.call("Runtime.evaluate", {"expression": "document.readyState"},
                                              session)["result"].get("value") == "complete", "the page")

                # The action is the tab's (the tab target holds the page target).
                tabs = [t for t in browser.call("Target.getTargets", {"filter": [{"type": "tab"}]})["targetInfos"]
                        if t["url"] == base + "/index.htm"]
                if len(tabs) != 1:
                    sys.exit(f"no single tab of the page: {tabs}")
                def button():
                    return json.loads(browser.call("Runtime.evaluate", {
                        "expression": "Promise.all([chrome.action.getBadgeText({}), chrome.action.getTitle({})])"
                                      ".then(JSON.stringify)",
                        "awaitPromise": True}, worker)["result"]["value"])

                def wait_for_button(badge, words, what):
                    try:
                        return wait_for(lambda: (lambda b: b[0] == badge and all(w in b[1] for w in words))(button()),
                                        what, bound=30)
                    except SystemExit:
                        sys.exit(f"{what}: the button shows {button()}")

                # No host for this browser's own folder: the button says why and how to install it.
                browser.call("Extensions.triggerAction", {"id": EXTENSION_ID, "targetId": tabs[0]["targetId"]})
                wait_for_button("!", ["org.quillo.qujarget", "install_host.sh --dir"], "the missing host on the button")
                subprocess.run(["bash", INSTALL_HOST, "--dir", profile, HOST], env=env, check=True)

                browser.call("Extensions.triggerAction", {"id": EXTENSION_ID, "targetId": tabs[0]["targetId"]})
                page = os.path.join(out, "page.index")
                got = wait_for(lambda: os.path.isfile(page) and open(page, "rb").read(), "the page hand-over")
                want = expected_list(base)
                if got != want:
                    sys.exit(f"the recorder got\n{got!r}\nexpected\n{want!r}")

                # The link menu item's way: AddUrl, from the extension's service worker.
                answer = browser.call("Runtime.evaluate", {
                    "expression": f"handOverLink({json.dumps(base + '/c1.htm')}).then(JSON.stringify)",
                    "awaitPromise": True}, worker)["result"]
                if answer.get("value") != '{"result":0}':
                    sys.exit(f"AddUrl answered {answer}")
                url = os.path.join(out, "url.txt")
                got = wait_for(lambda: os.path.isfile(url) and open(url, "rb").read(), "the link hand-over")
                if got != (base + "/c1.htm").encode():
                    sys.exit(f"the recorder got the URL {got!r}")
                wait_for_button("", ["QuGeterDlg"], "the button as it was once a hand-over worked")

                # A downloader that cannot be started: the host answers why, the button shows it.
                store = os.path.join(settings, "registry.ini")
                text = open(store, "rb").read()
                open(store, "wb").write(text.replace(recorder.encode(), b"/nonexistent/QuGeterDlg"))
                browser.call("Runtime.evaluate", {
                    "expression": f"deliver(() => handOverLink({json.dumps(base + '/c2.htm')})).then(JSON.stringify)",
                    "awaitPromise": True}, worker)
                wait_for_button("!", ["无法启动 QuGeterDlg", "/nonexistent/QuGeterDlg"], "the failed start on the button")
            except SystemExit:
                log.flush()
                sys.stderr.write(open(log_path, errors="replace").read()[-4000:])
                raise
            finally:
                browser.close()
                server.shutdown()
        leftovers = [n for n in os.listdir(tmpdir) if n.startswith("quillo-handoff")]
        if leftovers:
            sys.exit(f"hand-off folders left behind: {leftovers}")
    print("ok")


main()
