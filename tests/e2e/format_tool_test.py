#!/usr/bin/env python3
"""End-to-end: quillo-tool format over chapter files, with rules given on the command
line and read from a scheme library. Usage: format_tool_test.py QUILLO_TOOL"""
import os
import subprocess
import sys
import tempfile

tool = sys.argv[1]
failures = []


def run(*args):
    return subprocess.run([tool, "format", *args], capture_output=True)


def check(name, got, want):
    if got != want:
        failures.append(f"{name}: got {got!r}, want {want!r}")


with tempfile.TemporaryDirectory() as d:
    def path(n):
        return os.path.join(d, n)

    def write(n, data):
        with open(path(n), "wb") as f:
            f.write(data)

    def read(n):
        with open(path(n), "rb") as f:
            return f.read()

    text = "第一章 門\r\n\r\n\r\n  他说,好.\r\n"
    write("ansi.htm", text.encode("gbk"))
    write("u16.txt", b"\xff\xfe" + text.encode("utf-16-le"))

    # Rules in the project file's form, texts in UTF-8; the output is GBK.
    r = run("--rule", "105", "--rule", "117", "--rule", "181::::::門/,/.::门/，/。::::/::0",
            path("ansi.htm"), path("out1.txt"))
    check("rules exit", r.returncode, 0)
    want = "第一章 门\r\n\r\n他说，好。\r\n\r\n".encode("gbk")
    check("rules output", read("out1.txt") if r.returncode == 0 else b"", want)

    # The same chapter in UTF-16 gives the same result.
    r = run("--rule", "105", "--rule", "117", "--rule", "181::::::門/,/.::门/，/。::::/::0",
            path("u16.txt"), path("out2.txt"))
    check("utf-16 output", read("out2.txt") if r.returncode == 0 else b"", want)

    # A scheme from a scheme library (GBK texts), then the --rule rules.
    ini = ("[FixLib]\r\nNum=1\r\nNo=1\r\nName1=s\r\n"
           "[1-1]\r\nID=102\r\n[1-2]\r\nID=181\r\nStr1=門\r\nStr2=门\r\n[1-3]\r\nID=0\r\n")
    write("QuConfig.ini", ini.encode("gbk"))
    r = run("--scheme-ini", path("QuConfig.ini"), "--scheme", "1", "--rule", "184::::::#",
            path("ansi.htm"), path("out3.txt"))
    check("scheme exit", r.returncode, 0)
    want3 = "#第一章门\r\n#\r\n#\r\n#他说,好.\r\n#".encode("gbk")
    check("scheme output", read("out3.txt") if r.returncode == 0 else b"", want3)

    # No rules: the text is saved as loaded.
    r = run(path("u16.txt"), path("out4.txt"))
    check("copy output", read("out4.txt") if r.returncode == 0 else b"", text.encode("gbk"))

    # Failures: unreadable input, unwritable output, bad arguments.
    check("missing input", run(path("none.txt"), path("x.txt")).returncode, 1)
    check("unwritable output", run(path("ansi.htm"), path("no/such/dir/x.txt")).returncode, 1)
    check("no files", run("--rule", "101").returncode, 2)
    check("scheme without ini", run("--scheme", "1", path("ansi.htm"), path("x.txt")).returncode, 2)

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
