#!/usr/bin/env python3
"""The extension's own files: every icon the manifest names is a PNG of the size it is named
for, and install_host.sh writes the host's manifest for each browser once, rewriting it only
when the host moved, and removes it with -u.

usage: extension_files_test.py EXTENSION_DIR
"""
import json
import os
import struct
import subprocess
import sys
import tempfile

EXTENSION = os.path.abspath(sys.argv[1])
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def check_icons():
    with open(os.path.join(EXTENSION, "manifest.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    sets = {"icons": manifest.get("icons", {}), "action.default_icon": manifest.get("action", {}).get("default_icon", {})}
    check(set(sets["icons"]) >= {"16", "32", "48", "128"}, f"icons lacks a size: {sorted(sets['icons'])}")
    check(bool(sets["action.default_icon"]), "the toolbar button has no icon")
    for where, icons in sets.items():
        for size, name in icons.items():
            path = os.path.join(EXTENSION, name)
            if not os.path.isfile(path):
                check(False, f"{where} {size}: {name} is missing")
                continue
            check(png_size(path) == (int(size), int(size)), f"{where} {size}: {name} is {png_size(path)}")


# Every Chromium-family browser reads the manifests of its own configuration folder, and one
# started with --user-data-dir reads that folder's (given to install_host.sh with --dir).
CHROMIUM_FOLDERS = ["config/chromium", "config/google-chrome", "config/BraveSoftware/Brave-Browser",
                    "config/microsoft-edge", "config/vivaldi", "profiles/own"]


def manifests(home):
    found = {os.path.join(home, f, "NativeMessagingHosts/org.quillo.qujarget.json"): "allowed_origins"
             for f in CHROMIUM_FOLDERS}
    found[os.path.join(home, ".mozilla/native-messaging-hosts/org.quillo.qujarget.json")] = "allowed_extensions"
    return found


def install(home, *args):
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
    subprocess.run(["bash", os.path.join(EXTENSION, "install_host.sh"), "--dir", os.path.join(home, "profiles/own"),
                    *args], env=env, check=True)


def stamps(home):
    return {p: os.stat(p).st_mtime_ns if os.path.exists(p) else None for p in manifests(home)}


def check_host_manifests():
    with tempfile.TemporaryDirectory() as home:
        for host in ["/opt/q/QuJarGetHost", '/opt/书 "x"\\y/QuJarGetHost']:
            install(home, host)
            for path, key in manifests(home).items():
                with open(path, encoding="utf-8") as f:
                    m = json.load(f)
                check(m.get("path") == host and m.get("type") == "stdio" and len(m.get(key, [])) == 1,
                      f"{path} for {host!r}: {m}")
            before = stamps(home)
            os.utime(next(iter(before)), ns=(1, 1))  # an old time shows whether it is written again
            before = stamps(home)
            install(home, host)
            check(stamps(home) == before, f"a second install for {host!r} rewrote a manifest")
        install(home, "-u", "/opt/q/QuJarGetHost")
        check(all(s is None for s in stamps(home).values()), "-u left a manifest")


check_icons()
check_host_manifests()
for f in failures:
    print("FAIL:", f)
print("extension files:", "ok" if not failures else f"{len(failures)} failures")
sys.exit(1 if failures else 0)
