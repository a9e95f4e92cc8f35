#!/usr/bin/env python3
"""The one-way layering of the source tree, checked by the build whenever a source changes.

Each room (a top folder, or a sub-folder that is a target of its own) may include only the
rooms listed for it (its own included) and, where marked, Qt. A source belongs to the deepest
room whose folder holds it, and so does an included header. A source that breaks the rule
fails the build with the file, the line and the rule. A folder whose CMakeLists.txt makes a
target must have a rule of its own, so that a new target cannot slip past the check.
"""
import pathlib
import re
import sys

ENGINES = {"platform", "book_engine", "download_engine", "downloader_core"}

# room -> (rooms it may include, whether it may include Qt)
RULES = {
    "platform": ({"platform"}, False),
    "book_engine": ({"platform", "book_engine"}, False),
    "download_engine": ({"platform", "download_engine"}, False),
    # The chapter run without windows, over both engines.
    "downloader_core": (ENGINES, False),
    "framework": ({"platform", "framework"}, True),
    # The skinned controls both programs draw: over the framework, no engine, no application.
    "skin": ({"platform", "framework", "skin"}, True),
    # The add-on is loaded into other programs: no Qt, no windows. Its native messaging host
    # is a program of its own that hands pages over without the add-on's class.
    "browser_addon": ({"platform", "book_engine", "browser_addon"}, False),
    "browser_addon/host": ({"platform", "browser_addon/host"}, False),
    # The binary resources (the JAR reader archives), found by number: plain data.
    "resources": ({"resources"}, False),
    # QuilloJar's menus, string table and pictures, over the framework's command tables.
    "resources/maker": ({"platform", "framework", "resources/maker"}, True),
    # Each program includes its own window code and resources, never the other program's.
    "maker_app": ({"platform", "book_engine", "framework", "skin", "maker_app", "resources",
                   "resources/maker"}, True),
    "downloader_app": (ENGINES | {"framework", "skin", "downloader_app"}, True),
    # The development driver loads no GUI library and no window code.
    "tools/quillo-tool": (ENGINES | {"resources", "tools/quillo-tool"}, False),
}
# Folders whose headers others must not include unless a rule lets them; they are not checked.
UNCHECKED = {"tools", "tests", "bench", "fuzz"}
SOURCES = (".h", ".cpp", ".c", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT = re.compile(r"^(Q[A-Za-z]|Qt[A-Za-z]*/)")
TARGET = re.compile(r"^\s*(add_library|add_executable|quillo_library)\s*\(", re.M)


def room_of(path: str):
    """The deepest room whose folder holds path ("a/b/c.h"), or an unchecked top folder, or None."""
    parts = path.split("/")[:-1]
    for n in range(len(parts), 0, -1):
        folder = "/".join(parts[:n])
        if folder in RULES:
            return folder
    return parts[0] if parts and parts[0] in UNCHECKED else None


def main(root: pathlib.Path, depfile: str = "", output: str = "") -> int:
    faults = []
    read = []  # every folder and source looked at: what a change of makes the check run again
    tops = sorted({room.split("/", 1)[0] for room in RULES})
    for top in tops:
        base = root / top
        if not base.is_dir():
            continue
        read.append(base)
        for path in sorted(base.rglob("*")):
            if path.is_dir():
                read.append(path)
                continue
            relative = path.relative_to(root).as_posix()
            if path.name == "CMakeLists.txt":
                read.append(path)
                folder = relative.rsplit("/", 1)[0]
                if folder not in RULES and TARGET.search(path.read_text(encoding="utf-8", errors="replace")):
                    faults.append(f"{relative}: the folder {folder} makes a target but has no layering rule")
                continue
            if path.suffix not in SOURCES:
                continue
            read.append(path)
            room = room_of(relative)
            if room not in RULES:
                faults.append(f"{relative}: no layering rule covers this source")
                continue
            allowed, qt = RULES[room]
            for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(2)
                included = room_of(target) if "/" in target else None
                if included is not None and included not in allowed:
                    faults.append(f"{relative}:{number}: {room} may not include {target}")
                elif not qt and QT.match(target):
                    faults.append(f"{relative}:{number}: {room} may not include Qt ({target})")
    if depfile:
        names = " ".join(str(p).replace(" ", "\\ ") for p in read)
        pathlib.Path(depfile).write_text(f"{output}: {names}\n", encoding="utf-8")
    for f in faults:
        print(f, file=sys.stderr)
    if faults:
        print(f"layering: {len(faults)} fault(s) against the one-way layering", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    # check_layers.py [ROOT [DEPFILE OUTPUT]]: with DEPFILE, also writes the folders and sources
    # read as a make-style dependency file for OUTPUT (the build's stamp).
    args = sys.argv[1:]
    sys.exit(main(pathlib.Path(args[0] if args else ".").resolve(), *args[1:3]))
