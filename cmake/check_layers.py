#!/usr/bin/env python3
"""The one-way layering of the source tree, checked by the build whenever a source changes.

One table, RULES, says for each room (a top folder, or a sub-folder that is a target of its own)
which rooms it may use (its own included), whether it may use Qt, and which targets it makes.
A source belongs to the deepest room whose folder holds it, and so does an included header; a
target belongs to the room that names it. Both the includes of every source and the link lists
of every target (as the build holds them) are held against the table:

- a source may include only headers of the rooms its room may use, and names each from the top
  of the tree: no "." or ".." part and no empty one ("./", "../", a leading "/" or "//"), which
  would let a header of another room pass under the name of the room it is reached from;
- a source of a room without Qt includes no Qt header: a header that one of Qt's modules
  installs (<QString>, <qstring.h>, <QtCore/qglobal.h>), asked of the installed Qt's module
  folders, so that a header of ours whose name starts with a Q is not taken for Qt;
- a target may link only the targets of the rooms its room may use, and Qt only where its room
  may use Qt;
- a folder whose CMakeLists.txt makes a target, and every target the build makes outside the
  unchecked folders, must have a rule, so that a new target cannot slip past the check.

Anything against the table fails the build with the file (and line) and the rule broken.
"""
import argparse
import collections
import os
import pathlib
import re
import sys

# may_use: the rooms it may include and link; qt: whether it may include and link Qt;
# targets: the library and program targets of the room.
Room = collections.namedtuple("Room", "may_use qt targets")

ENGINES = {"platform", "book_engine", "download_engine", "downloader_core"}

RULES = {
    "platform": Room({"platform"}, False, {"platform"}),
    "book_engine": Room({"platform", "book_engine"}, False, {"book_engine"}),
    "download_engine": Room({"platform", "download_engine"}, False, {"download_engine"}),
    # The chapter run without windows, over both engines.
    "downloader_core": Room(ENGINES, False, {"downloader_core"}),
    "framework": Room({"platform", "framework"}, True, {"framework"}),
    # The skinned controls both programs draw: over the framework, no engine, no application.
    "skin": Room({"platform", "framework", "skin"}, True, {"skin"}),
    # The add-on is loaded into other programs: no Qt, no windows, no engine; the hand-off list
    # it writes is the platform's.
    "browser_addon": Room({"platform", "browser_addon"}, False, {"browser_addon", "QuJarGet"}),
    # Its native messaging host is a program of its own that hands pages over without the
    # add-on's class.
    "browser_addon/host": Room({"platform", "browser_addon/host"}, False, {"browser_addon_host", "QuJarGetHost"}),
    # The binary resources (the JAR reader archives), found by number: plain data.
    "resources": Room({"resources"}, False, {"resources_bin"}),
    # QuilloJar's menus, string table and pictures, over the framework's command tables
    # (compiled into maker_app).
    "resources/maker": Room({"platform", "framework", "resources/maker"}, True, set()),
    # Each program includes its own window code and resources, never the other program's.
    "maker_app": Room({"platform", "book_engine", "framework", "skin", "maker_app", "resources",
                       "resources/maker"}, True, {"maker_app", "QuilloJar"}),
    "downloader_app": Room(ENGINES | {"framework", "skin", "downloader_app"}, True,
                           {"downloader_app", "QuGeterDlg"}),
    # The development driver loads no GUI library and no window code.
    "tools/quillo-tool": Room(ENGINES | {"resources", "tools/quillo-tool"}, False, {"quillo-tool"}),
}
ROOM_OF_TARGET = {target: room for room, rule in RULES.items() for target in rule.targets}
# Folders whose headers others must not include unless a rule lets them; they are not checked.
UNCHECKED = {"tools", "tests", "bench", "fuzz"}
SOURCES = (".h", ".cpp", ".c", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
TARGET = re.compile(r"^\s*(add_library|add_executable|quillo_library)\s*\(", re.M)
# A name in a link list (a generator expression's names among them); Qt's targets by namespace.
LINKED_NAME = re.compile(r"[\w.+-]+(?:::[\w.+-]+)*")
QT_TARGET = re.compile(r"^Qt\d*::")


def room_of(path: str):
    """The deepest room whose folder holds path ("a/b/c.h"), or an unchecked top folder, or None."""
    parts = path.split("/")[:-1]
    for n in range(len(parts), 0, -1):
        folder = "/".join(parts[:n])
        if folder in RULES:
            return folder
    return parts[0] if parts and parts[0] in UNCHECKED else None


class QtHeaders:
    """The headers Qt's modules install: the module folders under Qt's include folder (QtCore,
    QtWidgets, ...) and the names of the headers each holds (QString, qstring.h, QtCore)."""

    def __init__(self, folder: pathlib.Path):
        with os.scandir(folder) as entries:
            self.folders = [pathlib.Path(e.path) for e in entries if e.is_dir()]
        if not self.folders:
            raise SystemExit(f"layering: no Qt module folders in {folder}")
        self.modules = {f.name for f in self.folders}
        self.names = set()
        for module in self.folders:
            with os.scandir(module) as entries:
                self.names.update(e.name for e in entries if e.is_file())

    def __contains__(self, include: str) -> bool:
        module, slash, _ = include.partition("/")
        return module in self.modules if slash else include in self.names


def check_sources(root: pathlib.Path, qt: QtHeaders, faults: list, read: list):
    """Every source's includes, and every folder that makes a target, against the rules."""
    for top in sorted({room.split("/", 1)[0] for room in RULES}):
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
            rule = RULES[room]
            for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(2)
                included = room_of(target) if "/" in target else None
                if not set(target.split("/")).isdisjoint({"", ".", ".."}):
                    faults.append(f"{relative}:{number}: {room} may not include {target}: an include names its room "
                                  "from the top of the tree, with no \".\", \"..\" or empty part")
                elif included is not None and included not in rule.may_use:
                    faults.append(f"{relative}:{number}: {room} may not include {target}")
                elif not rule.qt and target in qt:
                    faults.append(f"{relative}:{number}: {room} may not include Qt ({target})")


def check_links(lists: pathlib.Path, faults: list):
    """Every target's link list (the build's lines "target<TAB>folder<TAB>links") against the rules."""
    targets = {}  # target -> (its folder, the names it links)
    for line in lists.read_text(encoding="utf-8").splitlines():
        if line.strip():
            name, folder, links = (line.split("\t") + ["", ""])[:3]
            targets[name] = (folder, set(LINKED_NAME.findall(links)))

    def cmake_lists(name):  # the CMakeLists.txt that makes the target ("" is the top folder)
        folder = targets[name][0]
        return f"{folder}/CMakeLists.txt" if folder else "CMakeLists.txt"

    def room_of_target(name):
        return ROOM_OF_TARGET.get(name) or room_of(cmake_lists(name))

    for name, (folder, linked) in sorted(targets.items()):
        where = cmake_lists(name)
        room = room_of_target(name)
        if name not in ROOM_OF_TARGET:
            if room not in UNCHECKED:
                faults.append(f"{where}: the target {name} has no layering rule")
            continue
        rule = RULES[room]
        for other in sorted(linked):
            if other in targets:
                other_room = room_of_target(other)
                if other_room not in rule.may_use:
                    faults.append(f"{where}: {name} ({room}) may not link {other} ({other_room})")
            elif QT_TARGET.match(other) and not rule.qt:
                faults.append(f"{where}: {name} ({room}) may not link Qt ({other})")


def main(root: pathlib.Path, qt_headers: pathlib.Path, link_lists: pathlib.Path,
         depfile: str = "", stamp: str = "") -> int:
    faults = []
    read = []  # every folder and file looked at: what a change of makes the check run again
    qt = QtHeaders(qt_headers)
    read += qt.folders
    check_sources(root, qt, faults, read)
    check_links(link_lists, faults)
    read.append(link_lists)
    if depfile:
        names = " ".join(str(p).replace(" ", "\\ ") for p in read)
        pathlib.Path(depfile).write_text(f"{stamp}: {names}\n", encoding="utf-8")
    for f in faults:
        print(f, file=sys.stderr)
    if faults:
        print(f"layering: {len(faults)} fault(s) against the one-way layering", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description="Checks the one-way layering of includes and links.")
    parser.add_argument("root", type=pathlib.Path, help="the top of the source tree")
    parser.add_argument("--qt-headers", type=pathlib.Path, required=True,
                        help="Qt's include folder, holding a folder per module (QtCore, QtWidgets, ...)")
    parser.add_argument("--links", type=pathlib.Path, required=True,
                        help="the targets' link lists as the build writes them (layering_links.txt)")
    parser.add_argument("--depfile", default="",
                        help="also write the folders and files read as a make-style dependency file")
    parser.add_argument("--stamp", default="", help="the output the dependency file names (the build's stamp)")
    a = parser.parse_args()
    sys.exit(main(a.root.resolve(), a.qt_headers, a.links, a.depfile, a.stamp))
