"""Reads the reference texts that the guide's rule boxes quote, and tells whether a quoted sentence
really stands in the clause that a box names: the C++ working drafts' LaTeX sources (a clause from
its \\rSecN[label] to the next clause of its level or above, its notes, examples and footnotes left
out, since they are not rules), the Itanium C++ ABI's HTML, Arm's reStructuredText and the RISC-V
calling convention's AsciiDoc (a section from its heading to the next heading of its level or
above: its subsections are in it).

The texts are not part of this tree: their folder holds c++17/ and c++23/ (the drafts' .tex files),
itanium-abi/ (abi.html, abi-eh.html), arm-abi/ (cppabi64.rst, aapcs64.rst) and riscv-psabi/
(riscv-cc.adoc). A quote matches its text once both are normalised: the LaTeX markup turned into
the words it prints, reStructuredText read by docutils and AsciiDoc rendered to HTML by asciidoc,
tags dropped, every kind of quotation mark, apostrophe, dash and blank made one; a quote's code
spans count as their text, and "..." (or "…") joins parts that must stand in that order.
"""

import html.parser
import io
import os
import re
import subprocess
import sys

import docutils.core
import docutils.nodes

from pylatexenc.latex2text import EnvironmentTextSpec, LatexNodes2Text, MacroTextSpec
from pylatexenc.latex2text import get_default_latex_context_db as text_context
from pylatexenc.latexwalker import LatexWalker
from pylatexenc.latexwalker import get_default_latex_context_db as walker_context
from pylatexenc.macrospec import MacroSpec

# Who decides, as the boxes name them: the text that each quotes.
DRAFTS = {"C++17": ("c++17", "N4659"), "C++23": ("c++23", "N4950")}
# The documents of the other deciders, by folder and file; each is read by the form its name ends in.
DOCUMENTS = {
    "itanium": ("itanium-abi", "abi.html"),
    "itanium-eh": ("itanium-abi", "abi-eh.html"),
    "arm-cppabi": ("arm-abi", "cppabi64.rst"),
    "arm-aapcs": ("arm-abi", "aapcs64.rst"),
    "riscv-cc": ("riscv-psabi", "riscv-cc.adoc"),
}
# The attributes that the RISC-V document takes from Asciidoctor, which asciidoc does not define:
# it drops a line that names an undefined one.
ASCIIDOCTOR_ATTRIBUTES = {"Cpp": "C++"}

# The drafts' own macros, by what they print: the index entries and footnotes print nothing, a
# cross-reference prints its label in brackets.
_DROPPED = {
    "indextext": "{",
    "indexlibrary": "{",
    "indexlibraryglobal": "{",
    "indexlibrarymember": "{{",
    "indexlibraryctor": "{",
    "indexlibrarydtor": "{",
    "indexlibrarymisc": "{{",
    "indexdefn": "{",
    "indexhdr": "{",
    "indexgrammar": "{",
    "index": "{",
    "footnote": "{",
    "footnoteref": "{",
}
_PRINTED = {
    "ref": ("{", "[%(1)s]"),
    "iref": ("{", " ([%(1)s])"),
    "tref": ("{", "[%(1)s]"),
    "impldef": ("{", "implementation-defined"),
    "impldefplain": ("{", "implementation-defined"),
    "defnx": ("{{", "%(1)s"),
    "defnadj": ("{{", "%(1)s %(2)s"),
    "defnadjx": ("{{{", "%(1)s %(3)s"),
    "idxhdr": ("{", "<%(1)s>"),
    "libheader": ("{", "<%(1)s>"),
    "libheaderref": ("{", "<%(1)s>"),
    "header": ("{", "<%(1)s>"),
    "Cpp": ("", "C++"),
    "CppIII": ("", "C++ 2003"),
    "CppXI": ("", "C++ 2011"),
    "CppXIV": ("", "C++ 2014"),
    "CppXVII": ("", "C++ 2017"),
    "CppXX": ("", "C++ 2020"),
    "pnum": ("", "\n\n"),
    "seebelow": ("", "see below"),
    "unspec": ("", "unspecified"),
    "commentellip": ("", "..."),
    "colcol": ("", "::"),
    "textbackslash": ("", "\\"),
    "caret": ("", "^"),
    "tilde": ("", "~"),
    "cv": ("", "cv"),
    "br": ("", " "),
    "brk": ("", ""),
    "effects": ("", "Effects: "),
    "returns": ("", "Returns: "),
    "remarks": ("", "Remarks: "),
    "requires": ("", "Requires: "),
    "throws": ("", "Throws: "),
}
# Notes and examples explain a rule but are none: a box quotes the rule itself.
_NOT_RULES = ("note", "example", "footnote", "nonnormativeref")

SECTION = re.compile(r"\\rSec([0-9])\[([^\]]+)\]")


class ReferenceError(Exception):
    """A reference text, or a clause of it, that cannot be read as a box names it."""


def _latex_to_text(source):
    """Returns the words that a piece of a draft's LaTeX prints."""
    walker_db = walker_context()
    walker_db.add_context_category(
        "objectdemos-draft",
        prepend=True,
        macros=[MacroSpec(name, args) for name, args in _DROPPED.items()]
        + [MacroSpec(name, args) for name, (args, _) in _PRINTED.items()],
    )
    text_db = text_context()
    text_db.add_context_category(
        "objectdemos-draft",
        prepend=True,
        macros=[MacroTextSpec(name, discard=True) for name in _DROPPED]
        + [MacroTextSpec(name, printed) for name, (_, printed) in _PRINTED.items()],
        environments=[EnvironmentTextSpec(name, discard=True) for name in _NOT_RULES],
    )
    nodes, _, _ = LatexWalker(source, latex_context=walker_db, tolerant_parsing=True).get_latex_nodes()
    return LatexNodes2Text(latex_context=text_db, math_mode="text", keep_comments=False).nodelist_to_text(nodes)


def normalised(text):
    """Returns the text with every quotation mark, apostrophe, dash and run of blanks made one kind,
    and the backticks of code spans dropped."""
    text = text.replace("`", "")
    text = re.sub(r"[\u201c\u201d\u201e\u00ab\u00bb]|''|``", '"', text)
    text = re.sub(r"[\u2018\u2019]", "'", text)
    text = re.sub(r"\u2014|\u2013|---|--", "-", text)
    text = text.replace("\u00a0", " ")
    return re.sub(r"\s+", " ", text).strip()


def draft_clause(reference, version, label):
    """Returns the normalised text of the clause LABEL ("basic.stc.auto") of the draft VERSION
    ("C++17"), its subclauses included and its notes and examples left out."""
    if version not in DRAFTS:
        raise ReferenceError(f"no draft {version}: the boxes quote {', '.join(DRAFTS)}")
    folder = os.path.join(reference, DRAFTS[version][0])
    try:
        names = sorted(name for name in os.listdir(folder) if name.endswith(".tex"))
    except OSError as error:
        raise ReferenceError(f"cannot read the {version} draft in {folder} ({error.strerror})") from error
    for name in names:
        with open(os.path.join(folder, name), encoding="utf-8") as source:
            text = source.read()
        sections = list(SECTION.finditer(text))
        for i, section in enumerate(sections):
            if section.group(2) != label:
                continue
            level = int(section.group(1))
            end = next((later.start() for later in sections[i + 1 :] if int(later.group(1)) <= level), len(text))
            return normalised(_latex_to_text(text[section.end() : end]))
    raise ReferenceError(f"the {version} draft has no clause [{label}]")


class _Sections(html.parser.HTMLParser):
    """Collects the text under each heading of an HTML document, with the heading's level."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.sections = []  # [level, title, text]
        self._heading = None

    def handle_starttag(self, tag, attrs):
        if re.fullmatch(r"h[1-6]", tag):
            self._heading = [int(tag[1]), "", ""]
            self.sections.append(self._heading)
        elif tag in ("p", "li", "br", "dt", "dd", "tr", "pre") and self.sections:
            self.sections[-1][2] += "\n"

    def handle_endtag(self, tag):
        if re.fullmatch(r"h[1-6]", tag):
            self._heading = None

    def handle_data(self, data):
        if self._heading is not None:
            self._heading[1] += data
        elif self.sections:
            self.sections[-1][2] += data


def _read(path):
    """Returns the text of a reference document."""
    try:
        with open(path, encoding="utf-8") as document:
            return document.read()
    except OSError as error:
        raise ReferenceError(f"cannot read {path} ({error.strerror})") from error


def _html_sections(html):
    """Returns [level, heading, text] of each heading of an HTML document."""
    parser = _Sections()
    parser.feed(html)
    return parser.sections


def _asciidoc_html(path):
    """Returns the HTML that asciidoc renders from an AsciiDoc document, without header and footer."""
    _read(path)
    command = [sys.executable, "-m", "asciidoc", "--backend=html5", "--no-header-footer", "--out-file=-"]
    for name, value in ASCIIDOCTOR_ATTRIBUTES.items():
        command.append(f"--attribute={name}={value}")
    done = subprocess.run(
        [*command, path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, encoding="utf-8", check=False
    )
    # The document is written for Asciidoctor, whose table options ([%autowidth], [width=60%]) asciidoc
    # calls illegal style names: they only size a table, whose cells it renders all the same. Any
    # other error leaves the text in doubt.
    errors = [
        line
        for line in done.stderr.splitlines()
        if not line.startswith("asciidoc: WARNING:") and "illegal style name" not in line
    ]
    if (done.returncode != 0 and errors) or not done.stdout:
        raise ReferenceError(f"asciidoc cannot render {path}: {'; '.join(errors) or 'no output'}")
    return done.stdout


def _rst_sections(path):
    """Returns [level, heading, text] of each section of a reStructuredText document, as docutils
    reads it: the heading with the number that its section-numbering directive gives it, the text
    without the headings and texts of its subsections, which follow it in the list."""
    settings = {
        "report_level": 5,
        "halt_level": 5,
        "warning_stream": io.StringIO(),
        "file_insertion_enabled": False,
        "raw_enabled": False,
        "_disable_config": True,
    }
    tree = docutils.core.publish_doctree(_read(path), source_path=path, settings_overrides=settings)
    troubles = [m for m in tree.findall(docutils.nodes.system_message) if m["level"] >= 3]
    if troubles:
        raise ReferenceError(f"docutils cannot read {path}: {' '.join(troubles[0].astext().split())}")
    # What prints no words of the text: the raw blocks (pdf page breaks), which docutils leaves as
    # messages, comments and substitution definitions.
    silent = (docutils.nodes.system_message, docutils.nodes.comment, docutils.nodes.substitution_definition)
    for node in list(tree.findall(lambda node: isinstance(node, silent))):
        node.parent.remove(node)
    sections = []

    def walk(section, level):
        heading, *body = [child.astext() for child in section.children if not isinstance(child, docutils.nodes.section)]
        sections.append([level, heading, "\n\n".join(body)])
        for child in section.children:
            if isinstance(child, docutils.nodes.section):
                walk(child, level + 1)

    for top in tree.children:
        if isinstance(top, docutils.nodes.section):
            walk(top, 1)
    return sections


def document_section(reference, who, title):
    """Returns the normalised text of the section of WHO's document whose heading is TITLE
    ("2.5.2 Virtual Table Components and Order"), its subsections included."""
    folder, name = DOCUMENTS[who]
    path = os.path.join(reference, folder, name)
    if name.endswith(".rst"):
        sections = _rst_sections(path)
    elif name.endswith(".adoc"):
        sections = _html_sections(_asciidoc_html(path))
    else:
        sections = _html_sections(_read(path))
    for i, (level, heading, _) in enumerate(sections):
        if normalised(heading) != normalised(title):
            continue
        text = [sections[i][2]]
        for later in sections[i + 1 :]:
            if later[0] <= level:
                break
            text.append(later[1] + "\n" + later[2])
        return normalised("\n".join(text))
    raise ReferenceError(f"{name} has no section headed '{title}'")


def quote_parts(quote):
    """Returns the parts of a quote that must stand in its text in order: "..." or "…" joins two."""
    return [part for part in (normalised(piece) for piece in re.split(r"\.\.\.|\u2026", quote)) if part]


def stands_in(quote, text):
    """Tells whether every part of the quote stands in the text, in order; a part's first letter may
    differ in case, as where a quote begins a sentence of its own."""
    at = 0
    for part in quote_parts(quote):
        pattern = "(?i:" + re.escape(part[0]) + ")" + re.escape(part[1:])
        found = re.compile(pattern).search(text, at)
        if found is None:
            return False
        at = found.end()
    return True


class Texts:
    """The reference texts of one folder, each clause read once."""

    def __init__(self, reference):
        self.reference = reference
        self.read = {}

    def clause(self, who, clause, version):
        """Returns the normalised text that a box of WHO names by CLAUSE, in VERSION for a draft."""
        key = (who, clause, version)
        if key not in self.read:
            if who == "standard":
                self.read[key] = draft_clause(self.reference, version, clause.strip("[]"))
            else:
                self.read[key] = document_section(self.reference, who, clause)
        return self.read[key]

    def missing(self, who, clause, versions, quote):
        """Returns why the quote does not stand in the clause of each version it names, or None."""
        for version in versions or [None]:
            try:
                text = self.clause(who, clause, version)
            except ReferenceError as error:
                return str(error)
            if not stands_in(quote, text):
                where = f"[{clause.strip('[]')}] of the {version} draft" if who == "standard" else f"'{clause}'"
                return f"{where} does not hold the quoted words: {normalised(quote)}"
        return None
