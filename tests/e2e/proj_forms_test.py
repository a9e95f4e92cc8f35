#!/usr/bin/env python3
"""proj-dump prints the same project from its binary file, a text project, a package and an
".index" chapter-list block made from it; index-dump prints a link list.

    proj_forms_test.py QUILLO_TOOL SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

tool, src = sys.argv[1], sys.argv[2]
failures = []


def check(cond, msg):
    if not cond:
        failures.append(msg)


def dump(path):
    r = subprocess.run([tool, "proj-dump", path], capture_output=True, text=True, encoding="utf-8")
    check(r.returncode == 0, f"proj-dump {path} exits 0 ({r.stderr.strip()})")
    fields, chapters = {}, []
    for line in r.stdout.splitlines():
        if line.startswith("chapter\t"):
            chapters.append(line.split("\t"))
        elif "=" in line:
            k, v = line.split("=", 1)
            fields.setdefault(k, v)
    return fields, chapters


with tempfile.TemporaryDirectory() as work:
    book = os.path.join(work, "book")
    shutil.copytree(os.path.join(src, "resources", "sample"), book)
    binary, chapters = dump(os.path.join(book, "sample.proj"))
    # chapter<TAB>Index<TAB>FileType<TAB>Lock<TAB>State<TAB>Update<TAB>Download<TAB>Size<TAB>Title<TAB>File<TAB>OrigPath<TAB>OrigTitle
    check(len(chapters) == 5, "the sample has five chapters")

    header = (f"[HEADER_BEGIN]\r\nLOCATION_URL={binary['LocationUrl']}\r\nLOCATION_NAME={binary['LocationName']}\r\n"
              f"BOOK_NAME={binary['BookTitle']}\r\nBOOK_AUTHOR={binary['BookAuthor']}\r\n"
              f"BOOK_WHEREFORM={binary['BookWhereForm']}\r\nPRODUCERS={binary['Producers']}\r\n"
              f"PRODUCERSEMAIL={binary['ProducersEmail']}\r\n[HEADER_END]\r\n")
    links = "".join(f"{c[8]}::{c[10]}::{c[9]}\r\n" for c in chapters)
    text_project = (header + "[HREFURL_BEGIN]\r\n" + links + "[HREFURL_END]\r\n[FIXTEXT_BEGIN]\r\nFIXTEXT=1\r\n"
                    "HTML2TXT=1\r\nFIX=105::0::0::::::::/::0\r\nFIX=111::2::2::::::::/::0\r\n"
                    "FIX=181::0::0::老陈/茶园::陈伯/茶山::::/::1\r\n[FIXTEXT_END]\r\n").encode("gbk")
    with open(os.path.join(book, "text.proj"), "wb") as f:
        f.write(text_project)
    with zipfile.ZipFile(os.path.join(book, "package.qupak"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("index.ppr", text_project)
    harvest = (f"BEGIN::WEBHARVEST::\r\nBOOKNAME={binary['BookTitle']};{binary['LocationUrl']};"
               f"{binary['LocationName']}\r\n" + "".join(f"{c[8]}:{c[9]}\r\n" for c in chapters) +
               "END::WEBHARVEST\r\n").encode("gbk")
    with open(os.path.join(book, "list.index"), "wb") as f:
        f.write(harvest)

    for name in ("text.proj", "package.qupak", "list.index"):
        fields, got = dump(os.path.join(book, name))
        for key in ("BookTitle", "LocationUrl", "LocationName"):
            check(fields.get(key) == binary[key], f"{name}: {key} {fields.get(key)!r} != {binary[key]!r}")
        if name != "list.index":
            for key in ("BookAuthor", "BookWhereForm", "Producers", "ProducersEmail"):
                check(fields.get(key) == binary[key], f"{name}: {key} {fields.get(key)!r} != {binary[key]!r}")
        check(len(got) == len(chapters), f"{name}: {len(got)} chapters")
        for b, g in zip(chapters, got):
            check(g[8] == b[8] and g[9] == b[9], f"{name}: chapter {g[8]!r} {g[9]!r} != {b[8]!r} {b[9]!r}")
            check(g[7] == b[7], f"{name}: size of {g[9]} is {g[7]}, the file has {b[7]}")
        r = subprocess.run([tool, "proj-dump", os.path.join(book, name)], capture_output=True, text=True,
                           encoding="utf-8")
        if name != "list.index":
            rules = [l for l in r.stdout.splitlines() if l.startswith("fix=")]
            check(rules == ["fix=105::0::0::::::::/::0", "fix=111::2::2::::::::/::0",
                            "fix=181::0::0::老陈/茶园::陈伯/茶山::::/::1"], f"{name}: rules {rules}")

    # index-dump of a link list in the writers' layout.
    with open(os.path.join(work, "links.index"), "wb") as f:
        f.write("[HEADER_BEGIN]\r\nLOCATION_URL=http://h.test/a/\r\nLOCATION_NAME=目录[=3A]一\r\nHREFURL_NUMBER=2\r\n"
                "[HEADER_END]\r\n[HREFURL_BEGIN]\r\nhttp://h.test/a/1.htm::第一章[=3A]上\r\nhttp://h.test/a/2.htm\r\n"
                "[HREFURL_END]\r\n".encode("gbk"))
    r = subprocess.run([tool, "index-dump", os.path.join(work, "links.index")], capture_output=True, text=True,
                       encoding="utf-8")
    check(r.returncode == 0, "index-dump exits 0")
    check(r.stdout.splitlines() == ["LOCATION_URL=http://h.test/a/", "LOCATION_NAME=目录[=3A]一",
                                    "http://h.test/a/1.htm\t第一章::上", "http://h.test/a/2.htm\thttp://h.test/a/2.htm"],
          f"index-dump output {r.stdout!r}")
    r = subprocess.run([tool, "index-dump", os.path.join(work, "absent.index")], capture_output=True)
    check(r.returncode != 0 and r.stderr, "index-dump of a missing file fails with a message")

for f in failures:
    print("FAIL:", f, file=sys.stderr)
sys.exit(1 if failures else 0)
