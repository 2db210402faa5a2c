#!/usr/bin/env python3
"""Checks pages of the learner's guide, read as CommonMark by markdown-it (so a ~~~ fence or a
double-backtick span counts as any renderer counts it):

- every console block: each "$ COMMAND" line runs, in order, in a scratch folder with the programs
  on PATH, the source tree's folders in it as at the top of the tree (given --source), and the exit
  status of the command before it as $?, and what it prints on standard output
  and standard error must be the lines under it (the blanks that strace pads before "= N", traced
  writes to descriptors above 2, which belong to a sanitizer's run time, and the objects' addresses
  in objectdemos-trace's lines, which depend on the run's folder and environment, do not count);
  where ptrace or a pseudo-terminal is not allowed, a block that needs strace, objectdemos-trace or
  script is left out,
  and so is one that builds for aarch64 or riscv64 where that target's cross library or binutils
  are missing; a page that passes every other check then ends as skipped (77), saying why;
- every link to a file reaches one, and a link to an anchor reaches a heading, an <a id> or a line
  of a titled listing on that page; a page that names another page of the guide ("platform.md")
  without linking it fails;
- every clause label ([x.y], [special], [ios::Init]) of the prose, the code spans and the console
  blocks' commands exists in the C++17 or the C++23 draft (tools/docs/generated/clauses/), and one of the
  prose or its code spans stands in a rule box (a blockquote that begins "The rule: ", as render.py's
  rule() writes it): the prose outside the boxes names none;
- every link to a line of a listing ("line 9", "lines 12 to 14") is followed by ", " and the code
  of that line, which a plain Markdown view, without line numbers, finds it by;
- the page's prose, the words of its paragraphs, lists, tables and boxes with their code spans but
  without its fenced blocks, is at most MAX_WORDS words: a page of one sitting;
- a program's page, one whose first block is a console block that runs a program given with
  --program, follows it with the heading "What to remember" and a list of three items;
- no box (a blockquote) follows another with only a blank line between them, since the site's
  Markdown makes the two one box;
- a rendered page carries no marker (an HTML comment) and no template syntax.

    check_page.py --docs DIR --scratch DIR [--source DIR] [--program PATH]... PAGE...

"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

from markdown_it import MarkdownIt

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import facts  # noqa: E402  (the guide's measurements, whose probe of ptrace this shares)
import render  # noqa: E402  (the boxes' words, as the renderer writes them)

CLAUSES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "generated", "clauses")
CLAUSE = re.compile(r"\[([a-z][a-z0-9_]*(?:(?:\.|::)[A-Za-z0-9_]+)*)\]")
SKIP = 77
# The most words that a page's prose may hold, so that it is read in one sitting.
MAX_WORDS = 2000
# The heading that follows a program's output on its page, and the count of its items.
REMEMBER = "What to remember"
REMEMBER_ITEMS = 3
LINE_LINK = re.compile(r"lines? (\d+)(?: to (\d+))?", re.I)


def read_clauses():
    """Returns {label: [standards]} from the label lists extracted from the drafts."""
    labels = {}
    for name in sorted(os.listdir(CLAUSES)):
        if name.endswith(".txt"):
            with open(os.path.join(CLAUSES, name), encoding="utf-8") as listed:
                for line in listed:
                    labels.setdefault(line.split("\t")[0], []).append(name[:-4])
    return labels


def heading_slug(text):
    """Returns the anchor that the site and GitHub give a heading: lower case, punctuation dropped,
    blanks made hyphens."""
    text = re.sub(r"[^\w\s-]", "", text.lower())
    return re.sub(r"\s+", "-", text.strip())


def listing_slug(title):
    """Returns the anchor prefix of a titled listing's lines ("shapes/main.cpp" gives "shapes-main-cpp")."""
    return re.sub(r"[^a-z0-9]+", "-", title.lower()).strip("-")


def listing_lines(tokens):
    """Returns {anchor: code} of every line of the page's titled listings."""
    found = {}
    for token in tokens:
        title = re.search(r'title="([^"]+)"', token.info) if token.type == "fence" else None
        first = re.search(r'linenums="(\d+)"', token.info) if title else None
        if first:
            for number, code in enumerate(token.content.split("\n")[:-1], start=int(first.group(1))):
                found[f"{listing_slug(title.group(1))}-{number}"] = code
    return found


def rule_boxes(tokens):
    """Returns the indices of the tokens that stand in a rule box: a blockquote whose first
    paragraph begins with the rule lead in bold."""
    inside, depth, start = set(), 0, None
    for i, token in enumerate(tokens):
        if token.type == "blockquote_open":
            if depth == 0 and is_rule_box(tokens, i):
                start = i
            depth += 1
        elif token.type == "blockquote_close":
            depth -= 1
            if depth == 0 and start is not None:
                inside.update(range(start, i + 1))
                start = None
    return inside


def is_rule_box(tokens, i):
    """Tells whether the blockquote that opens at token i begins with the rule lead in bold."""
    if i + 2 >= len(tokens) or tokens[i + 1].type != "paragraph_open" or tokens[i + 2].type != "inline":
        return False
    children = [child for child in tokens[i + 2].children or [] if child.type != "text" or child.content]
    return (
        len(children) > 1
        and children[0].type == "strong_open"
        and children[1].type == "text"
        and children[1].content.startswith(render.RULE_LEAD)
    )


def prose_words(tokens):
    """Returns the count of the words of the page's prose: its inline text and code spans, outside
    its fenced and indented blocks."""
    count = 0
    for token in tokens:
        if token.type == "inline":
            count += sum(
                len(child.content.split()) for child in token.children if child.type in ("text", "code_inline")
            )
    return count


def anchors(tokens):
    """Returns the anchors a page defines: its headings, its <a id>s and its listings' lines."""
    found = set()
    for i, token in enumerate(tokens):
        if token.type == "heading_open":
            found.add(heading_slug(tokens[i + 1].content))
        if token.type in ("html_inline", "html_block"):
            found.update(re.findall(r'<a\s+id="([^"]+)"', token.content))
        if token.type == "inline":
            for child in token.children:
                if child.type == "html_inline":
                    found.update(re.findall(r'<a\s+id="([^"]+)"', child.content))
        if token.type == "fence":
            title = re.search(r'title="([^"]+)"', token.info)
            first = re.search(r'linenums="(\d+)"', token.info)
            if title and first:
                start = int(first.group(1))
                count = token.content.count("\n")
                found.update(f"{listing_slug(title.group(1))}-{n}" for n in range(start, start + count))
    return found


def parse(path):
    """Returns the page's tokens."""
    with open(path, encoding="utf-8") as page:
        return MarkdownIt("commonmark").enable("table").parse(page.read())


def console_commands(content):
    """Returns [(command, expected lines)] of a console block."""
    commands = []
    for line in content.split("\n")[:-1]:
        if line.startswith("$ "):
            commands.append([line[2:], ""])
        elif commands:
            commands[-1][1] += line + "\n"
    return commands


def normalised(text):
    """Returns the output with strace's padding before "= N" dropped, without the traced writes to
    descriptors above 2, and with the objects' addresses in objectdemos-trace's lines made one: they
    depend on the run's folder and environment, which the page's run and the build's do not share."""
    lines = [line for line in text.split("\n") if not re.match(r"^write\(([3-9]|[1-9][0-9]+),", line)]
    lines = [
        re.sub(r" storage at 0x[0-9a-f]+,", " storage at 0x...,", line) if line.startswith("[trace] ") else line
        for line in lines
    ]
    return "\n".join(re.sub(r"\) +(= -?\d+)$", r") \1", line) for line in lines)


class Checker:
    """Checks pages, counting what it checked, what failed and what it left out."""

    def __init__(self, docs, scratch, programs, source=None):
        scratch = os.path.abspath(scratch)
        self.docs, self.scratch = docs, scratch
        self.failures, self.checked, self.left_out = [], 0, []
        self.clauses = read_clauses()
        self.pages = sorted(name[:-3] for name in os.listdir(docs) if name.endswith(".md"))
        self.bin = os.path.join(scratch, "bin")
        self.programs = {os.path.basename(program) for program in programs}
        self.run_dir = os.path.join(scratch, "run")
        os.makedirs(self.bin, exist_ok=True)
        os.makedirs(self.run_dir, exist_ok=True)
        os.makedirs(os.path.join(scratch, "tmp"), exist_ok=True)
        for program in programs:
            link = os.path.join(self.bin, os.path.basename(program))
            if not os.path.lexists(link):
                os.symlink(os.path.abspath(program), link)
        # The commands that compile the programs' headers run as at the top of the source tree: its
        # folders, but the build trees and the hidden ones, are linked where they run.
        if source:
            for name in sorted(os.listdir(source)):
                path = os.path.join(os.path.abspath(source), name)
                if os.path.isdir(path) and not name.startswith(".") and name != "build":
                    os.symlink(path, os.path.join(self.run_dir, name))
        self.env = dict(os.environ, TMPDIR=os.path.join(scratch, "tmp"))
        self.env["PATH"] = self.bin + os.pathsep + os.environ.get("PATH", "")
        # LeakSanitizer cannot work under ptrace, which strace and the traced commands use.
        self.env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        strace = os.environ.get("OBJECTDEMOS_STRACE")
        if strace and not os.path.lexists(os.path.join(self.bin, "strace")):
            os.symlink(strace, os.path.join(self.bin, "strace"))
        # The guide's one probe of ptrace, with the strace that the commands run.
        facts.STRACE = shutil.which("strace", path=self.env["PATH"]) or "strace"
        refusal = facts.ptrace_refusal()
        self.reasons = {
            "strace": refusal and f"strace cannot trace a program here, ptrace is not allowed ({refusal})",
            "objectdemos-trace": refusal
            and f"objectdemos-trace cannot trace a program here, ptrace is not allowed ({refusal})",
            "script": self.refusal(
                ["script", "-qec", "true", "/dev/null"], "script cannot open a pseudo-terminal here"
            ),
        }
        # A command that builds for a cross target, or reads what it built, needs that target's tools.
        for target in facts.ELSEWHERE_TARGETS:
            missing = facts.cross_tools_missing(target)
            if missing:
                why = f"the tools for {target} are missing here: {', '.join(missing)}"
                self.reasons[target] = self.reasons[f"{target}-objdump"] = why

    def refusal(self, command, why):
        """Returns why the command cannot work here, or None where it does."""
        try:
            done = subprocess.run(
                command,
                env=self.env,
                capture_output=True,
                text=True,
                check=False,
                stdin=subprocess.DEVNULL,
                cwd=self.run_dir,
            )
        except FileNotFoundError:
            return f"{command[0]} is not installed"
        if done.returncode != 0:
            return f"{why} ({' '.join(done.stderr.split()) or 'it failed and said nothing'})"
        return None

    def fail(self, page, line, message):
        """Records a failure at a line of a page."""
        self.failures.append(f"{page}:{line}: {message}")

    def check(self, path):
        """Checks one page."""
        page = os.path.basename(path)
        tokens = parse(path)
        defined = anchors(tokens)
        self.listings = {"": listing_lines(tokens)}
        boxed = rule_boxes(tokens)
        status = [0]
        for i, token in enumerate(tokens):
            line = token.map[0] + 1 if token.map else "?"
            if token.type == "fence" and token.info.split(" ")[0] == "console":
                self.console(page, line, token.content, status)
            if token.type == "html_block":
                self.markers(page, line, token.content)
            if token.type == "inline":
                self.inline(page, line, token.children, defined, i in boxed)
            if token.type == "blockquote_open" and i and tokens[i - 1].type == "blockquote_close":
                self.fail(
                    page,
                    line,
                    "a box follows another with only a blank line between, and the site shows the two as "
                    "one: join two rules with a line '>' between them, or put prose between the boxes",
                )
            if token.type in ("fence", "code_block") and token.info.split(" ")[0] == "console":
                # A command may name a clause; what it prints is checked by running it, and its
                # brackets are the program's (an operand "[x0]"), not the page's citations.
                commands = "\n".join(command for command, _ in console_commands(token.content))
                self.clauses_in(page, line, commands, True)
        words = prose_words(tokens)
        self.checked += 1
        if words > MAX_WORDS:
            self.fail(page, 1, f"the page's prose holds {words} words, more than the {MAX_WORDS} of one sitting")
        self.remember(page, tokens)

    def remember(self, page, tokens):
        """Fails a program's page, one that opens with a console block that runs a program given,
        whose output is not followed by what to remember."""
        blocks = [i for i, token in enumerate(tokens) if token.type in ("fence", "paragraph_open", "bullet_list_open")]
        first = blocks[0] if blocks else None
        if first is None or tokens[first].type != "fence" or tokens[first].info.split(" ")[0] != "console":
            return
        commands = console_commands(tokens[first].content)
        if not commands or commands[0][0].split()[0] not in self.programs:
            return
        self.checked += 1
        line = tokens[first].map[0] + 1
        after = tokens[first + 1 : first + 4]
        if len(after) < 3 or after[0].type != "heading_open" or after[1].content != REMEMBER:
            self.fail(page, line, f"the program's output is not followed by the heading '{REMEMBER}'")
            return
        items, depth = 0, 0
        for token in tokens[first + 4 :]:
            if token.type == "bullet_list_open":
                depth += 1
            elif token.type == "bullet_list_close":
                depth -= 1
                if depth == 0:
                    break
            elif token.type == "list_item_open" and depth == 1:
                items += 1
            elif depth == 0:
                break
        if items != REMEMBER_ITEMS:
            self.fail(page, line, f"'{REMEMBER}' holds {items} list items, not {REMEMBER_ITEMS}")

    def markers(self, page, line, html):
        """Fails a marker on a rendered page."""
        if "<!--" in html:
            self.fail(page, line, f"the page carries a marker, which a rendered page never does: {html.strip()[:80]}")

    def inline(self, page, line, children, defined, boxed=False):
        """Checks the links, the pages named and the clauses of a paragraph; BOXED tells whether it
        stands in a rule box."""
        in_link = 0
        for at, child in enumerate(children):
            if child.type == "link_open":
                in_link += 1
                self.link(page, line, child.attrs.get("href", ""), defined)
                self.line_link(page, line, children, at)
            elif child.type == "link_close":
                in_link -= 1
            elif child.type == "image":
                self.link(page, line, child.attrs.get("src", ""), defined)
            elif child.type == "html_inline":
                self.markers(page, line, child.content)
            elif child.type in ("text", "code_inline"):
                self.checked += 1
                if "{{" in child.content or "{%" in child.content:
                    self.fail(page, line, f"template syntax in the page's text: {child.content[:80]}")
                # A code span may hold brackets of code (argv[i]); one that is a label alone is prose.
                code = child.type == "code_inline" and not CLAUSE.fullmatch(child.content)
                self.clauses_in(page, line, child.content, boxed or code)
                if not in_link:
                    for named in re.findall(r"(?<![\w/.-])([\w-]+)\.md\b", child.content):
                        if named in self.pages:
                            self.fail(page, line, f"the page names {named}.md without linking it")

    def link(self, page, line, href, defined):
        """Checks that a link reaches a file, and its anchor a place on that page."""
        self.checked += 1
        if re.match(r"^[a-z]+:", href):
            return
        target, _, anchor = href.partition("#")
        if target:
            path = os.path.normpath(os.path.join(self.docs, target))
            if not os.path.exists(path):
                self.fail(page, line, f"the link {href} reaches no file")
                return
            if anchor and path.endswith(".md"):
                if anchor not in anchors(parse(path)):
                    self.fail(page, line, f"the link {href} reaches no heading, <a id> or listing line of {target}")
        elif anchor and anchor not in defined:
            self.fail(page, line, f"the link {href} reaches no heading, <a id> or listing line of the page")

    def clauses_in(self, page, line, text, boxed):
        """Checks that every clause label in the text exists in a draft, and, where the text is
        prose outside a rule box (not BOXED), that it holds none."""
        for label in CLAUSE.findall(text):
            self.checked += 1
            if label not in self.clauses:
                self.fail(page, line, f"the clause [{label}] exists in neither the C++17 nor the C++23 draft")
            elif not boxed:
                self.fail(
                    page,
                    line,
                    f"the clause label [{label}] stands in the prose: a clause is named only in the rule "
                    "box at the section's end, as rule() writes it",
                )

    def line_link(self, page, line, children, at):
        """Checks that a link to a listing's lines is followed by ", " and code that stands in them."""
        href = children[at].attrs.get("href", "")
        target, _, anchor = href.partition("#")
        close = next((i for i in range(at + 1, len(children)) if children[i].type == "link_close"), None)
        if close is None or not anchor:
            return
        # The link's words, a line break within them counting as a blank.
        text = " ".join(child.content for child in children[at + 1 : close] if child.type in ("text", "softbreak"))
        words = LINE_LINK.fullmatch(" ".join(text.split()))
        if words is None:
            return
        listing = self.listing_of(target)
        first = int(words.group(1))
        last = int(words.group(2) or first)
        prefix = anchor.rsplit("-", 1)[0]
        code = [listing.get(f"{prefix}-{number}") for number in range(first, last + 1)]
        if anchor not in listing or None in code:
            return
        self.checked += 1
        # The comma, and the code after it on the same line or the next.
        after = [child for child in children[close + 1 : close + 4] if child.type != "softbreak"][:2]
        if (
            len(after) < 2
            or after[0].type != "text"
            or after[0].content.strip() != ","
            or after[1].type != "code_inline"
        ):
            self.fail(
                page,
                line,
                f"the link to {words.group(0)} ({href}) is not followed by ', ' and its code, "
                "which a view without line numbers finds the line by",
            )
        elif " ".join(after[1].content.split()) not in " ".join(" ".join(code).split()):
            self.fail(page, line, f"the code after the link to {href}, `{after[1].content}`, is not on those lines")

    def listing_of(self, target):
        """Returns {anchor: code} of the listings of the page TARGET ("" for the page checked)."""
        if target not in self.listings:
            path = os.path.normpath(os.path.join(self.docs, target))
            self.listings[target] = listing_lines(parse(path)) if os.path.exists(path) else {}
        return self.listings[target]

    def console(self, page, line, content, status):
        """Runs a console block's commands and compares what they print with the page's lines."""
        commands = console_commands(content)
        for command, _ in commands:
            for tool, reason in self.reasons.items():
                if reason and re.search(rf"(^|[^\w-]){tool}([^\w-]|$)", command):
                    self.left_out.append(f"{page}:{line}: {reason}")
                    return
        for command, expected in commands:
            self.checked += 1
            done = subprocess.run(
                ["bash", "-c", f"(exit {status[0]}); {command}"],
                cwd=self.run_dir,
                env=self.env,
                stdin=subprocess.DEVNULL,
                capture_output=True,
                check=False,
            )
            # A command that a signal ends has the status a shell gives it: 128 and the signal's number.
            status[0] = done.returncode if done.returncode >= 0 else 128 - done.returncode
            out, err = done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")
            if normalised(out + err) == normalised(expected):
                continue
            if err and normalised(out) == normalised(expected):
                self.fail(
                    page,
                    line,
                    f"$ {command}: the command also writes to standard error, which the page " f"does not show:\n{err}",
                )
                continue
            shown = "".join(f"  < {text}\n" for text in expected.split("\n")[:-1])
            real = "".join(f"  > {text}\n" for text in (out + err).split("\n") if text)
            self.fail(page, line, f"$ {command}: the page differs from a real run (< page, > real run):\n{shown}{real}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--docs", required=True, help="the folder of the guide's pages")
    parser.add_argument(
        "--scratch", required=True, help="the folder in which each run makes a scratch folder of its own"
    )
    parser.add_argument("--program", action="append", default=[], help="a program the pages run, put on PATH")
    parser.add_argument("--source", help="the source tree, whose folders the commands find where they run")
    parser.add_argument("pages", nargs="+")
    args = parser.parse_args()
    for tool in ("bash",):
        if shutil.which(tool) is None:
            print(f"FAIL: {tool} is not installed, and checking the pages needs it")
            return 1
    # A folder of this run's own, removed at its end, so that two runs at once never meet.
    os.makedirs(args.scratch, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="check.", dir=args.scratch)
    try:
        checker = Checker(args.docs, scratch, args.program, args.source)
        for page in args.pages:
            checker.check(page)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for failure in checker.failures:
        print(f"FAIL: {failure}")
    names = ", ".join(os.path.basename(page) for page in args.pages)
    if checker.failures:
        print(f"{len(checker.failures)} check(s) of {names} failed")
        return 1
    if checker.checked == 0:
        print(f"FAIL: {names}: nothing to check: no command, link, text or clause")
        return 1
    if checker.left_out:
        print("SKIP: left out here, the rest of the page matches:\n" + "\n".join(checker.left_out))
        return SKIP
    print(f"{names}: {checker.checked} commands, links, texts and clauses match")
    return 0


if __name__ == "__main__":
    sys.exit(main())
