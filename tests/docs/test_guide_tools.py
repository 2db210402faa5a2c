"""Seeded faults in a small guide, each of which the guide's tools must catch with its own message:
the renderer (tools/docs/render.py), the page checker (tools/docs/check_page.py), the fact
measurement and comparison (tools/docs/facts.py), the drawing's legibility check (draw.py), the
checks of the facts and pictures (pictures.sh), the layout check (check_layout.py), the
experiments' patches (experiments/patches.py) and measurement (experiments/measure.py) and
the exercise's checker (experiments/square/check-square.sh).

Run with Debian's python3, its scratch folder under OBJECTDEMOS_SCRATCH:
    python3 tests/docs/test_guide_tools.py
"""

import contextlib
import html.parser
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOLS = os.path.join(ROOT, "tools", "docs")
sys.path.insert(0, TOOLS)
sys.path.insert(0, os.path.join(ROOT, "experiments"))

import check_layout  # noqa: E402
import check_page  # noqa: E402
import draw  # noqa: E402
import facts  # noqa: E402
import measure  # noqa: E402
import render  # noqa: E402
import sources  # noqa: E402

SCRATCH = os.environ.get("OBJECTDEMOS_SCRATCH") or os.path.join(ROOT, "build", "test-guide-tools")
PYTHON = sys.executable

# The small guide that every fault is seeded into: a source, facts, a template and its page.
SOURCE = """\
#include <iostream>

// Counts to two.
int main() {
    for (int i = 0; i < 2; ++i) {
        std::cout << i << "\\n";
    }
    return 0;
}
"""
FACTS = {
    "platform": "libc glibc 2.36\n",
    "run-demo": "line 1 0\nline 2 1\nlines 2\nwrite 4\n",
    "exits": "register 1 first\nregisters 2 second\nregister 3 third\n",
}
TEMPLATE = """\
# demo

{{ listing("src/main.cpp", "main") }}

The loop, {{ line("src/main.cpp", "for (int i = 0; i < 2; ++i) {") }}, writes {{ fact("run-demo", "lines") }}
lines in {{ count("run-demo", "write")|word }} `write`, with {{ fact("platform", "libc", "glibc") }}.
The loop's body is {{ quote("src/main.cpp", 'std::cout << i << "\\\\n";', "main") }}
See [the other page](other.md).

{{ rule("standard", "[class.virtual]", "A virtual function is overridden in a derived class ... by a `virtual` function.", version="C++17") }}
"""
# The reference texts of the small guide: a clause of a draft, with a note, a section of the ABI, and
# the forms of Arm's documents (reStructuredText, numbered by its directive) and of the RISC-V
# calling convention (AsciiDoc written for Asciidoctor), each with a subsection and markup.
REFERENCE = {
    "arm-abi/cppabi64.rst": "=====\nTitle\n=====\n\n.. section-numbering::\n\n"
    "Overview\n========\n\nThe generic ABI is the *referenced*\nbase standard.\n\n.. raw:: pdf\n\n   PageBreak\n\n"
    "It says more.\n\n"
    "Pointers\n--------\n\nThe bit of ``ptr`` is in the class\u2019s table.\n\n"
    "Guards\n======\n\nElsewhere.\n",
    "riscv-psabi/riscv-cc.adoc": "== C/{Cpp} Type Details\n\n=== C/{Cpp} Type Representations\n\n"
    "`char` is unsigned, and +x+ is *bold*.\n\n[width=60%]\n|===\n| Type | Size\n| int | 4\n|===\n\n"
    "== References\n\nElsewhere.\n",
    "c++17/classes.tex": "\\rSec1[class]{Classes}\n\\rSec2[class.virtual]{Virtual functions}\n\\pnum\n"
    "A \\indextext{function!virtual}virtual function is overridden\n"
    "in a derived class~(\\ref{class.derived}) by a \\tcode{virtual} function.\n"
    "\\begin{note}\nA note is no rule.\n\\end{note}\n\\rSec2[class.abstract]{Abstract classes}\n"
    "A class is abstract.\n",
    "itanium-abi/abi.html": "<h3>2.5 Virtual Table Layout</h3>\n<h4>2.5.2 Components</h4>\n"
    "<p>The <code>offset</code> to top &amp; more\nis zero.</p>\n<h3>2.6 Other</h3><p>Elsewhere.</p>\n",
}
# A program's page: its output, then what to remember of it.
PROGRAM = (
    "# program\n\n```console\n$ program\na\n```\n\n## What to remember\n\n"
    "- It prints.\n- It prints one line.\n- It ends.\n\nMore.\n"
)
OTHER = "# other\n\nBack to [demo](demo.md).\n\n~~~console\n$ printf 'abc' | wc -c\n3\n~~~\n"


def run(command, **kwargs):
    """Runs a command and returns (status, standard output and error together)."""
    done = subprocess.run(
        command,
        stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT,
        text=True,
        check=False,
        stdin=subprocess.DEVNULL,
        **kwargs,
    )
    return done.returncode, done.stdout


@contextlib.contextmanager
def environment(**variables):
    """Sets environment variables of this process for the block, and gives them back their values after it."""
    saved = {name: os.environ.get(name) for name in variables}
    os.environ.update(variables)
    try:
        yield
    finally:
        for name, value in saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value


def in_process(tool, argv):
    """Runs a tool's main with the arguments, in this process, and returns (status, what it printed)."""
    saved, sys.argv = sys.argv, argv
    printed = io.StringIO()
    try:
        with contextlib.redirect_stdout(printed), contextlib.redirect_stderr(printed):
            status = tool.main()
    finally:
        sys.argv = saved
    return status, printed.getvalue()


class Guide(unittest.TestCase):
    """A fresh small guide in a scratch folder, rendered and committed as the docs target would."""

    def setUp(self):
        os.makedirs(SCRATCH, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix="guide.", dir=SCRATCH)
        self.addCleanup(shutil.rmtree, self.root, True)
        self.write("src/main.cpp", SOURCE)
        for name, text in FACTS.items():
            self.write(f"docs/generated/facts/{name}.txt", text)
        self.write("docs/templates/demo.md.j2", TEMPLATE)
        self.write("docs/templates/other.md.j2", OTHER)
        status, out = self.render("render", "--out", os.path.join(self.root, "docs"))
        self.assertEqual(status, 0, out)

    def write(self, path, text):
        """Writes a file of the small guide."""
        path = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)

    def edit(self, path, old, new):
        """Replaces text in a file of the small guide; the text must be there."""
        with open(os.path.join(self.root, path), encoding="utf-8") as source:
            text = source.read()
        self.assertIn(old, text)
        self.write(path, text.replace(old, new))

    def render(self, mode, *args):
        """Runs the renderer on the small guide, in this process."""
        scratch = [] if mode == "render" else ["--scratch", os.path.join(self.root, "scratch")]
        return in_process(render, ["render.py", mode, "--source", self.root, *scratch, *args])

    def check(self, page):
        """Runs the page checker on a page of the small guide, in this process, with the small
        guide's program on PATH."""
        program = os.path.join(self.root, "bin", "program")
        if not os.path.exists(program):
            self.write("bin/program", "#!/bin/sh\necho a\n")
            os.chmod(program, 0o755)
        return in_process(
            check_page,
            [
                "check_page.py",
                "--docs",
                os.path.join(self.root, "docs"),
                "--scratch",
                os.path.join(self.root, "scratch"),
                "--program",
                program,
                os.path.join(self.root, "docs", page),
            ],
        )

    def assertFails(self, result, message):
        """Asserts that a run failed, saying the message."""
        status, out = result
        self.assertNotEqual(status, 0, out)
        self.assertIn(message, out)


class SeededPageFaults(Guide):
    """One row per kind of page fault: the fault put into the small guide and the message it gets."""

    def test_clean_guide_passes(self):
        self.assertEqual(self.render("check")[0], 0)
        for page in ("demo.md", "other.md"):
            status, out = self.check(page)
            self.assertEqual(status, 0, out)

    def test_page_without_a_template_fails_the_render_check(self):
        self.write("docs/notes.md", "# notes\n\nWritten by hand.\n")
        self.assertFails(self.render("check"), "docs/notes.md has no template")

    def test_each_seeded_fault_fails_with_its_own_message(self):
        rows = [
            # A changed number in a committed page: a wrong glibc version on the platform line.
            (
                "changed number",
                "render",
                lambda: self.edit("docs/demo.md", "with 2.36", "with 2.31"),
                "docs/demo.md is not what its template renders",
            ),
            # A quote that moved out of the function it is quoted from.
            (
                "moved quote",
                "render",
                lambda: self.edit("src/main.cpp", '        std::cout << i << "\\n";\n', "")
                or self.edit(
                    "src/main.cpp",
                    "#include <iostream>\n",
                    '#include <iostream>\nauto f = [] { std::cout << i << "\\n"; };\n',
                ),
                "src/main.cpp, in main, does not hold the statement",
            ),
            # A listing whose source changed since the page was rendered.
            (
                "listing whose source changed",
                "render",
                lambda: self.edit("src/main.cpp", "return 0;", "return 1;"),
                "-    return 0;",
            ),
            # A console block fenced with ~~~ whose count is wrong.
            (
                "~~~ block with a wrong count",
                "check other.md",
                lambda: self.edit("docs/other.md", "\n3\n~~~", "\n4\n~~~"),
                "the page differs from a real run",
            ),
            # A bare number beside a counted unit in a template.
            (
                "bare number",
                "render",
                lambda: self.edit("docs/templates/demo.md.j2", "# demo\n", "# demo\n\nIt makes 2 writes.\n"),
                "a bare number beside a counted unit, '2 writes'",
            ),
            # A clause label that exists in neither draft.
            (
                "clause that does not exist",
                "check demo.md",
                lambda: self.edit("docs/demo.md", "[class.virtual]", "[class.virtuals]"),
                "the clause [class.virtuals] exists in neither",
            ),
            # A clause label of one word, or of a class's name, that exists in neither draft.
            (
                "one-word clause that does not exist",
                "check demo.md",
                lambda: self.edit("docs/demo.md", "[class.virtual]", "[specialx]"),
                "the clause [specialx] exists in neither",
            ),
            (
                "class-named clause that does not exist",
                "check demo.md",
                lambda: self.edit("docs/demo.md", "[class.virtual]", "[ios::Initx]"),
                "the clause [ios::Initx] exists in neither",
            ),
            # A page that names another page of the guide without linking it.
            (
                "page named without a link",
                "check demo.md",
                lambda: self.edit("docs/demo.md", "See [the other page](other.md)", "See other.md"),
                "the page names other.md without linking it",
            ),
            # An unmarked count of slots.
            (
                "unmarked count of slots",
                "render",
                lambda: self.edit("docs/templates/demo.md.j2", "# demo\n", "# demo\n\nIt has three\nslots.\n"),
                "'three slots'",
            ),
            # A fact reference that matches two fact lines.
            (
                "fact reference matching two lines",
                "render",
                lambda: self.edit(
                    "docs/templates/demo.md.j2", '{{ fact("run-demo", "lines") }}', '{{ fact("run-demo", "line") }}'
                ),
                "2 lines begin with 'line'",
            ),
            # A number inside a longer one: "11 lines" is reported whole, not as "1".
            (
                "number inside a longer one",
                "render",
                lambda: self.edit("docs/templates/demo.md.j2", "# demo\n", "# demo\n\nIt makes 11 lines.\n"),
                "'11 lines'",
            ),
            # Lines of an output cited by hand ("lines 2 to 4" for lines 2 to 5).
            (
                "lines cited by hand",
                "render",
                lambda: self.edit("docs/templates/demo.md.j2", "# demo\n", "# demo\n\nSee lines 2 to 4.\n"),
                "'lines 2'",
            ),
            # A misquoted statement ending in "{".
            (
                "misquoted statement ending in {",
                "render",
                lambda: self.edit(
                    "docs/templates/demo.md.j2", "for (int i = 0; i < 2; ++i) {", "for (int i = 0; i < 2; i++) {"
                ),
                "does not hold the statement: for (int i = 0; i < 2; i++) {",
            ),
            # A quote that starts inside a token ("cout" holds "out").
            (
                "quote starting inside a token",
                "render",
                lambda: self.edit(
                    "docs/templates/demo.md.j2",
                    'quote("src/main.cpp", \'std::cout << i',
                    'quote("src/main.cpp", \'out << i',
                ),
                "does not hold the statement: out << i",
            ),
            # A listing of a name that the source does not hold.
            (
                "listing of a missing name",
                "render",
                lambda: self.edit("docs/templates/demo.md.j2", '"main") }}\n\nThe loop', '"mian") }}\n\nThe loop'),
                "src/main.cpp: no declaration or definition named mian",
            ),
            # A marker left in a rendered page.
            (
                "marker in a rendered page",
                "check demo.md",
                lambda: self.edit("docs/demo.md", "# demo\n", "# demo\n\n<!-- measured: lines -->\n"),
                "the page carries a marker",
            ),
            # A link to an anchor that the page does not have.
            (
                "link to a missing anchor",
                "check demo.md",
                lambda: self.edit("docs/demo.md", "(#src-main-cpp-5)", "(#src-main-cpp-50)"),
                "the link #src-main-cpp-50 reaches no heading",
            ),
            # A term that two pages explain, each with its own anchor for the glossary.
            (
                "term explained on two pages",
                "render",
                lambda: self.edit(
                    "docs/templates/demo.md.j2", "# demo\n", '# demo\n\nA {{ term("loop", "a repeat") }}.\n'
                )
                or self.edit(
                    "docs/templates/other.md.j2", "# other\n", '# other\n\nA {{ term("loop", "a repeat") }}.\n'
                ),
                "the term 'loop' is explained on demo.md already",
            ),
            # A rule box of no one who decides, of the standard without its draft, and of a clause
            # that is no label.
            (
                "rule of no one who decides",
                "render",
                lambda: self.edit("docs/templates/demo.md.j2", 'rule("standard"', 'rule("judge"'),
                "no one named 'judge' decides a rule",
            ),
            (
                "rule of the standard without its draft",
                "render",
                lambda: self.edit("docs/templates/demo.md.j2", ', version="C++17")', ")"),
                "the box of [class.virtual] names no draft it quotes",
            ),
            (
                "rule of a clause that is no label",
                "render",
                lambda: self.edit("docs/templates/demo.md.j2", '"[class.virtual]", "A', '"class.virtual", "A'),
                "names 'class.virtual', which is no clause label",
            ),
            # A box of the ABI with a draft's version or a clause label, and a box that quotes nothing.
            (
                "rule of the ABI with a version",
                "render",
                lambda: self.edit(
                    "docs/templates/demo.md.j2",
                    'rule("standard", "[class.virtual]"',
                    'rule("itanium", "2.5.2 Components"',
                ),
                "the box of 2.5.2 Components gives a version, which only a draft of the standard has",
            ),
            (
                "rule of the ABI naming a clause label",
                "render",
                lambda: self.edit(
                    "docs/templates/demo.md.j2",
                    'rule("standard", "[class.virtual]", "A virtual function is overridden in a derived class ... by a `virtual` function.", version="C++17")',
                    'rule("itanium", "[class.virtual]", "A virtual function is overridden.")',
                ),
                "the box of the Itanium C++ ABI names '[class.virtual]': give the section's heading",
            ),
            (
                "rule that quotes nothing",
                "render",
                lambda: self.edit(
                    "docs/templates/demo.md.j2",
                    '"A virtual function is overridden in a derived class ... by a `virtual` function."',
                    '" "',
                ),
                "the box of [class.virtual] quotes nothing",
            ),
            # A clause label in the prose, outside the rule box, in the text or as a code span.
            (
                "clause label in the prose",
                "check demo.md",
                lambda: self.edit(
                    "docs/demo.md", "See [the other page]", "As [class.virtual] says. See [the other page]"
                ),
                "the clause label [class.virtual] stands in the prose",
            ),
            (
                "clause label as a code span in the prose",
                "check demo.md",
                lambda: self.edit(
                    "docs/demo.md", "See [the other page]", "As `[class.virtual]` says. See [the other page]"
                ),
                "the clause label [class.virtual] stands in the prose",
            ),
            # A link to a listing's line without the line's code after it, and with another line's.
            (
                "line link without its code",
                "check demo.md",
                lambda: self.edit("docs/demo.md", "(#src-main-cpp-5), `for", "(#src-main-cpp-5) holds `for"),
                "the link to line 5 (#src-main-cpp-5) is not followed by ', ' and its code",
            ),
            (
                "line link with another line's code",
                "check demo.md",
                lambda: self.edit("docs/demo.md", "`for (int i = 0; i < 2; ++i) {`", "`return 0;`"),
                "the code after the link to #src-main-cpp-5, `return 0;`, is not on those lines",
            ),
            # A page too long for one sitting: its code spans count, its fenced blocks do not.
            (
                "page of more than one sitting",
                "check demo.md",
                lambda: self.edit(
                    "docs/demo.md",
                    "See [the other page]",
                    "word `code` " * (check_page.MAX_WORDS // 2) + "See [the other page]",
                ),
                f"more than the {check_page.MAX_WORDS} of one sitting",
            ),
            # A program's page whose output is not followed by what to remember, or by two items of it.
            (
                "program page without what to remember",
                "check program.md",
                lambda: self.write("docs/program.md", PROGRAM.replace("## What to remember", "## What it does")),
                "the program's output is not followed by the heading 'What to remember'",
            ),
            (
                "what to remember of two items",
                "check program.md",
                lambda: self.write("docs/program.md", PROGRAM.replace("- It ends.\n", "")),
                "'What to remember' holds 2 list items, not 3",
            ),
            # Two boxes with only a blank line between, which the site's Markdown makes one.
            (
                "two boxes in a row",
                "check demo.md",
                lambda: self.edit(
                    "docs/demo.md",
                    "See [the other page](other.md).\n",
                    "See [the other page](other.md).\n\n> **In your own code.** Loop less.\n",
                ),
                "a box follows another with only a blank line between",
            ),
        ]
        for name, tool, fault, message in rows:
            with self.subTest(fault=name):
                self.setUp()
                fault()
                if tool == "render":
                    self.assertFails(self.render("check"), message)
                else:
                    self.assertFails(self.check(tool.split()[1]), message)

    def test_traced_writes_must_carry_the_output_exactly(self):
        # The output of the small program is 4 bytes; each row: the bytes that its one write carries
        # by the run facts, and the failure, or None where the page renders.
        self.edit("docs/templates/demo.md.j2", "# demo\n", '# demo\n\n```text\n{{ strace_writes("demo") }}```\n')
        rows = [
            (4, None),
            (3, "docs/generated/facts/run-demo.txt: its writes carry 3 bytes, its output has 4"),
            (5, "docs/generated/facts/run-demo.txt: its writes carry 5 bytes, its output has 4"),
        ]
        for size, failure in rows:
            with self.subTest(write=size):
                self.write("docs/generated/facts/run-demo.txt", f"line 1 0\nline 2 1\nlines 2\nwrite {size}\n")
                result = self.render("render", "--out", os.path.join(self.root, "docs"))
                if failure is None:
                    self.assertEqual(result[0], 0, result[1])
                    with open(os.path.join(self.root, "docs", "demo.md"), encoding="utf-8") as page:
                        self.assertIn('write(1, "0\\n1\\n", 4) = 4\n+++ exited with 0 +++\n', page.read())
                else:
                    self.assertFails(result, failure)

    def test_anchors_reach_only_what_the_pages_define(self):
        # Each row: the link put in place of the demo page's link to the other page, and the failure,
        # or None where it reaches a place; the listing shows lines 4 to 9 of src/main.cpp.
        rows = [
            ("other.md#other", None),
            ("other.md#nowhere", "the link other.md#nowhere reaches no heading, <a id> or listing line of other.md"),
            ("#src-main-cpp-4", None),
            ("#src-main-cpp-9", None),
            ("#src-main-cpp-3", "the link #src-main-cpp-3 reaches no heading"),
            ("#src-main-cpp-10", "the link #src-main-cpp-10 reaches no heading"),
            ("demo.md#src-main-cpp-10", "the link demo.md#src-main-cpp-10 reaches no heading"),
        ]
        for href, failure in rows:
            with self.subTest(link=href):
                self.setUp()
                self.edit("docs/demo.md", "(other.md)", f"({href})")
                result = self.check("demo.md")
                if failure is None:
                    self.assertEqual(result[0], 0, result[1])
                else:
                    self.assertFails(result, failure)

    def test_where_ptrace_is_refused_only_a_page_that_passes_the_rest_is_skipped(self):
        # A strace that says what strace says where a container refuses ptrace.
        fake = os.path.join(self.root, "refusing-strace")
        self.write(
            "refusing-strace",
            "#!/bin/sh\necho 'strace: ptrace(PTRACE_TRACEME, ...): Operation not permitted' >&2\nexit 1\n",
        )
        os.chmod(fake, 0o755)
        traced = "\n~~~console\n$ strace -e trace=write true\n+++ exited with 0 +++\n~~~\n"
        saved = facts.STRACE
        try:
            with environment(OBJECTDEMOS_STRACE=fake):
                self.write("docs/traced.md", "# traced\n" + traced)
                status, out = self.check("traced.md")
                self.assertEqual(status, 77, out)
                self.assertIn("strace cannot trace a program here", out)
                self.write("docs/traced.md", "# traced\n\nSee [the notes](notes.md).\n" + traced)
                status, out = self.check("traced.md")
                self.assertEqual(status, 1, out)
                self.assertIn("the link notes.md reaches no file", out)
        finally:
            # The checker points the guide's probe of ptrace at the strace that it found.
            facts.STRACE = saved

    def test_program_page_and_long_fenced_blocks_pass(self):
        # A program's page with what to remember, and fenced blocks longer than a sitting's words.
        self.write("docs/program.md", PROGRAM + "```text\n" + "word " * check_page.MAX_WORDS + "\n```\n")
        status, out = self.check("program.md")
        self.assertEqual(status, 0, out)

    def test_count_matches_whole_words(self):
        self.edit(
            "docs/templates/demo.md.j2",
            "# demo\n",
            '# demo\n\n{{ count("exits", "register") }} and {{ count("exits", "registers") }}\n',
        )
        status, out = self.render("render", "--out", os.path.join(self.root, "docs"))
        self.assertEqual(status, 0, out)
        with open(os.path.join(self.root, "docs", "demo.md"), encoding="utf-8") as page:
            self.assertIn("\n2 and 1\n", page.read())

    def test_names_in_an_unnamed_namespace_need_no_scope(self):
        self.write(
            "src/check.h",
            "#pragma once\n\nnamespace {\n\nclass Watch {\npublic:\n    int sync() { return 0; }\n};\n\n"
            "void arm() {\n    Watch().sync();\n}\n\n} // namespace\n",
        )
        self.edit(
            "docs/templates/demo.md.j2",
            "# demo\n",
            '# demo\n\n{{ listing("src/check.h", "arm") }}\n\n{{ line("src/check.h", "return 0;", "Watch::sync") }}\n',
        )
        status, out = self.render("render", "--out", os.path.join(self.root, "docs"))
        self.assertEqual(status, 0, out)
        with open(os.path.join(self.root, "docs", "demo.md"), encoding="utf-8") as page:
            text = page.read()
        self.assertIn('```cpp title="src/check.h" linenums="10"\nvoid arm() {\n    Watch().sync();\n}\n```', text)
        self.assertIn("[line 7](#src-check-h-7)", text)

    def test_report_lines_span_the_whole_report(self):
        self.write(
            "docs/generated/facts/run-shapes.txt",
            "line 1 A::draw() called\nline 2     xx = 1\nline 3     yy = 2\n"
            "line 4     rr = 3\nline 5     aa = 4\nline 6 B::draw() called\nline 7     xx = 5\n",
        )
        context = render.Context(
            self.root, render.Facts(os.path.join(self.root, "docs", "generated", "facts")), "demo", {}
        )
        self.assertEqual(context.report_lines("shapes", "A::draw() called"), "lines 1 to 5")
        self.assertEqual(context.report_lines("shapes", "B::draw() called"), "lines 6 to 7")

    def test_listing_span_runs_from_the_first_name_to_the_end_of_the_last(self):
        self.write(
            "src/three.cpp",
            "int a() {\n    return 1;\n}\n\nint b() {\n    return 2;\n}\n\nint c() {\n" "    return 3;\n}\n",
        )
        context = render.Context(
            self.root, render.Facts(os.path.join(self.root, "docs", "generated", "facts")), "demo", {}
        )
        self.assertEqual(
            context.listing_span("src/three.cpp", "b", "c"),
            '```cpp title="src/three.cpp" linenums="5"\nint b() {\n    return 2;\n}\n\nint c() {\n'
            "    return 3;\n}\n```",
        )
        with self.assertRaisesRegex(render.RenderError, "src/three.cpp: a ends before c begins"):
            context.listing_span("src/three.cpp", "c", "a")

    def test_output_line_finds_the_nth_line_that_is_the_text_whole(self):
        self.write(
            "docs/generated/facts/run-counter.txt",
            "line 1 1) How many: 2\nline 2 destructor called\n"
            "line 3 destructor called twice\nline 4 destructor called\n",
        )
        context = render.Context(
            self.root, render.Facts(os.path.join(self.root, "docs", "generated", "facts")), "demo", {}
        )
        self.assertEqual(context.output_line("counter", "destructor called"), "line 2")
        self.assertEqual(context.output_line("counter", "destructor called", 2), "line 4")
        with self.assertRaisesRegex(render.RenderError, "has 2 lines 'destructor called', not 3"):
            context.output_line("counter", "destructor called", 3)

    def test_name_in_an_anonymous_namespace_is_found_as_cxxfilt_names_it(self):
        self.write(
            "src/helper.cpp", "namespace {\n\n// Returns one.\nint one() {\n    return 1;\n}\n\n} // namespace\n"
        )
        self.assertEqual(sources.entity(self.root, "src/helper.cpp", "(anonymous namespace)::one"), (4, 6))
        self.assertEqual(sources.entity(self.root, "src/helper.cpp", "one"), (4, 6))
        with self.assertRaisesRegex(sources.SourceError, "no declaration or definition named other::one"):
            sources.entity(self.root, "src/helper.cpp", "other::one")

    def test_shown_program_that_also_writes_to_standard_error_fails(self):
        self.write("docs/noisy.md", "# noisy\n\n```console\n$ sh -c 'echo out; echo err >&2'\nout\n```\n")
        self.assertFails(self.check("noisy.md"), "also writes to standard error")

    def test_scratch_files_stay_out_of_the_callers_tmpdir(self):
        # Run in-process with the caller's TMPDIR as Python's temporary folder and the removal of
        # scratch folders held back, so that one made there would stay there to be seen.
        tmpdir = os.path.join(self.root, "caller-tmp")
        os.mkdir(tmpdir)
        scratch = os.path.join(self.root, "scratch")
        runs = [
            (render, ["render.py", "check", "--source", self.root, "--scratch", scratch]),
            (
                check_page,
                [
                    "check_page.py",
                    "--docs",
                    os.path.join(self.root, "docs"),
                    "--scratch",
                    scratch,
                    os.path.join(self.root, "docs", "other.md"),
                ],
            ),
        ]
        saved = (tempfile.tempdir, sys.argv, shutil.rmtree, os.environ.get("TMPDIR"))
        try:
            tempfile.tempdir, os.environ["TMPDIR"] = tmpdir, tmpdir
            shutil.rmtree = lambda *args, **kwargs: None
            for tool, argv in runs:
                sys.argv = argv
                with contextlib.redirect_stdout(io.StringIO()):
                    self.assertEqual(tool.main(), 0)
        finally:
            tempfile.tempdir, sys.argv, shutil.rmtree = saved[:3]
            if saved[3] is None:
                os.environ.pop("TMPDIR")
            else:
                os.environ["TMPDIR"] = saved[3]
        self.assertEqual(os.listdir(tmpdir), [])

    def test_render_check_and_page_check_run_where_tmpdir_names_no_folder(self):
        missing = os.path.join(self.root, "no-such-folder")
        for name, command in [
            ("render.py check", [PYTHON, os.path.join(TOOLS, "render.py"), "check", "--source", self.root]),
            (
                "check_page.py",
                [PYTHON, os.path.join(TOOLS, "check_page.py"), "--docs", os.path.join(self.root, "docs")],
            ),
        ]:
            with self.subTest(name):
                page = [os.path.join(self.root, "docs", "other.md")] if name == "check_page.py" else []
                status, out = run(
                    [*command, "--scratch", os.path.join(self.root, "scratch"), *page],
                    env=dict(os.environ, TMPDIR=missing),
                )
                self.assertEqual(status, 0, out)
        self.assertFalse(os.path.exists(missing))

    def test_render_keeps_a_replaced_pages_mode_under_umask_077(self):
        page = os.path.join(self.root, "docs", "demo.md")
        os.chmod(page, 0o644)
        self.edit("src/main.cpp", "return 0;", "return 0; ")
        old = os.umask(0o077)
        try:
            status, out = self.render("render", "--out", os.path.join(self.root, "docs"))
        finally:
            os.umask(old)
        self.assertEqual(status, 0, out)
        self.assertEqual(os.stat(page).st_mode & 0o777, 0o644)


class RuleQuotes(Guide):
    """The check that each rule box quotes words that stand in the clause it names, against small
    reference texts of the drafts' and the ABI's forms."""

    def quotes(self, reference="reference"):
        """Runs the quotes' check on the small guide, with its reference texts."""
        for path, text in REFERENCE.items():
            self.write(f"reference/{path}", text)
        return self.render("quotes", f"--reference={os.path.join(self.root, reference) if reference else ''}")

    def test_quotes_that_stand_in_their_clause_pass(self):
        self.edit(
            "docs/templates/demo.md.j2",
            "# demo\n",
            '# demo\n\n{{ rule("itanium", "2.5.2 Components", "The `offset` to top & more is zero.") }}\n',
        )
        status, out = self.quotes()
        self.assertEqual(status, 0, out)
        self.assertIn("every one of the 2 rule boxes quotes words that stand in its clause", out)

    def test_each_misquote_fails_naming_its_template_line(self):
        rows = [
            # A word that the clause does not say.
            ("changed word", "is overridden in", "is replaced in", "[class.virtual] of the C++17 draft does not hold"),
            # Parts in another order than the clause's.
            ("parts out of order", "in a derived class ... by", "by ... in a derived class", "does not hold"),
            # A sentence of a note, which is no rule.
            (
                "sentence of a note",
                "A virtual function is overridden in a derived class ... by a `virtual` function.",
                "A note is no rule.",
                "does not hold the quoted words: A note is no rule.",
            ),
            # A sentence of the next clause.
            (
                "sentence of the next clause",
                "A virtual function is overridden in a derived class ... by a `virtual` function.",
                "A class is abstract.",
                "does not hold the quoted words: A class is abstract.",
            ),
            # A draft that has no such clause.
            (
                "clause of no draft",
                "[class.virtual]",
                "[class.virtual.x]",
                "the C++17 draft has no clause [class.virtual.x]",
            ),
        ]
        for name, old, new, message in rows:
            with self.subTest(fault=name):
                self.setUp()
                self.edit("docs/templates/demo.md.j2", old, new)
                status, out = self.quotes()
                self.assertEqual(status, 1, out)
                self.assertIn("docs/templates/demo.md.j2:10: ", out)
                self.assertIn(message, out)

    def test_a_section_of_the_abi_must_exist_and_hold_the_quote(self):
        self.edit(
            "docs/templates/demo.md.j2",
            "# demo\n",
            '# demo\n\n{{ rule("itanium", "2.5.2 Components", "Elsewhere.") }}\n',
        )
        self.assertFails(self.quotes(), "'2.5.2 Components' does not hold the quoted words: Elsewhere.")
        self.edit("docs/templates/demo.md.j2", "2.5.2 Components", "2.5.3 Components")
        self.assertFails(self.quotes(), "abi.html has no section headed '2.5.3 Components'")

    def test_a_section_of_arms_and_riscvs_documents_is_found_by_its_heading(self):
        rows = [
            # A quote of a subsection, under its section's numbered heading, through the markup.
            ("arm-cppabi", "1 Overview", "The bit of `ptr` is in the class's table.", None),
            # A page break for the PDF prints no words between two paragraphs.
            ("arm-cppabi", "1 Overview", "the referenced base standard. It says more.", None),
            ("arm-cppabi", "1.1 Pointers", "the generic ABI is the referenced base standard.", "does not hold"),
            ("arm-cppabi", "1 Overview", "Elsewhere.", "'1 Overview' does not hold the quoted words: Elsewhere."),
            ("arm-cppabi", "1 Overview", "The generic ABI is the base standard.", "does not hold the quoted words"),
            ("arm-cppabi", "3 Overview", "The generic ABI", "cppabi64.rst has no section headed '3 Overview'"),
            # A quote of a subsection and its table, through the attribute, the markup and the
            # table's option that only Asciidoctor knows.
            ("riscv-cc", "C/C++ Type Details", "`char` is unsigned, and x is bold. ... int 4", None),
            ("riscv-cc", "C/C++ Type Details", "Elsewhere.", "'C/C++ Type Details' does not hold the quoted words"),
            ("riscv-cc", "C/C++ Type Details", "`char` is signed.", "does not hold the quoted words: char is signed."),
            ("riscv-cc", "Type Details", "`char`", "riscv-cc.adoc has no section headed 'Type Details'"),
        ]
        for who, heading, quote, message in rows:
            with self.subTest(who=who, heading=heading, quote=quote):
                self.setUp()
                self.edit(
                    "docs/templates/demo.md.j2",
                    "# demo\n",
                    f"# demo\n\n{{{{ rule({who!r}, {heading!r}, {quote!r}) }}}}\n",
                )
                if message is None:
                    status, out = self.quotes()
                    self.assertEqual(status, 0, out)
                    self.assertIn("every one of the 2 rule boxes quotes words that stand in its clause", out)
                else:
                    self.assertFails(self.quotes(), message)

    def test_without_the_reference_texts_the_check_is_skipped_naming_the_cache_entry(self):
        for reference in ("", "missing"):
            status, out = self.quotes(reference)
            self.assertEqual(status, 77, out)
            self.assertIn("SKIP: the reference texts are not here", out)
            self.assertIn("OBJECTDEMOS_GUIDE_REFERENCE", out)


class FactComparison(unittest.TestCase):
    """The comparison of measured facts with the committed ones, and what it leaves alone."""

    def folders(self, committed, measured):
        """Returns two scratch folders holding the committed and the measured fact files."""
        os.makedirs(SCRATCH, exist_ok=True)
        base = tempfile.mkdtemp(prefix="facts.", dir=SCRATCH)
        self.addCleanup(shutil.rmtree, base, True)
        for name, files in (("committed", committed), ("measured", measured)):
            os.mkdir(os.path.join(base, name))
            for file, text in files.items():
                with open(os.path.join(base, name, file + ".txt"), "w", encoding="utf-8") as out:
                    out.write(text)
        return os.path.join(base, "committed"), os.path.join(base, "measured")

    def test_same_link_order_is_compared(self):
        facts_text = {"exit": "link-order a/main.cpp a/obj.cpp\nrun 1\n"}
        failures, notes, compared = facts.compare_facts(*self.folders(facts_text, facts_text), {})
        self.assertEqual((failures, notes, compared), ([], [], 1))

    def test_changed_fact_fails_and_other_link_order_is_left_alone(self):
        committed = {"exit": "link-order a/main.cpp a/obj.cpp\nrun 1\n", "run": "write 4\n"}
        measured = {"exit": "link-order a/obj.cpp a/main.cpp\nrun 2\n", "run": "write 5\n"}
        failures, notes, compared = facts.compare_facts(*self.folders(committed, measured), {})
        self.assertEqual(compared, 1)
        self.assertEqual(len(failures), 1)
        self.assertIn("docs/generated/facts/run.txt is not what the build measures now", failures[0])
        self.assertIn("docs/generated/facts/exit.txt is not compared", notes[0])

    def test_comparing_nothing_fails_unless_every_file_is_measured_otherwise(self):
        same = {"exit": "link-order a/main.cpp a/obj.cpp\n"}
        other = {"exit": "link-order a/obj.cpp a/main.cpp\n"}
        failures, notes, compared = facts.compare_facts(*self.folders(same, other), {})
        self.assertEqual((failures, compared), ([], 0))
        self.assertIn("docs/generated/facts/exit.txt is not compared", notes[0])
        failures, _, _ = facts.compare_facts(*self.folders({}, {}), {})
        self.assertIn("no fact file was compared", failures[-1])

    def test_compare_passes_only_where_it_compared_every_file_and_skips_where_it_left_one_alone(self):
        # Each row: the committed and the measured files, and the status of `facts.py compare`:
        # 0 where every file was compared, 77 (a skip) where one was left alone, 1 for a change.
        same = "link-order a/main.cpp a/obj.cpp\nrun 1\n"
        other = "link-order a/obj.cpp a/main.cpp\nrun 1\n"
        rows = [
            ("every file compared", {"exit": same, "run": "write 4\n"}, {"exit": same, "run": "write 4\n"}, 0),
            (
                "one file measured otherwise",
                {"exit": same, "run": "write 4\n"},
                {"exit": other, "run": "write 4\n"},
                77,
            ),
            ("every file measured otherwise", {"exit": same}, {"exit": other}, 77),
            ("a file changed", {"exit": same, "run": "write 4\n"}, {"exit": other, "run": "write 5\n"}, 1),
        ]
        for name, committed, measured, want in rows:
            with self.subTest(row=name):
                status, out = in_process(facts, ["facts.py", "compare", *self.folders(committed, measured)])
                self.assertEqual(status, want, out)

    def test_list_shapes_are_read_from_their_bytes_with_the_layout_alone(self):
        with open(os.path.join(ROOT, "docs", "generated", "facts", "shapes-layout.txt"), encoding="utf-8") as f:
            layout = f.read().splitlines()
        # A Circle at x 5, y 4 of radius -9, after a vptr: what its block holds, whatever it prints.
        circle = "11" * 8 + (5).to_bytes(4, "little").hex() + (4).to_bytes(4, "little").hex()
        circle += (-9).to_bytes(4, "little", signed=True).hex() + "00" * 4
        self.assertEqual(facts.object_fields(f"shape #1 Circle bytes {circle}", layout), "shape #1 Circle x=5 y=4 r=-9")
        self.assertIsNone(facts.object_fields("shape #1 Circle xx=5 yy=4 rr=-9 dd=18", layout))
        for line, refusal in (
            (f"shape #1 Circle bytes {circle[:-8]}", "a block of 20 bytes; the layout gives 24"),
            (f"shape #1 Square bytes {circle}", "a Square, which the layout facts do not hold"),
        ):
            with self.subTest(refusal), self.assertRaisesRegex(facts.MeasureError, refusal):
                facts.object_fields(line, layout)

    def test_committed_fact_the_build_no_longer_makes_fails(self):
        failures, _, _ = facts.compare_facts(*self.folders({"run": "x\n", "gone": "y\n"}, {"run": "x\n"}), {})
        self.assertEqual(failures, ["docs/generated/facts/gone.txt is committed, but the build no longer measures it"])

    def test_install_keeps_a_fact_measured_under_another_build(self):
        committed, measured = self.folders(
            {"exit": "link-order a/main.cpp a/obj.cpp\n"}, {"exit": "link-order a/obj.cpp a/main.cpp\n"}
        )
        facts.install_facts(committed, measured, {})
        with open(os.path.join(committed, "exit.txt"), encoding="utf-8") as kept:
            self.assertEqual(kept.read(), "link-order a/main.cpp a/obj.cpp\n")

    def test_link_order_names_files_by_their_path_in_the_source_tree(self):
        os.makedirs(SCRATCH, exist_ok=True)
        base = tempfile.mkdtemp(prefix="link.", dir=SCRATCH)
        self.addCleanup(shutil.rmtree, base, True)
        for folder, text in (
            ("one", "int one() { return 1; }\n"),
            ("two", "int one();\nint main() { return one(); }\n"),
        ):
            os.mkdir(os.path.join(base, folder))
            with open(os.path.join(base, folder, "main.cpp"), "w", encoding="utf-8") as out:
                out.write(text)
        compiler = os.environ.get("OBJECTDEMOS_CXX") or "c++"
        program = os.path.join(base, "program")
        status, out = run([compiler, "-g", "two/main.cpp", "one/main.cpp", "-o", program], cwd=base)
        self.assertEqual(status, 0, out)
        self.assertEqual(facts.link_order(program, os.path.realpath(base)), "link-order two/main.cpp one/main.cpp")

    def test_storage_counts_the_bytes_the_file_holds_of_a_variables_section(self):
        os.makedirs(SCRATCH, exist_ok=True)
        base = tempfile.mkdtemp(prefix="storage.", dir=SCRATCH)
        self.addCleanup(shutil.rmtree, base, True)
        with open(os.path.join(base, "main.cpp"), "w", encoding="utf-8") as out:
            out.write("int zero;\nint seven = 7;\nint main() { return zero + seven; }\n")
        program = os.path.join(base, "program")
        status, out = run([os.environ.get("OBJECTDEMOS_CXX") or "c++", "main.cpp", "-o", program], cwd=base)
        self.assertEqual(status, 0, out)
        self.assertEqual(
            facts.storage_facts(program, "zero"),
            [
                "build without AddressSanitizer",
                "symbol zero section .bss size 4",
                "section .bss type SHT_NOBITS file-bytes 0",
            ],
        )
        data = facts.storage_facts(program, "seven")
        self.assertEqual(data[1], "symbol seven section .data size 4")
        self.assertRegex(data[2], r"^section \.data type SHT_PROGBITS file-bytes [1-9]")
        with self.assertRaisesRegex(facts.MeasureError, "defines no symbol absent"):
            facts.storage_facts(program, "absent")

    def test_storage_facts_say_whether_the_program_carries_address_sanitizer(self):
        # Its red zones may grow a variable's symbol (clang++ counts them in its size), so the facts
        # hold for a build with it, or one without, never both.
        os.makedirs(SCRATCH, exist_ok=True)
        base = tempfile.mkdtemp(prefix="storage.", dir=SCRATCH)
        self.addCleanup(shutil.rmtree, base, True)
        with open(os.path.join(base, "main.cpp"), "w", encoding="utf-8") as out:
            out.write("int zero;\nint main() { return zero; }\n")
        program = os.path.join(base, "program")
        # Any compiler here that links with AddressSanitizer makes the program: the build's own
        # first, then g++ and clang++, since a compiler may come without its sanitizers' run time.
        tried = []
        for compiler in dict.fromkeys([os.environ.get("OBJECTDEMOS_CXX") or "c++", "g++", "clang++"]):
            if not shutil.which(compiler):
                continue
            status, out = run([compiler, "-fsanitize=address", "main.cpp", "-o", program], cwd=base)
            if status == 0:
                break
            tried.append(f"{compiler}: {out.strip()}")
        else:
            self.skipTest("no compiler here links with -fsanitize=address: " + "; ".join(tried))
        self.assertEqual(facts.storage_facts(program, "zero")[0], "build with AddressSanitizer")

    def test_program_that_also_writes_to_standard_error_is_no_fact(self):
        if facts.ptrace_refusal():
            self.skipTest("needs ptrace, which this machine refuses: " + facts.ptrace_refusal())
        os.makedirs(SCRATCH, exist_ok=True)
        base = tempfile.mkdtemp(prefix="stderr.", dir=SCRATCH)
        self.addCleanup(shutil.rmtree, base, True)
        program = os.path.join(base, "noisy")
        with open(program, "w", encoding="utf-8") as out:
            out.write("#!/bin/sh\necho out\necho err >&2\n")
        os.chmod(program, 0o755)
        with self.assertRaisesRegex(facts.MeasureError, "writes to standard error"):
            facts.write_calls(program, base)

    def test_object_facts_name_what_the_file_gives_and_needs_and_its_personality_word(self):
        os.makedirs(SCRATCH, exist_ok=True)
        base = tempfile.mkdtemp(prefix="object.", dir=SCRATCH)
        self.addCleanup(shutil.rmtree, base, True)
        with open(os.path.join(base, "driver.cpp"), "w", encoding="utf-8") as out:
            out.write(
                "struct Thing { Thing(); ~Thing(); void poke(); };\n"
                "void helper();\n"
                "static int hidden() { return 1; }\n"
                "inline int twice(int x) { return 2 * x; }\n"
                "int shared = 1;\n"
                "int (*use)(int) = twice;\n"
                "int main() { Thing t; t.poke(); helper(); return hidden(); }\n"
            )
        compiler = os.environ.get("OBJECTDEMOS_CXX") or "c++"
        obj = os.path.join(base, "driver.o")
        status, out = run([compiler, "-std=c++17", "-O2", "-fPIE", "-c", "driver.cpp", "-o", obj], cwd=base)
        self.assertEqual(status, 0, out)
        self.assertEqual(
            facts.object_facts(obj, "Thing", facts.CXXFILT),
            [
                "global main",
                "global shared",
                "global use",
                "needs Thing::Thing()",
                "needs Thing::poke()",
                "needs Thing::~Thing()",
                "personality-word DW.ref.__gxx_personality_v0 type OBJECT bind WEAK visibility HIDDEN size 8 comdat yes "
                "holds __gxx_personality_v0",
            ],
        )

    def test_traced_objects_name_the_printed_ones_and_count_the_most_alive(self):
        lines = ["line 1 a=(1)", "line 2 b=(2)"]
        report = [
            "Thing() -> #1 [pending 0]",
            "Thing() -> #2 [pending 0]",
            "print #1 [pending 2]",
            "Thing(3) -> #3 [pending 0]",
            "#1 = #3 [pending 0]",
            "~#3 [pending 0]",
            "#1 + #2 [pending 0]",
            "#2 = #4 [pending 0]",
            "~#4 [pending 0]",
            "print #2 [pending 2]",
            "~#2 [pending 0]",
            "~#1 [pending 0]",
        ]
        self.assertEqual(
            facts.traced_objects(lines, report),
            ["object #1 a", "object #2 b", "object #3 temporary", "object #4 temporary", "most-alive 3"],
        )
        with self.assertRaisesRegex(facts.MeasureError, "prints 2 objects, the output has 3 lines"):
            facts.traced_objects(lines + ["line 3 c=(3)"], report)

    def test_ptrace_refusal_is_a_skip_not_a_failure(self):
        os.makedirs(SCRATCH, exist_ok=True)
        base = tempfile.mkdtemp(prefix="ptrace.", dir=SCRATCH)
        self.addCleanup(shutil.rmtree, base, True)
        fake = os.path.join(base, "strace")
        with open(fake, "w", encoding="utf-8") as out:
            out.write("#!/bin/sh\necho 'strace: ptrace(PTRACE_TRACEME, ...): Operation not permitted' >&2\nexit 1\n")
        os.chmod(fake, 0o755)
        old, facts.STRACE = facts.STRACE, fake
        try:
            with self.assertRaises(facts.CannotMeasureHere):
                facts.write_calls("/bin/true", base)
        finally:
            facts.STRACE = old


# A stand-in for objectdemos-trace: it runs the program, refuses a standard output that is no
# terminal, and writes the events that STAND_IN_EVENTS holds (a JSON list) as the tool's JSON Lines,
# after the output that STAND_IN_EXTRA adds; STAND_IN_STATUS and STAND_IN_SAYS end it otherwise.
STAND_IN_TRACE = """\
#!/usr/bin/python3
import json, os, subprocess, sys
arguments = sys.argv[1:]
json_file = arguments[arguments.index("--json") + 1]
classes = [arguments[i + 1] for i, word in enumerate(arguments) if word == "--class"]
program = arguments[arguments.index("--") + 1]
if not os.isatty(1) or classes != ["Item"]:
    sys.exit(f"stand-in: standard output is no terminal, or the classes are {classes}")
if os.environ.get("STAND_IN_STATUS"):
    sys.stderr.write(os.environ["STAND_IN_SAYS"] + "\\n")
    sys.exit(int(os.environ["STAND_IN_STATUS"]))
subprocess.run([program], check=True)
sys.stdout.write(os.environ.get("STAND_IN_EXTRA", ""))
with open(json_file, "w") as out:
    for record in json.loads(os.environ["STAND_IN_EVENTS"]):
        out.write(json.dumps(record) + "\\n")
"""


class PlayerFacts(unittest.TestCase):
    """The facts of a page's player: what objectdemos-trace reports of a real run of a program whose
    standard output is a terminal, measured through a stand-in for the tool."""

    def setUp(self):
        os.makedirs(SCRATCH, exist_ok=True)
        self.base = os.path.realpath(tempfile.mkdtemp(prefix="player.", dir=SCRATCH))
        self.addCleanup(shutil.rmtree, self.base, True)
        os.mkdir(os.path.join(self.base, "src"))
        with open(os.path.join(self.base, "src", "main.cpp"), "w", encoding="utf-8") as out:
            out.write('#include <cstdio>\nint main() {\n    std::puts("ab");\n    return 0;\n}\n')
        self.program = os.path.join(self.base, "demo")
        compiler = os.environ.get("OBJECTDEMOS_CXX") or "c++"
        # The options go into the debug information's producer under clang++ as well, which records
        # them only when asked, as g++ does by default.
        status, out = run(
            [compiler, "-g", "-O1", "-grecord-gcc-switches", "src/main.cpp", "-o", self.program], cwd=self.base
        )
        self.assertEqual(status, 0, out)
        self.tool = os.path.join(self.base, "trace")
        with open(self.tool, "w", encoding="utf-8") as out:
            out.write(STAND_IN_TRACE)
        os.chmod(self.tool, 0o755)
        source = os.path.join(self.base, "src", "main.cpp")
        event = {"class": "Item", "this": "0x10", "source_id": None, "phase": "main", "function": "main()"}
        self.events = [
            dict(event, event="construct", id=1, storage="automatic", file=source, line=3, stdout_bytes=0),
            dict(
                event, event="copy-construct", id=2, source_id=1, storage="dynamic", file=source, line=4, stdout_bytes=3
            ),
            dict(
                event,
                event="copy-assign",
                id=2,
                storage="dynamic",
                file="/usr/include/c++/12/bits/move.h",
                line=7,
                function="std::swap",
                stdout_bytes=3,
            ),
            dict(
                event,
                event="destroy",
                id=1,
                storage="static",
                file="./stdlib/exit.c",
                line=116,
                phase="exit",
                function="__run_exit_handlers",
                stdout_bytes=3,
            ),
        ]
        self.end = {"event": "exit", "status": 0, "signal": None, "stdout_bytes": 3, "unwatched": [], "missed": []}
        self.addCleanup(facts.NOT_MEASURED.pop, "player-demo", None)

    def measure(self, events=None, end=None, **variables):
        """Measures the player's facts of the program through the stand-in, which reports EVENTS and END."""
        records = (self.events if events is None else events) + [end or self.end]
        with mock.patch.dict(facts.PLAYER_CLASSES, {"demo": ("Item",)}), environment(
            STAND_IN_EVENTS=json.dumps(records), **variables
        ):
            return facts.player_facts(self.tool, self.program, "demo", self.base, self.base)

    def test_each_event_is_named_by_the_source_tree_with_the_bytes_a_terminal_had_shown(self):
        lines = self.measure()
        # The compiler that built it, as its debug information names it: g++ with its options.
        self.assertRegex(lines[0], r"^build (GNU C\+\+\d* .* -O1 |.*clang version \d)")
        self.assertEqual(
            lines[1:],
            [
                "class Item",
                "step 1 construct Item #1 from - storage automatic phase main at src/main.cpp:3 written 0"
                " function main()",
                "step 2 copy-construct Item #2 from #1 storage dynamic phase main at src/main.cpp:4 written 3"
                " function main()",
                "step 3 copy-assign Item #2 from ? storage dynamic phase main at - written 3 function -",
                "step 4 destroy Item #1 from - storage static phase exit at - written 3 function -",
                "end status 0 written 3",
            ],
        )

    def test_a_trace_that_does_not_hold_the_whole_run_fails(self):
        rows = [
            ("other output on the terminal", {"STAND_IN_EXTRA": "more\n"}, None, None, "other output on a terminal"),
            ("missed events", {}, None, dict(self.end, missed=["main.cpp:3"]), "missed the events of inlined"),
            ("fewer bytes", {}, None, dict(self.end, stdout_bytes=2), "not a run that wrote all"),
            ("no event", {}, [], None, "reports no event of Item"),
            ("a failed run", {"STAND_IN_STATUS": "1", "STAND_IN_SAYS": "broken"}, None, None, "exited with status 1"),
        ]
        for name, variables, events, end, message in rows:
            with self.subTest(name):
                with self.assertRaisesRegex(facts.MeasureError, message):
                    self.measure(events, end, **variables)

    def test_ptrace_refused_is_a_skip_and_a_program_without_debug_information_is_not_measured(self):
        with self.assertRaises(facts.CannotMeasureHere):
            self.measure(STAND_IN_STATUS="2", STAND_IN_SAYS="objectdemos-trace: the system refuses ptrace here")
        compiler = os.environ.get("OBJECTDEMOS_CXX") or "c++"
        status, out = run([compiler, "-g0", "src/main.cpp", "-o", self.program], cwd=self.base)
        self.assertEqual(status, 0, out)
        self.assertIsNone(self.measure())
        self.assertIn("no debug information", facts.NOT_MEASURED["player-demo"])


class PlayerTable(Guide):
    """A page's player, as the renderer writes it from the facts: a table that reads alone in plain
    Markdown, whose rows carry what the site's player replays."""

    PLAYER = (
        "class Item\n"
        "step 1 construct Item #1 from - storage static phase before-main at - written 0 function -\n"
        "step 2 copy-construct Item #2 from #1 storage automatic phase main at src/main.cpp:6 written 2"
        " function main()\n"
        "step 3 destroy Item #2 from - storage automatic phase main at src/main.cpp:1 written 3 function f()\n"
        "end status 0 written 5\n"
    )

    def setUp(self):
        super().setUp()
        # An output with an empty line, which ends an HTML block in Markdown wherever it is written
        # as it is.
        self.write("docs/generated/facts/run-demo.txt", "line 1 0\nline 2 \nline 3 1\nlines 3\nwrite 5\n")
        self.write("docs/generated/facts/player-demo.txt", self.PLAYER)
        self.edit(
            "docs/templates/demo.md.j2",
            "See [the other page](other.md).\n",
            'See [the other page](other.md).\n\n{{ player("demo") }}\n',
        )

    def test_the_table_reads_alone_in_plain_markdown_and_links_the_lines_the_page_lists(self):
        status, out = self.render("render", "--out", os.path.join(self.root, "docs"))
        self.assertEqual(status, 0, out)
        with open(os.path.join(self.root, "docs", "demo.md"), encoding="utf-8") as page:
            text = page.read()
        tokens = check_page.MarkdownIt("commonmark").enable("table").parse(text)
        blocks = [token for token in tokens if "trace-player" in token.content]
        self.assertEqual([token.type for token in blocks], ["html_block"])
        self.assertTrue(blocks[0].content.rstrip().endswith("</div>"), blocks[0].content)

        class Text(html.parser.HTMLParser):
            def __init__(self):
                super().__init__(convert_charrefs=True)
                self.text, self.rows = [], []

            def handle_starttag(self, tag, attrs):
                if tag == "tr":
                    self.rows.append(dict(attrs))

            def handle_data(self, data):
                self.text.append(data)

        shown = Text()
        shown.feed(check_page.MarkdownIt("commonmark").enable("table").render(text))
        visible = " ".join("".join(shown.text).split())
        for words in (
            "1constructItem #1staticoutside the program's own sources (before main)",
            '2copy-construct from #1Item #2automaticmain(), line 6, std::cout << i << "\\n";',
            "3destroyItem #2automaticf(), src/main.cpp line 1, #include <iostream>",
            "4the program ends, with exit status 0",
        ):
            self.assertIn(words, visible)
        self.assertNotIn("data-", visible)
        self.assertIn('href="#src-main-cpp-6"', blocks[0].content)
        self.assertNotIn('href="#src-main-cpp-1"', blocks[0].content)
        rows = [row for row in shown.rows if "data-event" in row]
        self.assertEqual([row.get("data-line") for row in rows], [None, "src-main-cpp-6", None, None])
        self.assertEqual([row["data-written"] for row in rows], ["0", "2", "3", "5"])
        self.assertIn('data-program-output="0&#10;&#10;1&#10;"', blocks[0].content)
        self.assertEqual(self.check("demo.md")[0], 0, self.check("demo.md")[1])

    def test_each_fault_of_the_players_facts_fails_the_render(self):
        rows = [
            (
                "an end that wrote other bytes than the run",
                "end status 0 written 5",
                "end status 0 written 4",
                "not a run that wrote the 5 bytes",
            ),
            ("a step out of its order", "step 2 copy-construct", "step 3 copy-construct", "is not step 2 of the run"),
            (
                "fewer bytes written than before",
                "main.cpp:1 written 3",
                "main.cpp:1 written 1",
                "is no event of the run",
            ),
            ("an unknown phase", "phase before-main", "phase early", "is no event of the run"),
            ("a line that the file lacks", "src/main.cpp:1 ", "src/main.cpp:99 ", "src/main.cpp has no line 99"),
            ("no step", self.PLAYER, "class Item\nend status 0 written 5\n", "names no class or no step"),
        ]
        for name, old, new, message in rows:
            with self.subTest(name):
                self.write("docs/generated/facts/player-demo.txt", self.PLAYER.replace(old, new))
                self.assertFails(self.render("render", "--out", os.path.join(self.root, "docs")), message)


class OtherTools(unittest.TestCase):
    """The drawing's legibility check, the layout check, the experiments' expectations and the
    exercise's checker."""

    def scratch(self):
        """Returns a scratch folder of the test."""
        os.makedirs(SCRATCH, exist_ok=True)
        base = tempfile.mkdtemp(prefix="tools.", dir=SCRATCH)
        self.addCleanup(shutil.rmtree, base, True)
        return base

    def test_legibility_refuses_a_picture_wider_than_the_column_or_with_small_text(self):
        # The page column is 688 px, 516 pt; the smallest text 11 px, 8.25 pt.
        for width_pt, font_pt, problem in (
            (516, 12, None),
            (517, 12, "it is 689 px wide, wider than the page column (688 px)"),
            (300, 8.25, None),
            (300, 8, "its smallest text is 10.7 px, less than 11 px"),
        ):
            with self.subTest(width=width_pt, font=font_pt):
                svg = f'<svg width="{width_pt}pt" height="100pt"><text font-size="{font_pt:.2f}">x</text></svg>'
                found = draw.legibility_problem(svg)
                if problem is None:
                    self.assertIsNone(found)
                else:
                    self.assertIn(problem, found or "")

    def test_singleton_grids_name_who_writes_on_a_terminal_and_the_order_of_the_exit_handlers(self):
        base = self.scratch()
        exits = (
            "register 1 check object none\nregister 2 Obj::~Obj object obj of a.cpp\nrun 2\nrun 1\n"
            "write 4 by 1\nterminal-write 2 before-main\nterminal-write 2 by 2\n"
        )
        for name, text in (
            (
                "platform",
                "machine x86-64\nsystem Linux\nabi Itanium C++ ABI\ncompiler GCC 12\n"
                "library libstdc++ 12\nlibc glibc 2.36\n",
            ),
            (
                "singleton-phases",
                "line 1 A\nline 2 B\nwrite 4\nmain begins produced 2 written 0\n" "main returns produced 2 written 0\n",
            ),
            ("singleton-exit", exits),
        ):
            with open(os.path.join(base, name + ".txt"), "w", encoding="utf-8") as out:
                out.write(text)
        source = draw.singleton_phases(base)
        self.assertIn(
            '<td class="write" rowspan="2">write 1: 4 bytes,<br>made after main returns,<br>'
            "by exit handler 1:<br>check</td>",
            source,
        )
        self.assertIn('<td class="write">write 1: 2 bytes,<br>made before main</td>', source)
        self.assertIn(
            '<td class="write">write 2: 2 bytes,<br>made after main returns,<br>by exit handler 2:<br>~Obj</td>', source
        )
        # The registrations, in the order they are made, each with its place in the order they run.
        exits_grid = draw.singleton_exits(base)
        self.assertIn('<td class="number">1.</td><td><code>check</code></td><td class="number">2.</td>', exits_grid)
        self.assertIn(
            '<td class="number">2.</td><td><code>Obj::~Obj of obj in a.cpp</code></td><td class="number">1.</td>',
            exits_grid,
        )
        self.assertNotIn("<caption>Each line", exits_grid)
        with open(os.path.join(base, "singleton-exit.txt"), "w", encoding="utf-8") as out:
            out.write(exits.replace("terminal-write 2 by 2", "terminal-write 1 by 2"))
        with self.assertRaisesRegex(draw.DrawError, "on a terminal do not carry the output"):
            draw.singleton_phases(base)

    def test_layout_check_refuses_another_compiler_than_its_name(self):
        env = dict(os.environ, OBJECTDEMOS_SCRATCH=self.scratch())
        gxx = shutil.which("g++")
        if gxx is None:
            self.skipTest("needs g++")
        status, out = run(
            [sys.executable, os.path.join(TOOLS, "check_layout.py"), "clang++", gxx, "probe.cpp", ""], env=env
        )
        self.assertNotEqual(status, 0)
        self.assertIn("is not clang++", out)

    def test_layout_check_fails_each_seeded_fault_of_the_facts(self):
        def committed(name):
            with open(os.path.join(ROOT, "docs", "generated", "facts", name + ".txt"), encoding="utf-8") as f:
                return [line for line in f.read().splitlines() if not line.startswith("build ")]

        layout = committed("shapes-layout")
        # One compiler's vtables, as the check measures them.
        tables = [line for line in committed("shapes-vtables") + committed("shapes-vptr") if line.split()[1] == "g++"]
        self.assertEqual(check_layout.check(layout, tables), [])
        cases = [
            ("Circle's r before x", layout, "field Circle r offset 16", "field Circle r offset 4", "Circle: fields"),
            (
                "a slot dropped",
                layout,
                "slot Rect 2 Rect::rotate",
                "nonvirtual Rect Rect::rotate",
                "Rect: virtual slots",
            ),
            ("a virtual destructor", layout + ["slot Shape 3 Shape::~Shape"], None, None, "a destructor is virtual"),
            ("move made virtual", layout, "nonvirtual Shape Shape::move", "slot Shape 3 Shape::move", "Shape::move is"),
            (
                "another address point",
                tables,
                "_ZTV6Circle entries 5 bytes 40 address-point 16",
                "_ZTV6Circle entries 5 bytes 40 address-point 8",
                "Circle: the vtable",
            ),
            (
                "no call of Shape's constructor",
                tables,
                "ctor g++ Rect::Rect 1 call Shape::Shape",
                "ctor g++ Rect::Rect 1 call Other::Other",
                "Rect::Rect: the machine code",
            ),
        ]
        for what, lines, old, new, message in cases:
            seeded = [line.replace(old, new) for line in lines] if old else lines
            self.assertIn(old or "", "\n".join(lines), what)
            given = (seeded, tables) if lines is not tables else (layout, seeded)
            failures = check_layout.check(*given)
            self.assertTrue(any(failure.startswith(message) for failure in failures), f"{what}: {failures}")

    def test_experiment_that_can_be_measured_fails_instead_of_skipping(self):
        base = self.scratch()
        os.mkdir(os.path.join(base, "blocks"))
        with open(os.path.join(base, "platform.txt"), "w", encoding="utf-8") as out:
            out.write("build g++ GCC 12\nbuild clang++ clang 14\n")
        args = {
            "blocks": os.path.join(base, "blocks"),
            "compiler_id": "Clang",
            "compiler_version": "14.0.6",
            "sanitize": "OFF",
            "config": "RelWithDebInfo",
            "ipo": "ON",
            "expect_code": "ON",
        }
        self.assertEqual(measure.shown_code(args), "clang")
        with self.assertRaises(measure.Skipped):
            measure.shown_code(dict(args, compiler_version="16.0.6", expect_code="OFF"))
        with self.assertRaisesRegex(RuntimeError, "this build can measure the code"):
            measure.shown_code(dict(args, compiler_version="16.0.6"))

    def test_experiment_of_a_build_with_flags_of_its_own_skips_naming_them(self):
        base = self.scratch()
        os.mkdir(os.path.join(base, "blocks"))
        with open(os.path.join(base, "platform.txt"), "w", encoding="utf-8") as out:
            out.write("build g++ GCC 12\n")
        args = {
            "blocks": os.path.join(base, "blocks"),
            "compiler_id": "GNU",
            "compiler_version": "12.2.0",
            "sanitize": "OFF",
            "config": "RelWithDebInfo",
            "ipo": "ON",
            "expect_code": "OFF",
            "own_flags": " CMAKE_CXX_FLAGS='-O2 -fstack-protector-strong'",
            "own_lto": "OFF",
        }
        self.assertEqual(measure.shown_code(dict(args, own_flags="")), "gcc")
        with self.assertRaisesRegex(measure.Skipped, "this one adds CMAKE_CXX_FLAGS='-O2 -fstack-protector-strong'$"):
            measure.shown_code(args)
        # What a plain link makes skips where the build's own flags ask for link-time optimisation.
        lto = dict(args, own_flags=" CMAKE_INTERPROCEDURAL_OPTIMIZATION=ON", own_lto="ON")
        for experiment in ("startup-order", "delete-through-base"):
            with self.subTest(experiment), self.assertRaisesRegex(
                measure.Skipped, "without link-time optimisation makes; this build asks for it: CMAKE_INTERPROCEDURAL"
            ):
                found = measure.result_function({"experiment": experiment, "result": experiment.replace("-", "_")})
                found(dict(lto, delete_through_base="delete-through-base"))

    def test_measured_block_without_a_committed_file_fails(self):
        # The exercise's experiment, measured from two stand-ins of its programs; the worked one also
        # records the TMPDIR that the tools run by measure.py are given.
        base = self.scratch()
        blocks = os.path.join(base, "blocks")
        os.mkdir(blocks)
        reports = "Square::draw() called\\n    xx = 1\\n    yy = 2\\n    aa = 3\\n"
        programs = {
            "square": f"#!/bin/sh\nprintf '%s\\n' \"$TMPDIR\" >\"${{SEEN_TMPDIR:-/dev/null}}\"\nprintf '{reports}'\n",
            "square_wrong": f"#!/bin/sh\nprintf '{reports.replace('aa', 'rr')}'\n",
        }
        args = {"blocks": blocks, "source": ROOT, "experiment": "square", "result": "square"}
        for key, text in programs.items():
            args[key] = os.path.join(base, "objectdemos_exp_" + key)
            with open(args[key], "w", encoding="utf-8") as out:
                out.write(text)
            os.chmod(args[key], 0o755)
        scratch, caller_tmp = os.path.join(base, "scratch"), os.path.join(base, "caller-tmp")
        os.mkdir(caller_tmp)
        env = dict(os.environ, OBJECTDEMOS_SCRATCH=scratch, TMPDIR=caller_tmp, SEEN_TMPDIR=os.path.join(base, "seen"))
        values = os.path.join(base, "square.txt")
        with open(values, "w", encoding="utf-8") as out:
            out.write("".join(f"{key}={value}\n" for key, value in args.items()))
        command = [PYTHON, os.path.join(ROOT, "experiments", "measure.py"), "check", values]

        status, out = run(command, env=env)
        self.assertEqual(status, 1, out)
        self.assertIn("FAIL: no committed block docs/generated/facts/blocks/square.txt", out)
        with open(os.path.join(base, "seen"), encoding="utf-8") as seen:
            tmpdir = seen.read().strip()
        self.assertTrue(tmpdir.startswith(scratch + os.sep) or tmpdir == scratch, f"the tools' TMPDIR is {tmpdir}")

        # The block as this measurement makes it, committed: the check passes.
        with environment(TMPDIR=caller_tmp):
            block = measure.measure_square(args)["square"]
        with open(os.path.join(blocks, "square.txt"), "w", encoding="utf-8") as out:
            out.write(block)
        status, out = run(command, env=env)
        self.assertEqual(status, 0, out)

    def pictures(self, mode, docs, *options):
        """Runs tools/docs/pictures.sh MODE on the guide folder DOCS; returns (status, output)."""
        return run(["bash", os.path.join(TOOLS, "pictures.sh"), mode, docs, self.scratch(), *options])

    def test_pictures_fail_for_a_committed_picture_that_is_no_longer_drawn(self):
        # A copy of the guide's facts, Graphviz sources and pictures, with one source or picture more
        # than the facts give; each row: the mode, the file added and the failure it must get.
        rows = [
            ("check-source", "gone.dot", "docs/generated/pictures/gone.dot is not the Graphviz source"),
            ("check-svg", "gone.svg", "docs/generated/pictures/gone.svg is not what its Graphviz source draws"),
        ]
        for mode, added, failure in rows:
            with self.subTest(mode=mode):
                docs = os.path.join(self.scratch(), "docs")
                shutil.copytree(os.path.join(ROOT, "docs"), docs, ignore=shutil.ignore_patterns("*.md", "templates"))
                status, out = self.pictures(mode, docs)
                if status == 77:
                    self.skipTest(next(line for line in out.splitlines() if line.startswith("SKIP")))
                self.assertEqual(status, 0, out)
                pictures = os.path.join(docs, "generated", "pictures")
                shutil.copy(
                    os.path.join(pictures, "shapes-list" + os.path.splitext(added)[1]), os.path.join(pictures, added)
                )
                status, out = self.pictures(mode, docs)
                self.assertEqual(status, 1, out)
                self.assertIn(failure, out)

    def test_failed_measurement_of_the_facts_fails_instead_of_skipping(self):
        # Every program and file that facts.py all is given, none of which is there.
        named = "probe shapes-snapshot counter-trace singleton-phases complex-trace stdout-fill stdout-insertions "
        named += "gxx clangxx shapes-source counter-driver complex-object"
        options = [f"--{name}=/nonexistent/{name}" for name in named.split()]
        options += [f"--program={name}=/nonexistent/{name}" for name in ("shapes-demo", "counter-demo")]
        # A compiler that cannot compile the layout probe: the first measurement fails.
        with environment(OBJECTDEMOS_FACTS_PART="everywhere"):
            status, out = self.pictures("check-facts", os.path.join(ROOT, "docs"), "--cxx=/bin/false", *options)
        self.assertEqual(status, 1, out)
        self.assertIn("FAIL: the facts cannot be measured", out)

    def test_a_patch_that_no_longer_fits_its_file_exactly_fails_its_experiment_and_is_refreshed(self):
        patch = os.environ.get("OBJECTDEMOS_PATCH") or shutil.which("patch")
        if not patch:
            self.skipTest("the experiments' patches need patch (Debian package patch), which is not installed")
        patches = os.path.join(ROOT, "experiments", "patches.py")
        base = self.scratch()
        lines = [f"line {number}\n" for number in range(1, 13)]
        with open(os.path.join(base, "variant.patch"), "w", encoding="utf-8") as out:
            out.write("--- file.txt\n+++ file.txt\n@@ -4,7 +4,7 @@\n")
            out.write("".join(" " + line for line in lines[3:6]) + "-line 7\n+line seven\n")
            out.write("".join(" " + line for line in lines[7:10]))
        with open(os.path.join(base, "variant.patch"), encoding="utf-8") as f:
            written = f.read()
        refresh = "cmake --build BUILD --target refresh-patches"
        drifted = lines[:3] + ["line 4, changed\n"] + lines[4:]
        # Each row: the file that the patch is applied to, and what the variant must then be: the
        # patched file where the patch fits, the unchanged one where it does not. One context line
        # that differs is a drift that fuzz would forgive.
        rows = [
            ("fitting", lines, lines[:6] + ["line seven\n"] + lines[7:], False),
            ("drifted", drifted, drifted, True),
        ]
        output = os.path.join(base, "variant", "file.txt")
        for name, original, variant, stale in rows:
            with self.subTest(file=name):
                with open(os.path.join(base, "file.txt"), "w", encoding="utf-8") as out:
                    out.write("".join(original))
                status, out = run(
                    [sys.executable, patches, "apply", patch, f"{base}/file.txt", f"{base}/variant.patch", output]
                    + [refresh]
                )
                self.assertEqual(status, 0, out)
                with open(output, encoding="utf-8") as made:
                    self.assertEqual(made.read(), "".join(variant))
                self.assertEqual(os.path.exists(output + ".failed"), stale)
                # The experiment's test fails on the stale patch, naming it and the refresh, and
                # measures nothing.
                values = os.path.join(base, "values.txt")
                with open(values, "w", encoding="utf-8") as out:
                    out.write(f"blocks={base}\nexperiment=drift\nresult=none\npatch={output}\n")
                with contextlib.redirect_stdout(io.StringIO()) as said:
                    status = measure.main(["measure.py", "check", values])
                if stale:
                    self.assertEqual(status, 1)
                    self.assertIn(f"FAIL: {base}/variant.patch does not fit {base}/file.txt exactly", said.getvalue())
                    self.assertIn(f"Refresh the patch with: {refresh}", said.getvalue())
                else:
                    self.assertIn("no result function measure_none", said.getvalue())
        # The refresh writes the drifted patch anew, exact again, and leaves a fitting one alone.
        with open(os.path.join(base, "file.txt"), "w", encoding="utf-8") as out:
            out.write("".join(drifted))
        status, out = run([sys.executable, patches, "refresh", patch, base, "variant.patch=file.txt"])
        self.assertEqual(status, 0, out)
        with open(os.path.join(base, "variant.patch"), encoding="utf-8") as f:
            refreshed = f.read()
        self.assertNotEqual(refreshed, written)
        self.assertIn("+line seven\n", refreshed)
        status, out = run(
            [sys.executable, patches, "apply", patch, f"{base}/file.txt", f"{base}/variant.patch", output, refresh]
        )
        self.assertFalse(os.path.exists(output + ".failed"), out)
        status, out = run([sys.executable, patches, "refresh", patch, base, "variant.patch=file.txt"])
        with open(os.path.join(base, "variant.patch"), encoding="utf-8") as f:
            self.assertEqual(f.read(), refreshed)
        # A patch whose changed line is gone cannot be refreshed: it fails, named.
        with open(os.path.join(base, "file.txt"), "w", encoding="utf-8") as out:
            out.write("".join(lines[:6] + lines[7:]))
        status, out = run([sys.executable, patches, "refresh", patch, base, "variant.patch=file.txt"])
        self.assertEqual(status, 1, out)
        self.assertIn("FAIL: variant.patch no longer fits file.txt, not even with fuzz", out)

    def test_output_result_shows_each_variant_its_status_and_its_errors(self):
        base = self.scratch()
        for name, script in (("quiet", "echo one; echo two"), ("loud", "echo three; echo oops >&2; exit 3")):
            with open(os.path.join(base, name), "w", encoding="utf-8") as out:
                out.write(f"#!/bin/sh\n{script}\n")
            os.chmod(os.path.join(base, name), 0o755)
        args = {"experiment": "try", "variant": ["a", "b"], "a": f"{base}/quiet", "b": f"{base}/loud"}
        self.assertEqual(
            measure.measure_output(args),
            {"try": "$ quiet\none\ntwo\n$ loud\nthree\n(exit status 3)\nstandard error:\n  oops\n"},
        )

    def test_i386_probe_that_cannot_be_built_names_the_libraries_of_its_compilers_gcc(self):
        base = self.scratch()
        # Stand-ins that fail -m32 as a compiler without the 32-bit libraries does, and answer -v and
        # -dumpversion as g++ 11 and clang++ (which takes GCC 12's libraries) do.
        answers = {
            "g++-11": ("gcc version 11.3.0 (Debian 11.3.0-12)", "11", "lib32stdc++-11-dev"),
            "clang++": (
                "Selected GCC installation: /usr/bin/../lib/gcc/x86_64-linux-gnu/12",
                "14",
                "lib32stdc++-12-dev",
            ),
        }
        for name, (verbose, version, package) in answers.items():
            with self.subTest(name):
                compiler = os.path.join(base, name)
                with open(compiler, "w", encoding="utf-8") as out:
                    out.write(
                        "#!/bin/sh\n"
                        f'case "$1" in -v) echo "{verbose}" >&2; exit 0 ;; -dumpversion) echo {version}; exit 0 ;; esac\n'
                        "echo 'fatal error: bits/c++config.h: No such file or directory' >&2\nexit 1\n"
                    )
                os.chmod(compiler, 0o755)
                output = os.path.join(base, f"probe-{name}")
                probe = os.path.join(ROOT, "experiments", "layout", "build_i386_probe.sh")
                status, out = run(["bash", probe, compiler, "probe.cpp", output, base])
                self.assertEqual(status, 0, out)
                with open(output + ".unavailable", encoding="utf-8") as reason:
                    self.assertIn(f"on Debian, {package} and libc6-dev-i386 bring what it needs", reason.read())

    def test_square_checker_rejects_a_last_line_without_its_newline(self):
        base = self.scratch()
        program = os.path.join(base, "square")
        with open(program, "w", encoding="utf-8") as out:
            out.write("#!/bin/sh\nprintf 'Square::draw() called\\n    xx = 1\\n    yy = 2\\n    aa = 3'\n")
        os.chmod(program, 0o755)
        status, out = run(
            ["bash", os.path.join(ROOT, "experiments", "square", "check-square.sh"), program],
            env=dict(os.environ, TMPDIR=base),
        )
        self.assertEqual(status, 1, out)
        self.assertIn("line 4 has no newline at its end", out)


if __name__ == "__main__":
    # The tools that the tests run keep their temporary files in the scratch folder, whatever TMPDIR
    # says (it may name a folder that does not exist).
    os.makedirs(SCRATCH, exist_ok=True)
    temporary = tempfile.mkdtemp(prefix="tmp.", dir=SCRATCH)
    os.environ["TMPDIR"], tempfile.tempdir = temporary, None
    try:
        result = unittest.main(verbosity=2, exit=False).result
    finally:
        shutil.rmtree(temporary, ignore_errors=True)
    if not result.wasSuccessful():
        sys.exit(1)
    if result.skipped:
        # A test left out here makes the whole run a skip, with the reasons, as every check script's.
        print("SKIP: " + "; ".join(f"{test.id().split('.')[-1]}: {why}" for test, why in result.skipped))
        sys.exit(77)
