"""Finds what the guide's pages show of the programs' sources: a file's lines, the lines of a
declaration or definition found by its name through Universal Ctags's line ranges, and where a
statement stands in them. Every failure names the file and the name or the statement."""

import json
import os
import re
import subprocess

# Universal Ctags as Debian installs it, or as the build found it.
CTAGS = os.environ.get("OBJECTDEMOS_CTAGS") or "ctags-universal"


class SourceError(Exception):
    """A file, a name or a statement that the sources do not hold as a page says."""


def read_lines(root, path):
    """Returns the lines of a source file, without their newlines."""
    try:
        with open(os.path.join(root, path), encoding="utf-8") as source:
            return source.read().split("\n")[:-1]
    except OSError as error:
        raise SourceError(f"{path}: cannot read it ({error.strerror})") from error


def _compact(text):
    """Returns text with its blanks dropped, so that ctags's spelling of a name matches a page's."""
    return re.sub(r"\s+", "", text)


def tags(root, path):
    """Returns the tags that Universal Ctags finds in a file, each with its qualified name, the
    signature of a function and its first and last lines."""
    command = [
        CTAGS,
        "--output-format=json",
        "--fields=+neS",
        "--kinds-c++=+p",
        "--language-force=C++",
        "-f",
        "-",
        path,
    ]
    try:
        done = subprocess.run(
            command, cwd=root, capture_output=True, text=True, check=False, env=dict(os.environ, LC_ALL="C.UTF-8")
        )
    except FileNotFoundError as error:
        raise SourceError(f"cannot run {CTAGS}: install universal-ctags") from error
    if done.returncode != 0:
        raise SourceError(f"{path}: ctags failed: {done.stderr.strip()}")
    found = []
    for line in done.stdout.splitlines():
        tag = json.loads(line)
        if tag.get("_type") != "tag" or "end" not in tag:
            continue
        name = _compact(tag["name"])
        # ctags names an anonymous namespace __anon and a hash; a page names it as c++filt does.
        scope = re.sub(r"\b__anon[0-9a-f]+\b", "(anonymousnamespace)", tag.get("scope") or "") or None
        found.append(
            {
                "name": f"{_compact(scope)}::{name}" if scope else name,
                "signature": _compact(tag.get("signature", "")),
                "kind": tag["kind"],
                "first": tag["line"],
                "last": tag["end"],
            }
        )
    return found


def without_unnamed_scopes(name):
    """Returns a qualified name without its anonymous namespaces ("(anonymousnamespace)::
    checkOutputAtExit", as tags() names it, gives "checkOutputAtExit")."""
    return re.sub(r"(?:^|(?<=::))\(anonymousnamespace\)::", "", name)


def entity(root, path, name):
    """Returns (first line, last line) of the declaration or definition of NAME in the file: a
    qualified name, with its parameter list where the name is overloaded ("ListShapes::Iterator::
    operator++()"); a name in an anonymous namespace as c++filt writes it,
    "(anonymous namespace)::NAME", or without that scope ("checkOutputAtExit")."""
    wanted = _compact(name)
    candidates = []
    for tag in tags(root, path):
        names = {tag["name"], without_unnamed_scopes(tag["name"])}
        if wanted in names or wanted in {known + tag["signature"] for known in names}:
            candidates.append(tag)
    if not candidates:
        raise SourceError(f"{path}: no declaration or definition named {name}")
    spans = sorted({(tag["first"], tag["last"]) for tag in candidates})
    if len(spans) > 1:
        choices = ", ".join(sorted({tag["name"] + tag["signature"] for tag in candidates}))
        raise SourceError(
            f"{path}: the name {name} stands for more than one thing ({choices}); " "give its parameter list"
        )
    return spans[0]


def joined(lines, first=1):
    """Returns the code of the lines with comments dropped and every run of blanks made one space,
    and, for each character of it, the number of the line it comes from."""
    text, where = [], []
    in_block = False
    for number, line in enumerate(lines, start=first):
        i = 0
        while i < len(line):
            if in_block:
                end = line.find("*/", i)
                if end < 0:
                    i = len(line)
                    continue
                in_block, i = False, end + 2
                continue
            char = line[i]
            if char in "\"'":
                end = i + 1
                while end < len(line) and line[end] != char:
                    end += 2 if line[end] == "\\" else 1
                for c in line[i : end + 1]:
                    text.append(c)
                    where.append(number)
                i = end + 1
                continue
            if line.startswith("//", i):
                break
            if line.startswith("/*", i):
                in_block, i = True, i + 2
                continue
            if char.isspace():
                if text and text[-1] != " ":
                    text.append(" ")
                    where.append(number)
            else:
                text.append(char)
                where.append(number)
            i += 1
        if text and text[-1] != " ":
            text.append(" ")
            where.append(number)
    return "".join(text), where


def find_statement(root, path, statement, name=None):
    """Returns (first line, last line) of the one place where the statement stands in the file, or
    in the declaration or definition NAME of it, starting and ending at a token's edge; blanks and
    line breaks count as one space, comments as nothing."""
    lines = read_lines(root, path)
    first, last = entity(root, path, name) if name else (1, len(lines))
    text, where = joined(lines[first - 1 : last], first)
    wanted = re.sub(r"\s+", " ", statement.strip())
    start = r"(?<![\w])" if re.match(r"\w", wanted) else ""
    end = r"(?![\w])" if re.search(r"\w$", wanted) else ""
    places = [m.start() for m in re.finditer(start + re.escape(wanted) + end, text)]
    inside = f"{path}, in {name}," if name else path
    if not places:
        raise SourceError(f"{inside} does not hold the statement: {statement}")
    if len(places) > 1:
        lines_found = ", ".join(str(where[p]) for p in places)
        raise SourceError(
            f"{inside} holds the statement {len(places)} times (lines {lines_found}); "
            f"name the function it stands in: {statement}"
        )
    return where[places[0]], where[places[0] + len(wanted) - 1]
