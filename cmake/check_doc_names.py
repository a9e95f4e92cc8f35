#!/usr/bin/env python3
"""That every code name and path a documentation page cites in backticks exists in the tree.

check_doc_names.py ROOT [PAGE...]   (PAGE relative to ROOT; without one, the pages of PAGES)

A page names code as `name`, `ns::Name`, `Class::Member`, `Call(args)` and files or folders as
`room/file.cpp`, `fs/`, `file.cpp`. Each backticked text outside a fenced block is held
against the tree by what it looks like:

- a path (a "/" in it, or a file name ending as the tree's sources do: .h, .cpp, .py, ...) must
  be a file or folder of the tree: from the top, or as the end of a longer path (`fs/` inside
  platform's room, `project_loader.cpp` in its folder); "<word>" and "*" stand for any name.
  A path from "/" is outside the tree and one under build/ is the build's: neither is checked;
- a code name must occur as an identifier in the sources, not in their comments (where a name
  outlives its code). For a page that describes the programs, the sources are the product's,
  not tests/, bench/ or fuzz/; a page that also describes the tests says so in PAGES. A qualified name A::B must be written so in a source (a definition
  out of its class, a call), or B must occur in a source that declares A (its class, struct,
  enum or namespace, not a mere forward declaration), so that a member the page credits to the
  wrong class is caught. A "*" at the end of a part stands for the rest of an identifier;
  template arguments are not checked; of a call's arguments, the qualified names are;
- anything else is not checked: commands and texts with blanks, the file names the programs
  write (`NAME.down`, `.proj`, `registry.ini`), protocol texts, single characters;
- ALLOWED are the few code-looking names that are not the product's identifiers.

Each missing one is reported as "page:line: `text`: what was not found", and the exit status is
1 if any was.
"""
import fnmatch
import io
import os
import pathlib
import re
import sys
import tokenize

# The pages the test holds against the tree, and whether each also names the tests, the
# benchmarks and the fuzz targets (their names then count too).
PAGES = {
    "docs/ARCHITECTURE.md": False,
    "README.md": True,
}
# Texts that look like code names or paths and are neither.
ALLOWED = {
    "NAME_files",  # the chapter folder the downloader writes beside its project
    "application/x-quillo-project",  # the project files' MIME type
    "__FILE__",  # the compiler's own macro
}

NOT_PRODUCT = {"tests", "bench", "fuzz"}
C_LIKE = {".h", ".cpp", ".c", ".inc", ".java", ".js"}
HASH_COMMENTS = {".py", ".cmake", ".sh", ".txt"}
# How a repository file's name ends (a name the programs write, like NAME.down, does not).
REPO_FILE = re.compile(r"^[\w.\-*<>]*[\w*>]\.(h|cpp|c|inc|py|js|java|cmake|sh|md|txt|json|map|\*)$")
PATH = re.compile(r"^[\w.\-*<>/]*\w[\w.\-*<>/]*$")
PART = r"~?[A-Za-z_]\w*\*?"
CODE = re.compile(rf"^(?P<name>{PART}(?:::{PART})*)(?:<[^()]*>)?(?:\((?P<args>.*)\))?$")
QUALIFIED = re.compile(rf"{PART}(?:::{PART})+")
IDENTIFIER = re.compile(r"[A-Za-z_]\w*")
SPAN = re.compile(r"`([^`]+)`")
FENCE = re.compile(r"^\s*```")


# A comment, a raw string, a string or a character literal of the C family, whichever starts first.
C_TOKEN = re.compile(r"//[^\n]*|/\*.*?(?:\*/|\Z)"
                     r"|(?<!\w)(?:u8|u|U|L)?R\"([^()\\\s]{0,16})\(.*?\)\1\""
                     r"|\"(?:\\.|[^\"\\\n])*\"|'(?:\\.|[^'\\\n])*'", re.S)


def _strip_c_like(text: str) -> str:
    """The text without // and /* */ comments; strings, characters and raw strings are kept."""
    return C_TOKEN.sub(lambda m: " " if m.group(0).startswith("/") else m.group(0), text)


def _strip_hash(text: str) -> str:
    """The text without # comments (outside quotes), line by line."""
    lines = []
    for line in text.splitlines():
        quote, kept = None, []
        for k, c in enumerate(line):
            if quote:
                if c == quote and line[k - 1] != "\\":
                    quote = None
            elif c in "\"'":
                quote = c
            elif c == "#":
                break
            kept.append(c)
        lines.append("".join(kept))
    return "\n".join(lines)


def _strip_python(text: str) -> str:
    """The code's tokens without comments and docstrings (strings that are a statement)."""
    kept, statement_start = [], True
    try:
        for tok in tokenize.generate_tokens(io.StringIO(text).readline):
            if tok.type in (tokenize.COMMENT, tokenize.NL):
                continue
            if tok.type in (tokenize.NEWLINE, tokenize.INDENT, tokenize.DEDENT):
                statement_start = True
                kept.append("\n")
                continue
            if not (tok.type == tokenize.STRING and statement_start):
                kept.append(tok.string)
            statement_start = False
    except (tokenize.TokenError, SyntaxError):
        return _strip_hash(text)
    return " ".join(kept)


class Tree:
    """The tree's files and folders, and its sources without their comments."""

    def __init__(self, root: pathlib.Path, skip=()):
        self.paths = set()  # every file and folder, relative, "/"-separated
        self.folders = set()
        self.sources = {}  # relative path -> code text without comments
        self.product = set()  # the relative paths of the product's sources
        for folder, dirs, files in os.walk(root):
            rel = pathlib.Path(folder).relative_to(root).as_posix()
            rel = "" if rel == "." else rel + "/"
            dirs[:] = sorted(d for d in dirs if not (rel == "" and (d.startswith("build") or d == ".git")))
            for d in dirs:
                self.paths.add(rel + d)
                self.folders.add(rel + d)
            for f in files:
                self.paths.add(rel + f)
                top = (rel + f).split("/", 1)[0]
                if top == "docs" or rel + f in skip:
                    continue
                suffix = pathlib.PurePath(f).suffix
                if suffix not in C_LIKE | HASH_COMMENTS:
                    continue
                text = (pathlib.Path(folder) / f).read_text(encoding="utf-8", errors="replace")
                if suffix in C_LIKE:
                    text = _strip_c_like(text)
                elif suffix == ".py":
                    text = _strip_python(text)
                else:
                    text = _strip_hash(text)
                self.sources[rel + f] = text
                if top not in NOT_PRODUCT:
                    self.product.add(rel + f)
        self.identifiers = {True: set(), False: set()}  # in every source; in the product's
        for path, text in self.sources.items():
            names = IDENTIFIER.findall(text)
            self.identifiers[True].update(names)
            if path in self.product:
                self.identifiers[False].update(names)

    def has_path(self, cited: str) -> bool:
        folder = cited.endswith("/")
        pattern = re.sub(r"<[^<>/]*>", "*", cited.rstrip("/"))
        pool = self.folders if folder else self.paths
        if not any(c in pattern for c in "*?["):
            return pattern in pool or any(p.endswith("/" + pattern) for p in pool)
        return any(fnmatch.fnmatchcase(p, pattern) or fnmatch.fnmatchcase(p, "*/" + pattern) for p in pool)

    def has_name(self, name: str, whole: bool = False) -> bool:
        """Whether name occurs in the product's sources (whole: in every source)."""
        identifiers = self.identifiers[whole]
        parts = [re.escape(p.rstrip("*")) + (r"\w*" if p.endswith("*") else r"\b") for p in name.split("::")]
        if len(parts) == 1:
            word = re.compile(r"\b" + parts[0])
            return any(word.fullmatch(i) for i in identifiers) if name.endswith("*") else name in identifiers
        scope, member = parts[-2], parts[-1]
        written = re.compile(r"\b" + scope + r"\s*::\s*" + member)
        declares = re.compile(
            r"\b(?:(?:class|struct|union|enum(?:\s+(?:class|struct))?)\s+(?:\[\[[^\]]*\]\]\s*)?" + scope +
            r"\s*(?:final\s*)?(?:[:{]|extends|implements)|namespace\s+(?:\w+::)*" + scope + r"(?:::\w+)*\s*\{)")
        mentions = re.compile(r"\b" + member)
        plain = name.split("::")[-1].rstrip("*")
        for path, text in self.sources.items():
            if (whole or path in self.product) and plain in text:
                if written.search(text) or declares.search(text) and mentions.search(text):
                    return True
        return False


def cited(page_text: str):
    """(line, text) of every backticked text outside fenced blocks."""
    fenced, kept = False, []
    for line in page_text.splitlines():
        if FENCE.match(line):
            fenced = not fenced
            kept.append("")
        else:
            kept.append("" if fenced else line)
    text = "\n".join(kept)
    for m in SPAN.finditer(text):
        # A page wraps its lines: a name broken after "::" or "/" is joined again, any other
        # break is a blank.
        span = re.sub(r"(::|/)\s*\n\s*", r"\1", m.group(1))
        yield text.count("\n", 0, m.start()) + 1, " ".join(span.split())


def missing(tree: Tree, span: str, whole: bool = False):
    """Why the cited text is not in the tree, or None when it is there or not checked."""
    if span in ALLOWED or re.search(r"\s", span):
        return None
    if "/" in span or REPO_FILE.match(span):
        if span.startswith(("/", "build/")):
            return None
        if PATH.match(span) and not tree.has_path(span):
            return "no such file or folder in the tree"
        return None
    m = CODE.match(span)
    if not m:
        return None
    names = [m.group("name")] + QUALIFIED.findall(m.group("args") or "")
    absent = [n for n in names if n not in ALLOWED and not tree.has_name(n, whole)]
    if absent:
        return "no such name in the sources" if absent == [span] else "no such name in the sources: " + ", ".join(absent)
    return None


def check(root: pathlib.Path, pages) -> list:
    """The faults of the pages (relative to root) as "page:line: `text`: why"."""
    # This file names names only as examples.
    me = pathlib.Path(__file__).resolve()
    tree = Tree(root, skip={me.relative_to(root).as_posix()} if me.is_relative_to(root) else ())
    faults = []
    for page in pages:
        text = (root / page).read_text(encoding="utf-8")
        for line, span in cited(text):
            why = missing(tree, span, PAGES.get(page, False))
            if why:
                faults.append(f"{page}:{line}: `{span}`: {why}")
    return faults


def main(root: pathlib.Path, pages=()) -> int:
    faults = check(root, pages or list(PAGES))
    for f in faults:
        print(f, file=sys.stderr)
    if faults:
        print(f"doc names: {len(faults)} name(s) or path(s) cited that the tree does not have", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__.splitlines()[2], file=sys.stderr)
        sys.exit(2)
    sys.exit(main(pathlib.Path(sys.argv[1]).resolve(), sys.argv[2:]))
