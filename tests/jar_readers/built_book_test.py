#!/usr/bin/env python3
"""Books built by `quillo-tool build jar`, read back through the reader programs.

For each reader module a small project (binary project file: chapters with Chinese titles,
one holding commas, an HTML chapter, an edit-locked chapter, a heading chapter that no job
builds, a chapter too long for one jar) is built with a small jar size, so the long chapter
is cut into parts over several jars. The expected text of every chapter is made apart from
the builder: `quillo-tool format` with the project's rules, then the credits block that
formatted chapters carry (nothing of that for the locked chapter). BuiltBookCheck then reads
every jar through its own main class and compares.

    built_book_test.py QUILLO_TOOL TEMPLATE_DIR WORK_DIR JAVA CLASSPATH
"""
import os
import shutil
import struct
import subprocess
import sys

tool, templates, work, java, classpath = sys.argv[1:6]
TEMPLATES = ["vorn.jar", "ebook.jar", "javabook.jar", "tarnbook.jar"]
RULES = ["105::0::0::::::::/::0", "111::2::2::::::::/::0", "181::0::0::老陈/茶园::陈伯/茶山::::/::1"]
HTML_RULE = "186::0::0::::::::::0"
RULE_LINE = "-" * 28
CREDITS = "\r\n".join([RULE_LINE, "本书由 QuilloJar 电子书制作工具生成", "Email: quillo@localhost", "Home: localhost",
                       "  Quillo 工作室 中国 2026", RULE_LINE, ""])


def run(args, **kw):
    r = subprocess.run(args, capture_output=True, **kw)
    if r.returncode != 0:
        sys.exit(f"FAIL: {args[:3]} exited {r.returncode}: {r.stderr.decode('utf-8', 'replace')}")
    return r


def long_text():
    lines = []
    for i in range(400):
        lines.append(f"第{i}行，老陈在茶园里采茶，天色{'晴阴雨雪'[i % 4]}，数到{i * 7}。")
    lines.append("x" * 1500)  # a line longer than one line read
    lines.append("末行")
    return "\r\n".join(lines) + "\r\n"


# file, title, text (UTF-8 here, GBK on disk), FileType, LockFlags
CHAPTERS = [
    ("001.txt", "第一章 开始", "第一行\r\n老陈说：好。\r\n\r\n  第三行有空格  \r\n", 0, 0),
    ("002.htm", "第二章,上,下", "<html><head><title>t</title></head><body><p>老陈在茶园。</p>"
                                "<p>第二段&amp;结尾</p></body></html>\r\n", 1, 0),
    ("003.txt", "第三章 锁定", "老陈不改。\r\n  原样保留  \r\n", 0, 1),
    ("004.txt", "卷一 标题", "这一章不进书。\r\n", 10, 0),
    ("005.txt", "第五章 长篇", long_text(), 0, 0),
    ("006.txt", "尾声,完,了", "最后一章。\r\n老陈", 0, 0),
]


def write_project(folder):
    os.makedirs(folder)
    for name, _, text, _, _ in CHAPTERS:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(text.encode("gbk"))
    links = "".join(f"{title}::http://127.0.0.1/{name}::{name}\r\n" for name, title, *_ in CHAPTERS)
    text = ("[HEADER_BEGIN]\r\nLOCATION_URL=http://127.0.0.1/\r\nLOCATION_NAME=本地\r\nBOOK_NAME=测试书\r\n"
            "JAR_FILENAME=testbook\r\nBOOK_AUTHOR=作者\r\n[HEADER_END]\r\n[HREFURL_BEGIN]\r\n" + links +
            "[HREFURL_END]\r\n[FIXTEXT_BEGIN]\r\nFIXTEXT=1\r\nHTML2TXT=1\r\n" +
            "".join(f"FIX={r}\r\n" for r in RULES) + "[FIXTEXT_END]\r\n")
    with open(os.path.join(folder, "text.proj"), "wb") as f:
        f.write(text.encode("gbk"))
    project = os.path.join(folder, "book.proj")
    run([tool, "proj-write", os.path.join(folder, "text.proj"), project])
    # The text form has no file types or locks: set them in the chapter blocks.
    data = bytearray(open(project, "rb").read())
    (offset,) = struct.unpack_from("<I", data, 24)
    (count,) = struct.unpack_from("<I", data, offset)
    assert count == len(CHAPTERS), count
    pos = offset + 4
    for _, _, _, file_type, lock in CHAPTERS:
        data[pos + 16] = file_type
        data[pos + 18] = lock
        (pos_size,) = struct.unpack_from("<I", data, pos)
        pos += pos_size
    with open(project, "wb") as f:
        f.write(data)
    dump = run([tool, "proj-dump", project]).stdout.decode("utf-8").splitlines()
    got = [tuple(line.split("\t")[2:4]) for line in dump if line.startswith("chapter\t")]
    want = [(str(t), str(l)) for *_, t, l in CHAPTERS]
    assert got == want, f"file types and locks {got} != {want}"
    assert [l[4:] for l in dump if l.startswith("fix=")] == RULES, dump
    return project


def expected_text(folder, name, lock):
    """The chapter text a reader must show, made without the jar builder."""
    path = os.path.join(folder, name)
    if lock:
        data = open(path, "rb").read()
    else:
        rules = ([HTML_RULE] if name.endswith(".htm") else []) + RULES
        out = os.path.join(work, "formatted.txt")
        args = [tool.encode(), b"format"]
        for r in rules:
            args += [b"--rule", r.encode("utf-8")]
        run(args + [path.encode(), out.encode()])
        data = open(out, "rb").read() + CREDITS.encode("gbk")
    return data.replace(b"\r\n", b"\n").decode("gbk")


def main():
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    env = dict(os.environ, QUILLO_HOME=os.path.join(work, "home"), TMPDIR=os.path.join(work, "tmp"))
    os.makedirs(env["QUILLO_HOME"])
    os.makedirs(env["TMPDIR"])

    failed = False
    source = os.path.join(work, "project")
    write_project(source)
    # title<TAB>cut<TAB>file of the expected text, in book order.
    lines = []
    for n, (name, title, _, file_type, lock) in enumerate(CHAPTERS):
        if file_type == 10:
            continue
        path = os.path.join(work, f"expected{n}.txt")
        with open(path, "wb") as f:
            f.write(expected_text(source, name, lock).encode("utf-8"))
        lines.append(f"{title}\t{1 if name == '005.txt' else 0}\t{path}\n")
    expected = os.path.join(work, "expected.tsv")
    with open(expected, "wb") as f:
        f.write("".join(lines).encode("utf-8"))

    books = []
    for phone, template in enumerate(TEMPLATES):
        folder = os.path.join(work, f"book{phone}")
        shutil.copytree(source, folder)
        # Room for the short chapters in a jar, not for the long one.
        jar_length = os.path.getsize(os.path.join(templates, template)) + 6000
        ini = os.path.join(work, f"config{phone}.ini")
        with open(ini, "w") as f:
            f.write(f"[ConfigJar]\nPhoneType={phone}\nJarLength={jar_length}\n[ConfigPath]\nSaveFlag=0\n"
                    "[ConfigFix]\nFixText=1\nHtm2Txt=1\n")
        r = run([tool, "build", "jar", os.path.join(folder, "book.proj"), "--config", ini], env=env)
        if r.stderr:
            print(f"FAIL: build jar {phone} said {r.stderr!r}")
            failed = True
        out = os.path.join(folder, "jar", "testbook")
        jars = sorted(n for n in os.listdir(out) if n.endswith(".jar"))
        if jars != [f"testbook_{i:02d}.jar" for i in range(1, len(jars) + 1)] or len(jars) < 2:
            print(f"FAIL: module {phone} made the jars {jars}")
            failed = True
            continue
        # Plain names for the JVM, whatever its file name encoding.
        check = os.path.join(work, f"check{phone}")
        os.makedirs(check)
        paths = []
        for i, name in enumerate(jars):
            stem = os.path.join(check, f"{i + 1:02d}")
            shutil.copyfile(os.path.join(out, name), stem + ".jar")
            shutil.copyfile(os.path.join(out, name[:-4] + ".jad"), stem + ".jad")
            paths.append(stem + ".jar")
        books.append(f"{phone}=" + ":".join(paths))
    r = subprocess.run([java, "-cp", classpath, "BuiltBookCheck", expected] + books,
                       capture_output=True, text=True, encoding="utf-8")
    sys.stdout.write(r.stdout + r.stderr)
    failed = failed or r.returncode != 0 or len(books) != len(TEMPLATES)
    print("FAILED" if failed else "all built books read back")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
