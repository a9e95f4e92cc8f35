#!/usr/bin/env python3
"""quillo-tool page-links: a GBK page's title and links printed in UTF-8; errors exit non-zero."""
import os
import subprocess
import sys
import tempfile

tool = sys.argv[1]
with tempfile.TemporaryDirectory() as tmp:
    page = os.path.join(tmp, "index.htm")
    with open(page, "wb") as f:
        f.write("<title>书名::卷一</title>\r\n<a href='c1.htm'>第1章\r\n开始</a>"
                "<a href=\"javascript:window.open('c2.htm','w')\"><img src=x.png></a>"
                "<a href=/top.htm>顶部</a>"
                "<a href=\"c3\tx\\y.htm\">第3章\t尾</a>".encode("gbk"))
    out = subprocess.run([tool, "page-links", page, "http://host/book/index.htm"],
                         capture_output=True, check=True).stdout.decode("utf-8")
    expected = ("title\t书名::卷一\n"
                "link\thttp://host/book/c1.htm\t第1章开始\n"
                "link\thttp://host/book/c2.htm\t\n"
                "link\thttp://host/top.htm\t顶部\n"
                # A TAB or backslash inside a field is escaped: every line keeps its three fields.
                "link\thttp://host/book/c3\\tx\\\\y.htm\t第3章\\t尾\n")
    if out != expected:
        sys.exit(f"unexpected output:\n{out!r}\nexpected:\n{expected!r}")
    for args in ([os.path.join(tmp, "missing.htm"), "http://h/"], [page], [tmp, "http://h/"]):
        r = subprocess.run([tool, "page-links", *args], capture_output=True)
        if r.returncode == 0 or not r.stderr:
            sys.exit(f"page-links {args} should fail with a message")
print("ok")
