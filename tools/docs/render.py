#!/usr/bin/env python3
"""Renders the guide's pages from their Jinja2 templates, the committed facts and the real sources.

    render.py render --source ROOT --out DIR     writes every page into DIR (docs/ renders in place)
    render.py check --source ROOT --scratch DIR  renders into DIR and shows one diff for each page
                                                 that differs from the committed one
    render.py quotes --source ROOT --scratch DIR --reference DIR
                                                 checks that every rule box quotes words that stand
                                                 in the clause it names, in the reference texts of
                                                 DIR; skipped (77) where DIR is empty or missing

A template is docs/templates/NAME.md.j2 and becomes docs/NAME.md. It takes every number about the
programs from a fact (docs/generated/facts/*.txt, one fact a line), every listing and quote from the source
found by name, and fails the render, naming the template's line, where a name, a statement or a
fact is missing, where a fact reference matches more than one line, and where the template itself
holds a bare number beside a counted unit. The same templates, facts and sources give the same
bytes.
"""

import argparse
import difflib
import glob
import html
import os
import re
import shutil
import sys
import tempfile
import textwrap
import traceback

import jinja2
import yaml

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import files  # noqa: E402  (the folder of this script)
import sources  # noqa: E402

TEMPLATES = os.path.join("docs", "templates")
FACTS = os.path.join("docs", "generated", "facts")
SUFFIX = ".md.j2"
# The page that lists the terms of every other page; rendered after them.
GLOSSARY = "glossary"
# The exit status of a check that cannot be made here.
SKIP = 77
# The page that the site opens with, which names the other pages by their titles; rendered last.
HOME = "index"
# The site's configuration, whose nav is the one list of the pages and their order.
SITE_CONFIG = os.path.join("tools", "site", "mkdocs.yml")

NUMBER_WORDS = [
    "zero",
    "one",
    "two",
    "three",
    "four",
    "five",
    "six",
    "seven",
    "eight",
    "nine",
    "ten",
    "eleven",
    "twelve",
    "thirteen",
    "fourteen",
    "fifteen",
    "sixteen",
    "seventeen",
    "eighteen",
    "nineteen",
    "twenty",
]
UNITS = r"(?:lines?|bytes?|writes?|calls?|entry|entries|slots?|registrations?)"
NUMBER = r"(?<![\w.+-])(?:\d+|" + "|".join(NUMBER_WORDS) + r")(?![\w.+-])"
# A number and a counted unit with at most two words between ("13 writes", "five entries",
# "thirteen flushed lines"), or a unit with its number after it ("line 12", "lines 2 to 5").
BARE_COUNT = re.compile(rf"{NUMBER}(?:\s+[A-Za-z-]+){{0,2}}?\s+{UNITS}\b|\b{UNITS}\s+{NUMBER}", re.I)
JINJA = re.compile(r"\{\{.*?\}\}|\{%.*?%\}|\{#.*?#\}", re.S)


# The width to which a rule's box, which the renderer writes, is wrapped.
WIDTH = 100


class RenderError(Exception):
    """A page that cannot be rendered as its template says."""


def bare_counts(template_text):
    """Returns (line, text) for each bare number beside a counted unit in a template's prose:
    outside Jinja's tags and outside fenced blocks, a line break counting as a blank."""
    fenced = None
    # Each Jinja tag and each fenced line becomes blanks, its line breaks kept, so that the line
    # numbers stay right.
    prose = JINJA.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), template_text).split("\n")
    for number, line in enumerate(prose):
        fence = re.match(r"^\s*(`{3,}|~{3,})", line)
        if fence and (fenced is None or fence.group(1)[0] == fenced[0] and len(fence.group(1)) >= len(fenced)):
            fenced = None if fenced else fence.group(1)
            prose[number] = ""
        elif fenced:
            prose[number] = ""
    text = "\n".join(prose)
    return [
        (text.count("\n", 0, match.start()) + 1, " ".join(match.group(0).split()))
        for match in BARE_COUNT.finditer(text)
    ]


def sentence(text):
    """Returns the text with its first letter in upper case, as a sentence starts ("[Line 9](...)")."""
    match = re.search(r"[a-z]", text)
    return text[: match.start()] + text[match.start()].upper() + text[match.start() + 1 :] if match else text


def slug(path):
    """Returns the anchor prefix of a listing's lines: its title with each run of other characters
    than letters and digits made one hyphen ("shapes/main.cpp" gives "shapes-main-cpp")."""
    return re.sub(r"[^a-z0-9]+", "-", path.lower()).strip("-")


def number_word(value):
    """Returns a count as a word where it has one ("thirteen"), and in digits otherwise."""
    value = int(value)
    return NUMBER_WORDS[value] if 0 <= value < len(NUMBER_WORDS) else str(value)


class Facts:
    """The committed facts: docs/generated/facts/NAME.txt, one fact a line, its words split at blanks."""

    def __init__(self, directory):
        self.directory = directory
        self.files = {}

    def lines(self, name):
        """Returns the lines of one fact file."""
        if name not in self.files:
            path = os.path.join(self.directory, name + ".txt")
            try:
                with open(path, encoding="utf-8") as facts:
                    self.files[name] = facts.read().split("\n")[:-1]
            except OSError as error:
                raise RenderError(f"no fact file docs/generated/facts/{name}.txt ({error.strerror})") from error
        return self.files[name]

    def matching(self, name, words):
        """Returns the words after WORDS of every line of the file that begins with them, each
        word compared whole ("register" does not match "registers")."""
        words = [str(word) for word in words]
        found = []
        for line in self.lines(name):
            split = line.split(" ")
            if split[: len(words)] == words:
                found.append(split[len(words) :])
        return found

    def one(self, name, words):
        """Returns the words after WORDS of the one line that begins with them."""
        found = self.matching(name, words)
        if len(found) != 1:
            raise RenderError(
                f"docs/generated/facts/{name}.txt: {len(found)} lines begin with '{' '.join(map(str, words))}', "
                "where a fact must name exactly one"
            )
        return found[0]


def value_of(text):
    """Returns a fact's value as a number where it is one."""
    return int(text) if re.fullmatch(r"-?\d+", text) else text


# Who decides a rule, as a box names them, and the reference text that each box quotes.
DECIDERS = {
    "standard": "the C++ standard",
    "itanium": "the Itanium C++ ABI",
    "itanium-eh": "the Itanium C++ ABI's exception handling",
    "arm-cppabi": "Arm's C++ ABI for the 64-bit architecture",
    "arm-aapcs": "Arm's Procedure Call Standard for the 64-bit architecture",
    "riscv-cc": "the RISC-V calling convention",
}
# The drafts of the standard that a box quotes, by the name of the standard.
DRAFTS = {"C++17": "N4659", "C++23": "N4950"}
# The words that begin each kind of box; the page checker knows a rule box by its own.
RULE_LEAD = "The rule: "
ADVICE_LEAD = "In your own code."
ANSWER_SUMMARY = "The answer"
LABEL = re.compile(r"\[[a-z][a-z0-9_]*(?:(?:\.|::)[A-Za-z0-9_]+)*\]")


def template_place():
    """Returns (template, line) of the template line that is being rendered, from the stack: the
    frame of the compiled template, whose line Jinja maps back to the template's."""
    frame = sys._getframe(1)
    while frame is not None:
        template = frame.f_globals.get("__jinja_template__")
        if template is not None and template.filename:
            return os.path.basename(template.filename), template.get_corresponding_lineno(frame.f_lineno)
        frame = frame.f_back
    return "?", None


def advice(text):
    """Returns the text as a box of advice for a learner's own code: a blockquote that reads the
    same in plain Markdown and on the site."""
    body = "\n".join(f"> {line}" if line.strip() else ">" for line in text.strip().split("\n"))
    return f"> **{ADVICE_LEAD}** " + body[2:]


def answer(text):
    """Returns the text folded: a collapsible box on the site, and plain Markdown after its summary
    line wherever HTML's details element is not shown folded."""
    return f'<details markdown="1">\n<summary>{ANSWER_SUMMARY}</summary>\n\n{text.strip()}\n\n</details>'


def read_nav(root):
    """Returns the pages of the site's nav in its order, each as {"page", "title", "section"}: the
    page's name without .md, the title that the nav gives it (None where it gives none), and the
    title of the section that holds it (None at the top)."""
    path = os.path.join(root, SITE_CONFIG)
    try:
        with open(path, encoding="utf-8") as config:
            nav = yaml.safe_load(config)["nav"]
    except (OSError, KeyError, TypeError, yaml.YAMLError) as error:
        raise RenderError(f"{SITE_CONFIG} holds no nav that can be read ({error})") from error
    pages = []

    def walk(entries, section):
        for entry in entries:
            if isinstance(entry, str):
                pages.append({"page": entry[: -len(".md")], "title": None, "section": section})
            elif isinstance(entry, dict) and len(entry) == 1:
                title, value = next(iter(entry.items()))
                if isinstance(value, list):
                    walk(value, title)
                else:
                    pages.append({"page": value[: -len(".md")], "title": title, "section": section})
            else:
                raise RenderError(f"{SITE_CONFIG}: a nav entry that is neither a page nor a section: {entry}")

    walk(nav, None)
    return pages


class Context:
    """The functions that a template calls, one set for each page."""

    def __init__(self, root, facts, page, terms, rules=None, pages=None):
        self.root, self.facts, self.page, self.terms = root, facts, page, terms
        # The lines that the page's listings have shown so far, by path, which a player links.
        self.listed = {}
        # Every rule box of the page, with where its template calls it, for the quotes' check.
        self.rules = rules if rules is not None else []
        # The pages rendered before this one, whose titles the home page names.
        self.pages = pages if pages is not None else {}

    def fact(self, name, *words, key=None):
        """Returns the value after KEY in the one fact line that begins with WORDS, or, without KEY,
        the rest of that line: fact("shapes-layout", "class", "Circle", key="size") gives 24."""
        rest = self.facts.one(name, words)
        if key is None:
            return value_of(" ".join(rest))
        if rest.count(key) != 1 or rest.index(key) + 1 >= len(rest):
            raise RenderError(
                f"docs/generated/facts/{name}.txt: the line '{' '.join(map(str, words))} {' '.join(rest)}' "
                f"has no one value after '{key}'"
            )
        return value_of(rest[rest.index(key) + 1])

    def count(self, name, *words):
        """Returns how many fact lines begin with WORDS: count("run-shapes-demo", "write") gives 13."""
        return len(self.facts.matching(name, words))

    def facts_of(self, name, *words):
        """Returns the rest of every fact line that begins with WORDS, each as one text."""
        return [" ".join(rest) for rest in self.facts.matching(name, words)]

    def output(self, program):
        """Returns the standard output of a program, from its run's facts ("line N TEXT")."""
        lines = self.facts.matching("run-" + program, ["line"])
        if not lines:
            raise RenderError(f"docs/generated/facts/run-{program}.txt holds no output line")
        return "".join(" ".join(rest[1:]) + "\n" for rest in lines)

    def report_lines(self, program, header, nth=1):
        """Returns "lines N to M" of a program's output: the NTH line that is HEADER and the indented
        lines after it."""
        lines = self.output(program).split("\n")[:-1]
        starts = [i for i, text in enumerate(lines) if text == header]
        if len(starts) < nth:
            raise RenderError(f"the output of {program} has {len(starts)} lines '{header}', not {nth}")
        first = starts[nth - 1]
        last = first
        while last + 1 < len(lines) and lines[last + 1].startswith(" "):
            last += 1
        return f"lines {first + 1} to {last + 1}"

    def output_line(self, program, text, nth=1):
        """Returns "line N" of a program's output: the NTH line that is TEXT, whole."""
        lines = self.output(program).split("\n")[:-1]
        found = [number for number, line in enumerate(lines, start=1) if line == text]
        if len(found) < nth:
            raise RenderError(f"the output of {program} has {len(found)} lines '{text}', not {nth}")
        return f"line {found[nth - 1]}"

    def strace_writes(self, program, kind="write"):
        """Returns the lines that strace -e trace=write prints for the program's writes to standard
        output (KIND "write" to a file, "terminal-write" to a terminal), as it shows their text: the
        first 32 bytes, escaped, and "..." after a longer one; then the exit line."""
        output = self.output(program).encode()
        lines, at = [], 0
        for rest in self.facts.matching("run-" + program, [kind]):
            size = int(rest[0])
            chunk = output[at : at + size].decode()
            at += size
            shown = chunk[:32].replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t")
            lines.append(f'write(1, "{shown}"{"..." if size > 32 else ""}, {size}) = {size}\n')
        if at != len(output):
            raise RenderError(
                f"docs/generated/facts/run-{program}.txt: its writes carry {at} bytes, its output has {len(output)}"
            )
        return "".join(lines) + "+++ exited with 0 +++\n"

    def listing(self, path, name=None):
        """Returns a fenced listing of the file, or of the declaration or definition NAME in it,
        numbered with the file's own line numbers and titled with the file's path."""
        lines = sources.read_lines(self.root, path)
        first, last = sources.entity(self.root, path, name) if name else (1, len(lines))
        body = "".join(line + "\n" for line in lines[first - 1 : last])
        self.listed.setdefault(path, set()).update(range(first, last + 1))
        return f'```cpp title="{path}" linenums="{first}"\n{body}```'

    def listing_span(self, path, first_name, last_name):
        """Returns a fenced listing of the file's lines from the declaration or definition FIRST_NAME
        to LAST_NAME, numbered and titled as listing() numbers and titles them."""
        lines = sources.read_lines(self.root, path)
        first, _ = sources.entity(self.root, path, first_name)
        _, last = sources.entity(self.root, path, last_name)
        if last < first:
            raise RenderError(f"{path}: {last_name} ends before {first_name} begins")
        body = "".join(line + "\n" for line in lines[first - 1 : last])
        self.listed.setdefault(path, set()).update(range(first, last + 1))
        return f'```cpp title="{path}" linenums="{first}"\n{body}```'

    def _link(self, path, first, last, code):
        """Returns the link to the listing's lines FIRST to LAST, and after it the code it points at,
        which a reader without line numbers (a plain Markdown view) finds the line by."""
        words = f"line {first}" if first == last else f"lines {first} to {last}"
        return f"[{words}](#{slug(path)}-{first}), {code}"

    def line(self, path, statement, name=None):
        """Returns a link to the listing's line that holds the statement, and the statement:
        "[line 12](#shapes-main-cpp-12), `ListShapes shapes;`", or its lines where it spans more than
        one."""
        first, last = sources.find_statement(self.root, path, statement, name)
        return self._link(path, first, last, f"`{' '.join(statement.split())}`")

    def line_span(self, path, first_statement, last_statement, name=None):
        """Returns a link to the listing's lines from the one that holds the first statement to the
        one that holds the last, and both statements."""
        first, _ = sources.find_statement(self.root, path, first_statement, name)
        _, last = sources.find_statement(self.root, path, last_statement, name)
        if last < first:
            raise RenderError(f"{path}: the statement {last_statement} comes before {first_statement}")
        code = f"`{' '.join(first_statement.split())}` to `{' '.join(last_statement.split())}`"
        return self._link(path, first, last, code)

    def lines(self, path, name):
        """Returns a link to the lines of the declaration or definition NAME in the file, and the
        code of its first line."""
        first, last = sources.entity(self.root, path, name)
        code, _ = sources.joined(sources.read_lines(self.root, path)[first - 1 : first], first)
        return self._link(path, first, last, f"`{code.strip()}`")

    def player(self, program):
        """Returns the run of PROGRAM that objectdemos-trace recorded (docs/generated/facts/player-PROGRAM.txt)
        as an HTML block: a table of its events, one row a step and a last row for the program's end,
        each with the line that caused it, linked where a listing of the page above shows that line.
        The rows carry what the site's player replays (the event, the object and its storage, the line
        target, the bytes of output written before it) and the block the whole output, from the run's
        facts; in plain Markdown the table reads alone."""
        name = f"player-{program}"
        classes = [" ".join(rest) for rest in self.facts.matching(name, ["class"])]
        steps = self.facts.matching(name, ["step"])
        end = self.facts.one(name, ["end"])
        output = self.output(program)
        size = len(output.encode())
        if not classes or not steps:
            raise RenderError(f"docs/generated/facts/{name}.txt names no class or no step")
        if len(end) != 4 or end[0] != "status" or end[2] != "written" or int(end[3]) != size:
            raise RenderError(
                f"docs/generated/facts/{name}.txt ends with 'end {' '.join(end)}', not a run that wrote the {size} bytes of"
                f" docs/generated/facts/run-{program}.txt"
            )
        phases = {"before-main": " (before <code>main</code>)", "main": "", "exit": " (at exit)"}
        sources_of = {"-": "", "?": " from an object not seen constructed"}
        rows, written = [], 0
        for number, words in enumerate(steps, start=1):
            shape = [str(number), None, None, None, "from", None, "storage", None, "phase", None, "at", None]
            shape += ["written", None, "function"]
            if len(words) < len(shape) + 1 or any(
                want is not None and word != want for want, word in zip(shape, words)
            ):
                raise RenderError(
                    f"docs/generated/facts/{name}.txt: 'step {' '.join(words)}' is not step {number} of the run"
                )
            event, owner, ident, source, storage, phase, place = (words[i] for i in (1, 2, 3, 5, 7, 9, 11))
            now, function = int(words[13]), " ".join(words[15:])
            if phase not in phases or not ident.startswith("#") or now < written or now > size:
                raise RenderError(f"docs/generated/facts/{name}.txt: 'step {' '.join(words)}' is no event of the run")
            written = now
            attributes = {
                "event": event,
                "class": owner,
                "id": ident[1:],
                "source": source[1:] if source.startswith("#") else "",
                "storage": storage,
                "phase": phase,
            }
            if place == "-":
                called = "outside the program's own sources"
            else:
                path, _, line = place.rpartition(":")
                line = int(line)
                lines = sources.read_lines(self.root, path)
                if not 0 < line <= len(lines):
                    raise RenderError(f"docs/generated/facts/{name}.txt: {path} has no line {line}")
                code = f"<code>{html.escape(' '.join(lines[line - 1].split()))}</code>"
                if line in self.listed.get(path, ()):
                    attributes["line"] = f"{slug(path)}-{line}"
                    where = f'<a href="#{slug(path)}-{line}">line {line}</a>, {code}'
                else:
                    where = f"<code>{html.escape(path)}</code> line {line}, {code}"
                called = f"<code>{html.escape(function)}</code>, {where}"
            attributes["written"] = str(now)
            source_text = sources_of.get(source, f" from {html.escape(source)}")
            cells = [
                str(number),
                f"<code>{html.escape(event)}</code>{source_text}",
                f"<code>{html.escape(owner)}</code> {html.escape(ident)}",
                html.escape(storage),
                called + phases[phase],
            ]
            data = "".join(f' data-{key}="{html.escape(value)}"' for key, value in attributes.items())
            rows.append(f"<tr{data}>" + "".join(f"<td>{cell}</td>" for cell in cells) + "</tr>")
        rows.append(
            f'<tr data-event="end" data-written="{size}"><td>{len(steps) + 1}</td>'
            f'<td colspan="4">the program ends, with exit status {html.escape(end[1])}</td></tr>'
        )
        named = " and ".join(filter(None, [", ".join(classes[:-1]), classes[-1]]))
        heads = "".join(
            f'<th scope="col">{head}</th>' for head in ("step", "event", "object", "storage", "called from")
        )
        shown = html.escape(output).replace("\n", "&#10;")
        return "\n".join(
            [
                f'<div class="trace-player" data-program="{html.escape(program)}" data-program-output="{shown}">',
                '<table class="grid">',
                f"<caption>The events of the objects of {html.escape(named)} in a run of {html.escape(program)},"
                " as objectdemos-trace reports them, and the end of the run</caption>",
                f"<thead><tr>{heads}</tr></thead>",
                "<tbody>",
                *rows,
                "</tbody>",
                "</table>",
                "</div>",
            ]
        )

    def rule(self, who, clause, quote, version=None):
        """Returns the box of a rule that decides a point: a blockquote naming who decides (WHO, a
        key of DECIDERS), the clause (a draft's label, "[basic.stc.auto]", or an ABI's numbered
        section heading), the sentence quoted from it and, for the standard, the draft it is quoted
        from (VERSION "C++17", "C++23", or "C++17 and C++23" where both say it in the same words).
        The quotes' check finds each sentence in its text."""
        if who not in DECIDERS:
            raise RenderError(f"no one named '{who}' decides a rule: a box names one of {', '.join(DECIDERS)}")
        if not quote.strip():
            raise RenderError(f"the box of {clause} quotes nothing")
        if who == "standard":
            versions = (version or "").split(" and ")
            if not version or any(v not in DRAFTS for v in versions):
                raise RenderError(
                    f"the box of {clause} names no draft it quotes: give version= "
                    f"{', '.join(repr(v) for v in DRAFTS)} or both joined by 'and'"
                )
            if not LABEL.fullmatch(clause):
                raise RenderError(
                    f"the box of the standard names '{clause}', which is no clause label like [basic.stc.auto]"
                )
            drafts = [f"the {v} draft, {DRAFTS[v]}" for v in versions]
            source = drafts[0] if len(drafts) == 1 else f"{drafts[0]}, and in the same words {drafts[1]}"
            where = f" ({source})"
        else:
            if version is not None:
                raise RenderError(f"the box of {clause} gives a version, which only a draft of the standard has")
            versions, where = [], ""
            if LABEL.search(clause):
                raise RenderError(f"the box of {DECIDERS[who]} names '{clause}': give the section's heading")
        template, line = template_place()
        self.rules.append(
            {"template": template, "line": line, "who": who, "clause": clause, "quote": quote, "versions": versions}
        )
        quoted = " ".join(quote.split())
        box = f"**{RULE_LEAD}{DECIDERS[who]}, {clause}.** \u201c{quoted}\u201d{where}"
        return "\n".join(
            textwrap.wrap(
                box, WIDTH, initial_indent="> ", subsequent_indent="> ", break_long_words=False, break_on_hyphens=False
            )
        )

    def quote(self, path, statement, name=None):
        """Returns the statement as a code span, once the file (or NAME in it) is seen to hold it."""
        sources.find_statement(self.root, path, statement, name)
        return f"`{statement}`"

    def diff(self, path, variant=None):
        """Returns a fenced diff: the patch file PATH as the experiments apply it, or, with VARIANT,
        the change from the file PATH to the file VARIANT, each named by its path."""
        if variant is None:
            text = "".join(line + "\n" for line in sources.read_lines(self.root, path))
        else:
            before = [line + "\n" for line in sources.read_lines(self.root, path)]
            after = [line + "\n" for line in sources.read_lines(self.root, variant)]
            text = "".join(difflib.unified_diff(before, after, path, variant, n=2))
        return f"```diff\n{text}```"

    def block(self, name, language="text"):
        """Returns a measured block, docs/generated/facts/blocks/NAME.txt, as a fenced block."""
        path = os.path.join(self.facts.directory, "blocks", name + ".txt")
        try:
            with open(path, encoding="utf-8") as block:
                text = block.read()
        except OSError as error:
            raise RenderError(f"no measured block docs/generated/facts/blocks/{name}.txt ({error.strerror})") from error
        fence = "~~~~" if "```" in text else "```"
        return f"{fence}{language}\n{text}{fence}"

    def block_number(self, name, start, nth=1, after=None):
        """Returns the NTH number in the one line of the measured block NAME that begins with START
        (blanks before it aside); with AFTER, in the first such line after the first line that
        begins with AFTER."""
        text = self.block(name)
        lines = text.split("\n")[1:-1]
        if after is not None:
            starts = [i for i, line in enumerate(lines) if line.lstrip().startswith(after)]
            if not starts:
                raise RenderError(f"docs/generated/facts/blocks/{name}.txt has no line that begins with '{after}'")
            lines = lines[starts[0] + 1 :]
        found = [line for line in lines if line.lstrip().startswith(start)]
        if after is not None:
            found = found[:1]
        if len(found) != 1:
            raise RenderError(
                f"docs/generated/facts/blocks/{name}.txt: {len(found)} lines begin with '{start}', "
                "where a number must come from exactly one"
            )
        numbers = re.findall(r"(?<![\w.])-?\d+(?![\w.])", found[0])
        if len(numbers) < nth:
            raise RenderError(f"docs/generated/facts/blocks/{name}.txt: the line '{found[0]}' has no number {nth}")
        return int(numbers[nth - 1])

    def block_word(self, name, start, nth, after=None):
        """Returns the NTH word, counted from 1, of the line of the measured block NAME that begins with
        START, found as block_number finds it."""
        text = self.block(name)
        lines = text.split("\n")[1:-1]
        if after is not None:
            starts = [i for i, line in enumerate(lines) if line.lstrip().startswith(after)]
            lines = lines[starts[0] + 1 :] if starts else []
        found = [line for line in lines if line.lstrip().startswith(start)][: 1 if after is not None else None]
        if len(found) != 1 or len(found[0].split()) < nth:
            raise RenderError(
                f"docs/generated/facts/blocks/{name}.txt has no one line that begins with '{start}' and holds "
                f"a word {nth}"
            )
        return found[0].split()[nth - 1]

    def grid(self, name):
        """Returns a grid that the build draws from the facts, docs/generated/pictures/NAME.html, as the HTML
        table that the page shows."""
        path = os.path.join(self.root, "docs", "generated", "pictures", name + ".html")
        try:
            with open(path, encoding="utf-8") as grid:
                return grid.read().rstrip("\n")
        except OSError as error:
            raise RenderError(f"no grid docs/generated/pictures/{name}.html ({error.strerror})") from error

    def term(self, name, sense):
        """Returns the term in italics, where the page explains it, and gives the glossary its sense
        and a link to this place."""
        anchor = "term-" + slug(name)
        if name in self.terms and self.terms[name]["page"] != self.page:
            raise RenderError(f"the term '{name}' is explained on {self.terms[name]['page']}.md already")
        self.terms[name] = {"page": self.page, "anchor": anchor, "sense": sense}
        return f'<a id="{anchor}"></a>*{name}*'

    def glossary(self):
        """Returns the terms of every page, sorted, each with its sense and its page."""
        return [dict(name=name, **self.terms[name]) for name in sorted(self.terms, key=str.lower)]

    def title(self, page):
        """Returns the title of a page rendered before this one: the text of its first heading."""
        if page not in self.pages:
            raise RenderError(f"the page {page} is not rendered before {self.page}, whose template names its title")
        match = re.search(r"^# (.+)$", self.pages[page], re.M)
        if not match:
            raise RenderError(f"the page {page} has no title, a first heading")
        return match.group(1).strip()

    def nav(self):
        """Returns the pages of the site's nav, in its order, each with the title that the nav gives it
        and the title of its section."""
        return read_nav(self.root)

    def programs(self):
        """Returns, in the order of the nav, each page of the nav that explains a program's run (its
        facts are docs/generated/facts/run-PAGE.txt): the program, its page's title, the lines it prints, and the
        pages of the nav that go on with it (named PAGE-...)."""
        nav = read_nav(self.root)
        found = []
        for entry in nav:
            if os.path.exists(os.path.join(self.facts.directory, f"run-{entry['page']}.txt")):
                found.append(
                    {
                        "name": entry["page"],
                        "page": entry["page"] + ".md",
                        "title": self.title(entry["page"]),
                        "lines": self.count(f"run-{entry['page']}", "line"),
                        # The pages that go on with the program, named after it ("shapes-demo-..."), with
                        # their nav titles.
                        "more": [
                            {"page": other["page"] + ".md", "title": other["title"] or self.title(other["page"])}
                            for other in nav
                            if other["page"].startswith(entry["page"] + "-")
                        ],
                    }
                )
        if not found:
            raise RenderError(f"no page of the nav of {SITE_CONFIG} explains a program's run")
        return found

    def functions(self):
        """Returns what a template can call, by name."""
        return {
            "title": self.title,
            "nav": self.nav,
            "programs": self.programs,
            "fact": self.fact,
            "count": self.count,
            "facts": self.facts_of,
            "output": self.output,
            "report_lines": self.report_lines,
            "strace_writes": self.strace_writes,
            "listing": self.listing,
            "line": self.line,
            "line_span": self.line_span,
            "lines": self.lines,
            "quote": self.quote,
            "block": self.block,
            "grid": self.grid,
            "diff": self.diff,
            "block_number": self.block_number,
            "block_word": self.block_word,
            "term": self.term,
            "glossary": self.glossary,
            "output_line": self.output_line,
            "listing_span": self.listing_span,
            "rule": self.rule,
            "player": self.player,
        }


def template_line(error):
    """Returns the line of the template at which the error arose, from its traceback."""
    for frame in reversed(traceback.extract_tb(error.__traceback__)):
        if frame.filename.endswith(SUFFIX):
            return frame.lineno
    return None


def render_all(root, rules=None):
    """Returns {page: text} of every template; raises RenderError naming the template's line. Where
    RULES is a list, every rule box of every page is added to it."""
    directory = os.path.join(root, TEMPLATES)
    names = sorted(name[: -len(SUFFIX)] for name in os.listdir(directory) if name.endswith(SUFFIX))
    environment = jinja2.Environment(
        loader=jinja2.FileSystemLoader(directory),
        undefined=jinja2.StrictUndefined,
        keep_trailing_newline=True,
        autoescape=False,
    )
    environment.filters["word"] = number_word
    environment.filters["sentence"] = sentence
    environment.filters["advice"] = advice
    environment.filters["answer"] = answer
    facts = Facts(os.path.join(root, FACTS))
    terms, pages, problems = {}, {}, []
    for name in sorted(names, key=lambda page: (page == HOME, page == GLOSSARY)):
        where = f"{TEMPLATES}/{name}{SUFFIX}"
        with open(os.path.join(directory, name + SUFFIX), encoding="utf-8") as template:
            text = template.read()
        for number, count in bare_counts(text):
            problems.append(f"{where}:{number}: a bare number beside a counted unit, '{count}': " "take it from a fact")
        try:
            context = Context(root, facts, name, terms, rules, pages)
            page = environment.get_template(name + SUFFIX).render(context.functions())
        except (RenderError, sources.SourceError, jinja2.TemplateError) as error:
            line = getattr(error, "lineno", None) or template_line(error)
            problems.append(f"{where}:{line or '?'}: {error}")
            continue
        if not page.endswith("\n"):
            page += "\n"
        pages[name] = page
    if problems:
        raise RenderError("\n".join(problems))
    return pages


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mode", choices=["render", "check", "quotes"])
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--out", help="render: the folder for the pages")
    parser.add_argument("--scratch", help="check, quotes: a scratch folder for the rendered pages")
    parser.add_argument("--reference", help="quotes: the folder of the reference texts")
    args = parser.parse_args()
    if args.mode in ("check", "quotes"):
        os.makedirs(args.scratch, exist_ok=True)
        scratch = tempfile.mkdtemp(prefix="render.", dir=args.scratch)
        try:
            if args.mode == "check":
                return check(args.source, scratch)
            return quotes(args.source, scratch, args.reference)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    try:
        pages = render_all(args.source)
    except RenderError as error:
        print(f"render.py: the guide cannot be rendered:\n{error}", file=sys.stderr)
        return 1
    os.makedirs(args.out, exist_ok=True)
    for name, text in pages.items():
        path = os.path.join(args.out, name + ".md")
        if os.path.exists(path):
            with open(path, encoding="utf-8") as old:
                if old.read() == text:
                    continue
        files.replace_file(path, text)
        print(f"rendered {path}")
    return 0


def render_in(root, scratch, rules=None):
    """Returns the pages rendered with the tools that the render runs (ctags) keeping their
    temporary files in the scratch folder, whatever TMPDIR says (it may name a folder that does not
    exist), or None where they cannot be rendered, which it says."""
    temporary = os.path.join(scratch, "tmp")
    os.mkdir(temporary)
    saved = os.environ.get("TMPDIR")
    os.environ["TMPDIR"] = temporary
    try:
        return render_all(root, rules)
    except RenderError as error:
        print(f"render.py: the guide cannot be rendered:\n{error}", file=sys.stderr)
        return None
    finally:
        if saved is None:
            del os.environ["TMPDIR"]
        else:
            os.environ["TMPDIR"] = saved


def check(root, scratch):
    """Renders the pages into the scratch folder and compares them with the committed ones.
    Returns the exit status."""
    pages = render_in(root, scratch)
    return 1 if pages is None else compare_pages(root, pages, scratch)


def quotes(root, scratch, reference):
    """Renders the pages and checks each rule box's quote against the reference texts. Returns the
    exit status."""
    if not reference or not os.path.isdir(reference):
        print(
            f"SKIP: the reference texts are not here ({reference or 'no folder given'}): give their folder, "
            "which holds c++17/, c++23/ and itanium-abi/, as the cache entry OBJECTDEMOS_GUIDE_REFERENCE"
        )
        return SKIP
    rules = []
    if render_in(root, scratch, rules) is None:
        return 1
    return check_quotes(rules, reference)


def check_quotes(rules, reference):
    """Checks that each rule box's quote stands in the clause it names; returns the exit status."""
    import references  # noqa: E402  (it reads the texts with pylatexenc, which only this check needs)

    texts = references.Texts(reference)
    failures = []
    for rule in rules:
        why = texts.missing(rule["who"], rule["clause"], rule["versions"], rule["quote"])
        if why:
            failures.append(f"{TEMPLATES}/{rule['template']}:{rule['line'] or '?'}: {why}")
    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        print(f"{len(failures)} of the {len(rules)} rule boxes quote words that their clause does not hold")
        return 1
    if not rules:
        print("FAIL: no page has a rule box to check")
        return 1
    print(f"every one of the {len(rules)} rule boxes quotes words that stand in its clause, in {reference}")
    return 0


def compare_pages(root, pages, scratch):
    """Writes the rendered pages into the scratch folder and shows a diff for each that differs
    from the committed one; returns the exit status."""
    differ = []
    for name, text in pages.items():
        with open(os.path.join(scratch, name + ".md"), "w", encoding="utf-8", newline="\n") as out:
            out.write(text)
        committed_path = os.path.join(root, "docs", name + ".md")
        try:
            with open(committed_path, encoding="utf-8") as committed:
                old = committed.read()
        except OSError:
            old = None
        if old is None:
            print(f"FAIL: docs/{name}.md is not committed; its template renders it")
            differ.append(name)
        elif old != text:
            sys.stdout.writelines(
                difflib.unified_diff(
                    old.splitlines(keepends=True),
                    text.splitlines(keepends=True),
                    f"docs/{name}.md (committed)",
                    f"docs/{name}.md (rendered)",
                )
            )
            print(f"FAIL: docs/{name}.md is not what its template renders from the facts and the sources (diff above)")
            differ.append(name)
    for path in sorted(glob.glob(os.path.join(root, "docs", "*.md"))):
        name = os.path.basename(path)[:-3]
        if name not in pages:
            print(f"FAIL: docs/{name}.md has no template, {TEMPLATES}/{name}.md.j2, to render it from")
            differ.append(name)
    if differ:
        print("Render the guide anew with the docs target, and read the changed lines before committing them.")
        return 1
    print(f"every page is what its template renders: {', '.join(sorted(pages))}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
