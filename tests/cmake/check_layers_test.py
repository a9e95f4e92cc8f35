#!/usr/bin/env python3
"""The layering check on small fixture trees: each case writes a few sources into an empty
tree and names the faults the check must report (none for a sound tree). The real tree must
pass as well.

check_layers_test.py SOURCE_DIR
"""
import contextlib
import io
import pathlib
import sys
import tempfile
import unittest

SOURCE_DIR = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else ".").resolve()
sys.path.insert(0, str(SOURCE_DIR / "cmake"))
import check_layers  # noqa: E402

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
    ("the add-on's host, a target of its own, includes the add-on's class", {
        "browser_addon/host/main.cpp": '#include "browser_addon/get_url.h"\n',
        "browser_addon/get_url.cpp": '#include "browser_addon/host/json.h"\n',
    }, ["browser_addon/get_url.cpp:1: browser_addon may not include browser_addon/host/json.h",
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
]


def run(root: pathlib.Path, depfile: str = ""):
    err = io.StringIO()
    with contextlib.redirect_stderr(err):
        rc = check_layers.main(root, depfile, "stamp" if depfile else "")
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

    def test_the_real_tree_keeps_the_layering(self):
        rc, faults = run(SOURCE_DIR)
        self.assertEqual(faults, [])
        self.assertEqual(rc, 0)


if __name__ == "__main__":
    unittest.main()
