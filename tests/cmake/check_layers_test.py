#!/usr/bin/env python3
"""The layering check on small fixture trees: each case writes a few sources (and the link
lists, as the build writes them to layering_links.txt) into an empty tree and names the faults
the check must report (none for a sound tree). The real tree, with the build's link lists, must
pass as well. Qt's headers are the installed Qt's.

check_layers_test.py SOURCE_DIR QT_HEADERS LINK_LISTS
"""
import contextlib
import io
import pathlib
import sys
import tempfile
import unittest

SOURCE_DIR, QT_HEADERS, LINK_LISTS = (pathlib.Path(sys.argv.pop(1)).resolve() for _ in range(3))
sys.path.insert(0, str(SOURCE_DIR / "cmake"))
import check_layers  # noqa: E402

LINKS = "layering_links.txt"


def links(*targets):
    """The build's link lists for (target, its folder, "link;link...")."""
    return "".join(f"{name}\t{folder}\t{linked}\n" for name, folder, linked in targets)


# (name, {path: text}, the faults expected, each as "path:line: words" or "path: words")
CASES = [
    ("sound rooms", {
        "platform/fs/fs.h": '#include <string>\n',
        "framework/text.h": '#include <QString>\n#include "platform/fs/fs.h"\n',
        "skin/skin_button.h": '#include <QPushButton>\n#include "framework/text.h"\n',
        "maker_app/dlg.cpp": '#include "skin/skin_button.h"\n#include "resources/maker/maker_resources.h"\n'
                             '#include "resources/bin_resources.h"\n',
        "downloader_app/dlg.cpp": '#include "skin/skin_button.h"\n#include "downloader_core/run.h"\n',
        "browser_addon/host/main.cpp": '#include "browser_addon/host/json.h"\n#include "platform/com/com.h"\n',
        "tools/quillo-tool/main.cpp": '#include "resources/bin_resources.h"\n#include "downloader_core/run.h"\n',
        "resources/maker/maker_resources.h": '#include <QPixmap>\n#include "framework/command.h"\n',
        # The host and the add-on's library are made in one folder but are rooms of their own;
        # tests link anything.
        LINKS: links(("platform", "platform", "Threads::Threads;PkgConfig::MINIZIP"),
                     ("book_engine", "book_engine", "platform"),
                     ("framework", "framework", "platform;Qt6::Widgets"),
                     ("skin", "skin", "framework;platform;Qt6::Widgets;$<TARGET_OBJECTS:skin_resources_1>"),
                     ("browser_addon", "browser_addon", "platform"),
                     ("QuJarGet", "browser_addon", "browser_addon;dl"),
                     ("browser_addon_host", "browser_addon", "platform;dl"),
                     ("QuJarGetHost", "browser_addon", "browser_addon_host"),
                     ("resources_bin", "resources", ""),
                     ("quillo-tool", "tools/quillo-tool", "platform;book_engine;resources_bin"),
                     ("test_support", "tests", "platform;GTest::gtest"),
                     ("maker_app_tests", "tests/maker_app", "skin;test_support;Qt6::Test")),
    }, []),
    ("an application includes the other application's window code", {
        "downloader_app/dlg.cpp": '#include <QDialog>\n\n#include "maker_app/quillo_jar_dlg.h"\n',
        "maker_app/dlg.cpp": '#include "downloader_app/link_list_dlg.h"\n',
    }, ["downloader_app/dlg.cpp:3: downloader_app may not include maker_app/quillo_jar_dlg.h",
        "maker_app/dlg.cpp:1: maker_app may not include downloader_app/link_list_dlg.h"]),
    ("the downloader includes QuilloJar's resources", {
        "downloader_app/dlg.cpp": '#include "resources/maker/maker_resources.h"\n',
    }, ["downloader_app/dlg.cpp:1: downloader_app may not include resources/maker/maker_resources.h"]),
    ("the skin reads an engine or an application", {
        "skin/hyper_link.cpp": '#include "book_engine/settings/home_page.h"\n#include "maker_app/x.h"\n',
    }, ["skin/hyper_link.cpp:1: skin may not include book_engine/settings/home_page.h",
        "skin/hyper_link.cpp:2: skin may not include maker_app/x.h"]),
    ("the add-on's host, a target of its own, includes the add-on's class; the add-on an engine", {
        "browser_addon/host/main.cpp": '#include "browser_addon/get_url.h"\n',
        "browser_addon/get_url.cpp": '#include "browser_addon/host/json.h"\n#include "book_engine/text/encodings.h"\n',
    }, ["browser_addon/get_url.cpp:1: browser_addon may not include browser_addon/host/json.h",
        "browser_addon/get_url.cpp:2: browser_addon may not include book_engine/text/encodings.h",
        "browser_addon/host/main.cpp:1: browser_addon/host may not include browser_addon/get_url.h"]),
    ("the development driver reaches for a GUI library", {
        "tools/quillo-tool/cmd.cpp": '#include <QWidget>\n#include "framework/text.h"\n#include "skin/x.h"\n',
    }, ["tools/quillo-tool/cmd.cpp:1: tools/quillo-tool may not include Qt (QWidget)",
        "tools/quillo-tool/cmd.cpp:2: tools/quillo-tool may not include framework/text.h",
        "tools/quillo-tool/cmd.cpp:3: tools/quillo-tool may not include skin/x.h"]),
    ("the binary resources include a window or Qt", {
        "resources/bin_resources.h": '#include <QByteArray>\n#include "framework/command.h"\n',
    }, ["resources/bin_resources.h:1: resources may not include Qt (QByteArray)",
        "resources/bin_resources.h:2: resources may not include framework/command.h"]),
    ("an engine includes a test or a tool", {
        "book_engine/a.cpp": '#include "tests/support/test_support.h"\n#include "tools/quillo-tool/command.h"\n',
    }, ["book_engine/a.cpp:1: book_engine may not include tests/support/test_support.h",
        "book_engine/a.cpp:2: book_engine may not include tools/quillo-tool/command.h"]),
    ("a sub-folder becomes a target without a rule", {
        "downloader_app/browser/CMakeLists.txt": 'add_library(downloader_browser STATIC a.cpp)\n',
        "downloader_app/browser/a.cpp": '#include "downloader_app/dlg.h"\n',
        "maker_app/ui/CMakeLists.txt": '# only a note\n',
    }, ["downloader_app/browser/CMakeLists.txt: the folder downloader_app/browser makes a target but has "
        "no layering rule"]),
    # Each of these names a header of another room, or one outside the tree, under a name the
    # room check does not see through.
    ("an include climbs up with ../, or starts with ./, /, or has an empty part", {
        "book_engine/builders/a.cpp": '#include "../model/model.h"\n#include <../platform/fs/fs.h>\n'
                                      '#include "./download_engine/download_engine.h"\n'
                                      '#include "book_engine/./x.h"\n#include "/usr/include/QtCore/QString"\n'
                                      '#include "book_engine//x.h"\n#include "book_engine/."\n',
        "maker_app/dlg.cpp": '#include "maker_app/../skin/x.h"\n',
    }, [f"{source}: {room} may not include {target}: an include names its room from the top of the tree, "
        'with no ".", ".." or empty part' for source, room, target in [
            ("book_engine/builders/a.cpp:1", "book_engine", "../model/model.h"),
            ("book_engine/builders/a.cpp:2", "book_engine", "../platform/fs/fs.h"),
            ("book_engine/builders/a.cpp:3", "book_engine", "./download_engine/download_engine.h"),
            ("book_engine/builders/a.cpp:4", "book_engine", "book_engine/./x.h"),
            ("book_engine/builders/a.cpp:5", "book_engine", "/usr/include/QtCore/QString"),
            ("book_engine/builders/a.cpp:6", "book_engine", "book_engine//x.h"),
            ("book_engine/builders/a.cpp:7", "book_engine", "book_engine/."),
            ("maker_app/dlg.cpp:1", "maker_app", "maker_app/../skin/x.h")]]),
    ("names with dots that are not a part of their own pass", {
        "book_engine/a.cpp": '#include "book_engine/.hidden/x.h"\n#include "book_engine/x..h"\n#include <c++/12/x.h>\n',
    }, []),
    ("headers of ours whose names start with a Q are not Qt", {
        "book_engine/queue/a.cpp": '#include "Queue.h"\n#include <QuilloX.h>\n#include "book_engine/queue/QTable.h"\n',
        "platform/Qualifier.h": '#include "Qualifier.inc"\n',
    }, []),
    ("an engine includes a real Qt header", {
        "download_engine/a.cpp": '#include <QString>\n#include <QtCore/qglobal.h>\n#include <qstring.h>\n'
                                 '#include <QtNetwork>\n#include "QUrl"\n',
    }, ["download_engine/a.cpp:1: download_engine may not include Qt (QString)",
        "download_engine/a.cpp:2: download_engine may not include Qt (QtCore/qglobal.h)",
        "download_engine/a.cpp:3: download_engine may not include Qt (qstring.h)",
        "download_engine/a.cpp:4: download_engine may not include Qt (QtNetwork)",
        "download_engine/a.cpp:5: download_engine may not include Qt (QUrl)"]),
    ("a target links a room its room may not use", {
        LINKS: links(("platform", "platform", "Qt6::Core"),
                     ("book_engine", "book_engine", "platform;framework"),
                     ("download_engine", "download_engine", "platform;test_support"),
                     ("framework", "framework", "platform;Qt6::Widgets"),
                     ("skin", "skin", "framework;$<LINK_ONLY:book_engine>"),
                     ("downloader_app", "downloader_app", "skin;downloader_core"),
                     ("downloader_core", "downloader_core", "book_engine"),
                     ("QuilloJar", "maker_app", "maker_app;downloader_app"),
                     ("maker_app", "maker_app", "skin"),
                     ("browser_addon", "browser_addon", "platform;book_engine"),
                     ("QuJarGetHost", "browser_addon", "browser_addon_host;browser_addon"),
                     ("browser_addon_host", "browser_addon", "platform"),
                     ("quillo-tool", "tools/quillo-tool", "downloader_core;Qt6::Widgets"),
                     ("test_support", "tests", "platform")),
    }, ["platform/CMakeLists.txt: platform (platform) may not link Qt (Qt6::Core)",
        "book_engine/CMakeLists.txt: book_engine (book_engine) may not link framework (framework)",
        "download_engine/CMakeLists.txt: download_engine (download_engine) may not link test_support (tests)",
        "skin/CMakeLists.txt: skin (skin) may not link book_engine (book_engine)",
        "maker_app/CMakeLists.txt: QuilloJar (maker_app) may not link downloader_app (downloader_app)",
        "browser_addon/CMakeLists.txt: browser_addon (browser_addon) may not link book_engine (book_engine)",
        "browser_addon/CMakeLists.txt: QuJarGetHost (browser_addon/host) may not link browser_addon "
        "(browser_addon)",
        "tools/quillo-tool/CMakeLists.txt: quillo-tool (tools/quillo-tool) may not link Qt (Qt6::Widgets)"]),
    ("a new target without a rule", {
        LINKS: links(("platform", "platform", ""), ("maker_app_helper", "maker_app", "platform"),
                     ("stray", "", "platform"), ("bench_jar", "bench", "platform")),
    }, ["maker_app/CMakeLists.txt: the target maker_app_helper has no layering rule",
        "CMakeLists.txt: the target stray has no layering rule"]),
]


def run(root: pathlib.Path, depfile: str = "", link_lists: pathlib.Path = None):
    if link_lists is None:
        link_lists = root / LINKS
        if not link_lists.exists():
            link_lists.write_text("", encoding="utf-8")
    err = io.StringIO()
    with contextlib.redirect_stderr(err):
        rc = check_layers.main(root, QT_HEADERS, link_lists, depfile, "stamp" if depfile else "")
    lines = err.getvalue().splitlines()
    return rc, [line for line in lines if not line.startswith("layering:")]


class CheckLayersTest(unittest.TestCase):
    def test_fixture_trees(self):
        for name, files, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                root = pathlib.Path(tmp)
                for path, text in files.items():
                    (root / path).parent.mkdir(parents=True, exist_ok=True)
                    (root / path).write_text(text, encoding="utf-8")
                rc, faults = run(root)
                self.assertEqual(sorted(faults), sorted(expected))
                self.assertEqual(rc, 1 if expected else 0)

    def test_the_dependency_file_names_the_sources_read(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = pathlib.Path(tmp) / "tree"
            (root / "browser_addon/host").mkdir(parents=True)
            (root / "browser_addon/host/main.cpp").write_text("", encoding="utf-8")
            depfile = pathlib.Path(tmp) / "layering.d"
            self.assertEqual(run(root, str(depfile))[0], 0)
            text = depfile.read_text(encoding="utf-8")
            self.assertTrue(text.startswith("stamp: "))
            self.assertIn(str(root / "browser_addon/host/main.cpp"), text.split())
            self.assertIn(str(root / "browser_addon/host"), text.split())
            self.assertIn(str(root / LINKS), text.split())
            self.assertIn(str(QT_HEADERS / "QtCore"), text.split())

    def test_the_real_tree_keeps_the_layering(self):
        rc, faults = run(SOURCE_DIR, link_lists=LINK_LISTS)
        self.assertEqual(faults, [])
        self.assertEqual(rc, 0)


if __name__ == "__main__":
    unittest.main()
