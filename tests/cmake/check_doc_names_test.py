#!/usr/bin/env python3
"""The check of the names and paths a page cites, on small fixture trees: each case writes a
few sources and a page into an empty tree and names the faults the check must report (none
when every citation holds). The tree's own pages must pass as well.

check_doc_names_test.py SOURCE_DIR
"""
import contextlib
import io
import pathlib
import sys
import tempfile
import unittest

SOURCE_DIR = pathlib.Path(sys.argv.pop(1)).resolve()
sys.path.insert(0, str(SOURCE_DIR / "cmake"))
import check_doc_names  # noqa: E402

ARCH = "docs/ARCHITECTURE.md"  # a page on the programs: only their sources count
README = "README.md"  # a page that also names the tests

# A small tree: a namespace with a class, a class defined out of line, a header that
# forward-declares a class it does not define, comments and strings with "//" in them.
SOURCES = {
    "platform/thread/worker_host.h":
        "namespace plat::thread {\nclass WorkerHost {\n public:\n  bool Start();\n};\n}  // namespace\n",
    "platform/handoff/index_file.h":
        "namespace plat::handoff {\nint ReadIndexFileText(const char* path);\n}\n",
    "platform/status/status.h":
        "// Use: book::ReadIndexFileText(path) and the WindowSink of old.\n/* CQuilloJarDlg::OnBuildProgress */\n"
        "namespace book { int Status; }\n",
    "maker_app/build_job_view.h":
        "class CQuilloJarDlg;\nnamespace maker {\nclass CBuildJobView final {\n  void OnBuildProgress();\n"
        "  void Start();\n};\n}\n",
    "maker_app/build_job_view.cpp":
        '#include "maker_app/build_job_view.h"\nvoid maker::CBuildJobView::Start() {}\n'
        'auto url = R"(http://x)"; void KeptAfterRaw();\nauto s = "a // b"; void KeptAfterString();\n',
    "maker_app/quillo_jar_dlg.h":
        "class CBuildJobView;\nenum class BuildJobKind { Jar, Chm };\nclass CQuilloJarDlg : public Base {\n"
        "  void RunJobCommand(BuildJobKind kind);\n  CBuildJobView* view;\n};\n",
    "resources/maker/maker_resources.h": "namespace res { inline constexpr int IDC_TREE_UNUSED = 1000; }\n",
    "browser_addon/extension/background.js": "// handOverLink sends the link\nfunction handOverPage(tab) {}\n",
    "cmake/check.py": '"""Docstring naming OldDocName."""\n# OldCommentName\nRULES = {"platform": 1}\n',
    "tests/maker_app/dlg_test.cpp": "TEST(PlantedFileTest, Works) { RunJob(); }\n",
}

# (name, {page: text}, the faults expected as "page:line: `text`: why")
CASES = [
    ("names and paths that are in the tree, and texts that are not checked", {
        ARCH: "Walk `plat::thread::WorkerHost` and `WorkerHost::Start`, `maker::CBuildJobView::Start`,\n"
              "`CBuildJobView::OnBuildProgress`, `plat::handoff::ReadIndexFileText`, `RunJobCommand(BuildJobKind::Jar)`,\n"
              "`Start()`, `res::IDC_*`, `IDC_TREE_*`, `RULES`, `handOverPage`, `KeptAfterRaw`, `KeptAfterString`.\n"
              "Paths: `platform/thread/worker_host.h`, `thread/`, `handoff/index_file.h`, `worker_host.h`,\n"
              "`worker_host.*`, `maker_app/<file>.cpp`, `browser_addon/extension/background.js`.\n"
              "Not checked: `./quillo.sh run book.proj`, `NAME.down`, `.proj`, `{\"method\":\"AddUrl\"}`, `\\`,\n"
              "`org.quillo.qujarget`, `/bin/true`, `build/tsan`, `NAME_files`, `quillo-handoff-XXXXXX`, `On...`,\n"
              "`../`, `G(u8\"文字\")` is not, as G is no name here... but `plat::Result<Code>` is:\n"
              "```\n`Gone` in a drawing\n```\n",
    }, [f"{ARCH}:8: `G(u8\"文字\")`: no such name in the sources: G",
        f"{ARCH}:8: `plat::Result<Code>`: no such name in the sources: plat::Result"]),
    ("stale names: in comments only, in tests only, credited to the wrong class or namespace", {
        ARCH: "`WindowSink` hands records to `CQuilloJarDlg::OnBuildProgress`;\n`RunJob` picks `BuildJarThread`.\n"
              "`book::ReadIndexFileText`, `RunJobCommand(BuildJobKind::Pdf)`, `CQuilloJarDlg::Start`,\n"
              "`OldDocName`, `OldCommentName`, `handOverLink`, `maker_app/gone.cpp`, `platform/gone/`,\n"
              "`jar_builder.cpp`, `fix_codes.*`, `worker_host.h/`, `PlantedFileTest`.\n",
    }, [f"{ARCH}:1: `WindowSink`: no such name in the sources",
        f"{ARCH}:1: `CQuilloJarDlg::OnBuildProgress`: no such name in the sources",
        f"{ARCH}:2: `RunJob`: no such name in the sources",
        f"{ARCH}:2: `BuildJarThread`: no such name in the sources",
        f"{ARCH}:3: `book::ReadIndexFileText`: no such name in the sources",
        f"{ARCH}:3: `RunJobCommand(BuildJobKind::Pdf)`: no such name in the sources: BuildJobKind::Pdf",
        f"{ARCH}:3: `CQuilloJarDlg::Start`: no such name in the sources",
        f"{ARCH}:4: `OldDocName`: no such name in the sources",
        f"{ARCH}:4: `OldCommentName`: no such name in the sources",
        f"{ARCH}:4: `handOverLink`: no such name in the sources",
        f"{ARCH}:4: `maker_app/gone.cpp`: no such file or folder in the tree",
        f"{ARCH}:4: `platform/gone/`: no such file or folder in the tree",
        f"{ARCH}:5: `jar_builder.cpp`: no such file or folder in the tree",
        f"{ARCH}:5: `fix_codes.*`: no such file or folder in the tree",
        f"{ARCH}:5: `worker_host.h/`: no such file or folder in the tree",
        f"{ARCH}:5: `PlantedFileTest`: no such name in the sources"]),
    ("the README also names the tests, and a name may break after \"::\"", {
        README: "The `PlantedFileTest` cases, `RunJob`,\nand `GoneTest` and `plat::thread::\nWorkerHost`, `Gone::\nStart`.\n",
    }, [f"{README}:2: `GoneTest`: no such name in the sources",
        f"{README}:3: `Gone::Start`: no such name in the sources"]),
]


def run(root: pathlib.Path, pages):
    err = io.StringIO()
    with contextlib.redirect_stderr(err):
        rc = check_doc_names.main(root, pages)
    return rc, [line for line in err.getvalue().splitlines() if not line.startswith("doc names:")]


class CheckDocNamesTest(unittest.TestCase):
    def test_fixture_trees(self):
        for name, pages, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                root = pathlib.Path(tmp)
                for path, text in {**SOURCES, **pages}.items():
                    (root / path).parent.mkdir(parents=True, exist_ok=True)
                    (root / path).write_text(text, encoding="utf-8")
                rc, faults = run(root, list(pages))
                self.assertEqual(sorted(faults), sorted(expected))
                self.assertEqual(rc, 1 if expected else 0)

    def test_the_tree_has_what_its_pages_cite(self):
        rc, faults = run(SOURCE_DIR, list(check_doc_names.PAGES))
        self.assertEqual(faults, [], "cited in backticks, missing from the tree")
        self.assertEqual(rc, 0)


if __name__ == "__main__":
    unittest.main()
