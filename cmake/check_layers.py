#!/usr/bin/env python3
"""The one-way layering of the source tree, checked by the build whenever a source changes.

Each library folder may include only the folders listed for it (its own included) and, where
marked, Qt. A source that breaks the rule fails the build with the file, the line and the rule.
"""
import pathlib
import re
import sys

# folder -> (folders it may include, whether it may include Qt)
RULES = {
    "platform": ({"platform"}, False),
    "book_engine": ({"platform", "book_engine"}, False),
    "download_engine": ({"platform", "download_engine"}, False),
    # The chapter run without windows, over both engines.
    "downloader_core": ({"platform", "book_engine", "download_engine", "downloader_core"}, False),
    "framework": ({"platform", "framework"}, True),
    # The skinned controls both programs draw: over the framework, no engine, no application.
    "skin": ({"platform", "framework", "skin"}, True),
    # The add-on is loaded into other programs: no Qt, no windows.
    "browser_addon": ({"platform", "book_engine", "browser_addon"}, False),
    "maker_app": ({"platform", "book_engine", "framework", "skin", "maker_app", "resources"}, True),
    "downloader_app": ({"platform", "book_engine", "download_engine", "downloader_core", "framework",
                        "skin", "downloader_app", "resources"}, True),
}
FOLDERS = set(RULES) | {"resources", "tools", "tests", "bench", "fuzz"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT = re.compile(r"^(Q[A-Za-z]|Qt[A-Za-z]*/)")


def main(root: pathlib.Path, depfile: str = "", output: str = "") -> int:
    faults = []
    read = []  # every folder and source looked at: what a change of makes the check run again
    for folder, (allowed, qt) in RULES.items():
        base = root / folder
        if not base.is_dir():
            continue
        read.append(base)
        for path in sorted(base.rglob("*")):
            if path.is_dir():
                read.append(path)
            if path.suffix not in (".h", ".cpp", ".c", ".inc"):
                continue
            read.append(path)
            for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(2)
                top = target.split("/", 1)[0]
                if "/" in target and top in FOLDERS and top not in allowed:
                    faults.append(f"{path.relative_to(root)}:{number}: {folder} may not include {target}")
                elif not qt and QT.match(target):
                    faults.append(f"{path.relative_to(root)}:{number}: {folder} may not include Qt ({target})")
    if depfile:
        names = " ".join(str(p).replace(" ", "\\ ") for p in read)
        pathlib.Path(depfile).write_text(f"{output}: {names}\n", encoding="utf-8")
    for f in faults:
        print(f, file=sys.stderr)
    if faults:
        print(f"layering: {len(faults)} include(s) against the one-way layering", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    # check_layers.py [ROOT [DEPFILE OUTPUT]]: with DEPFILE, also writes the folders and sources
    # read as a make-style dependency file for OUTPUT (the build's stamp).
    args = sys.argv[1:]
    sys.exit(main(pathlib.Path(args[0] if args else ".").resolve(), *args[1:3]))
