"""The guide's site, built with mkdocs and checked in headless Chromium.

  test_site.py pages OPTIONS [--screenshots DIR] [--search TERM=PAGE]... [--player PAGE PROGRAM TRACE OUTPUT]...
      builds the committed pages with mkdocs build --strict, checks the site at both widths in both
      schemes, steps through each page's player against PROGRAM's trace and expected output, and,
      with DIR, saves a screenshot of every page at each in DIR;
  test_site.py fixtures OPTIONS
      builds small fixture pages with the site's configuration, hook and style, as mkdocs build
      --strict does, in its own process: the listings' line targets, the builds that the site
      refuses, and a clean and a faulty fixture site in the browser, a player's among them.

OPTIONS: --config MKDOCS_YML --site-packages PACKAGES --browser-packages PACKAGES --chromium PATH
--chromedriver PATH --axe-core AXE_MIN_JS --npm-package PACKAGE. Works in a scratch folder of its own
under OBJECTDEMOS_SCRATCH, removed at exit. Ends with status 77, naming the packages, where mkdocs,
its theme or extensions, Chromium, its driver or selenium is missing, and naming the command that
installs it where axe-core is; fails where the axe-core given is not the version that the site's
lock file pins."""

import argparse
import html.parser
import importlib
import io
import json
import logging
import os
import re
import shutil
import subprocess
import sys
import tempfile

import site_check

SKIPPED = 77


def build(config, site):
    """Builds the site of CONFIG into SITE with mkdocs build --strict; returns its status and output."""
    run = subprocess.run(
        [sys.executable, "-B", "-m", "mkdocs", "build", "--strict", "--config-file", config, "--site-dir", site],
        stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT,
        text=True,
    )
    return run.returncode, run.stdout


def build_here(config, site):
    """Builds the site of CONFIG into SITE as mkdocs build --strict does, in this process, which
    spares each fixture a start of Python and mkdocs; returns its status and what it logged."""
    from mkdocs.commands.build import build as mkdocs_build
    from mkdocs.config import load_config
    from mkdocs.exceptions import MkDocsException

    log = io.StringIO()
    handler = logging.StreamHandler(log)
    handler.setFormatter(logging.Formatter("%(levelname)s - %(message)s"))
    logger = logging.getLogger("mkdocs")
    # Keeps what the build logs to the log alone: the root logger prints it too, once a module has set it up.
    handlers, logger.handlers = logger.handlers, [handler]
    propagate, logger.propagate = logger.propagate, False
    logger.setLevel(logging.INFO)
    try:
        mkdocs_build(load_config(config_file=config, site_dir=site, strict=True))
        return 0, log.getvalue()
    except MkDocsException as error:
        return 1, f"{log.getvalue()}{error}\n"
    finally:
        logger.handlers, logger.propagate = handlers, propagate


def require_site_tools(args):
    """Ends the run as skipped where the Python that runs it cannot import the site's modules."""
    for module in ("mkdocs", "material", "pymdownx", "yaml"):
        try:
            importlib.import_module(module)
        except ImportError as error:
            print(f"SKIP: building the site needs the Debian packages {args.site_packages}: {error}")
            sys.exit(SKIPPED)


def pinned_axe_version(config):
    """Returns the version of axe-core that the lock file beside the site's configuration pins."""
    with open(os.path.join(os.path.dirname(os.path.abspath(config)), "package-lock.json"), encoding="utf-8") as lock:
        return json.load(lock)["packages"]["node_modules/axe-core"]["version"]


def require_axe(args):
    """Ends the run as skipped where the axe-core script is not installed, naming what installs it."""
    if not args.axe_core or not os.path.isfile(args.axe_core):
        folder = os.path.dirname(os.path.abspath(args.config))
        print(
            f"SKIP: the site's accessibility check needs axe-core ({args.axe_core or 'no path given'} is missing):"
            f" install it with npm ci --prefix {folder}, npm being the Debian package {args.npm_package}"
        )
        sys.exit(SKIPPED)


def browser(scratch, args):
    """Starts Chromium, with axe-core in every page; ends the run as skipped where a part of the
    browser is missing."""
    os.makedirs(scratch)
    try:
        return site_check.Browser(scratch, args.chromium, args.chromedriver, axe=args.axe_core)
    except site_check.BrowserMissing as missing:
        print(f"SKIP: the site's check in a real browser needs the Debian packages {args.browser_packages}: {missing}")
        sys.exit(SKIPPED)


def axe_failures(chromium, config):
    """Returns the failure where the pages were checked with another axe-core than the pinned one."""
    pinned = pinned_axe_version(config)
    if chromium.axe_version != pinned:
        return [f"the pages were checked with axe-core {chromium.axe_version}, not {pinned}, which the lock file pins"]
    return []


def check_pages(args, scratch):
    """Builds the committed pages and checks them in Chromium, saving the screenshots."""
    site = os.path.join(scratch, "site")
    status, output = build(args.config, site)
    if status != 0:
        print(output)
        print(f"FAIL: mkdocs build --strict of {args.config} failed (above)")
        return 1
    searches = [tuple(search.split("=", 1)) for search in args.search]
    players = {page: site_check.Trace(program, facts, output) for page, program, facts, output in args.player}
    if args.screenshots:
        os.makedirs(args.screenshots, exist_ok=True)
    with browser(os.path.join(scratch, "browser"), args) as chromium:
        failures = chromium.check(site, screenshots=args.screenshots, searches=searches, players=players)
        failures += axe_failures(chromium, args.config)
    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        return 1
    print(
        f"the guide's site passes at {site_check.LAPTOP} and {site_check.PHONE} px, in the light and the dark"
        f" scheme, with axe-core {chromium.axe_version}"
        + (f"; screenshots in {args.screenshots}" if args.screenshots else "; no screenshots asked for")
    )
    return 0


# The fixture's listings, by title: the lines that each shows.
LISTINGS = {
    "demo/main.cpp": ['#include "demo/item.h"', "", "int main() {", "    Item item;", "    return item.size();", "}"],
    "demo/item.h": ["#pragma once", "struct Item {", "    int size() const { return 0; }", "};"],
}


def listing(title, first=1, last=None):
    """Returns the fenced block of the fixture's listing TITLE, its lines FIRST to LAST (all by
    default), numbered as the file's."""
    lines = LISTINGS[title][first - 1 : last]
    return "\n".join([f'```cpp title="{title}" linenums="{first}"', *lines, "```"])


# A picture as Graphviz draws one: its size in points, and text of FONT_SIZE points.
def svg(width_pt, font_size, words):
    return (
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width_pt}pt" height="60pt"'
        f' viewBox="0.00 0.00 {width_pt}.00 60.00">\n'
        f'<g transform="scale(1 1) rotate(0) translate(4 56)">\n'
        f'<text x="10" y="-26" font-family="DejaVu Sans" font-size="{font_size}.00">{words}</text>\n'
        f"</g>\n</svg>\n"
    )


# A grid, as a page draws one: an HTML table wider than a phone, narrower than the page's column.
GRID = "\n".join(
    [
        '<table class="grid">',
        "<caption>A grid wider than a phone</caption>",
        "<thead><tr>" + "".join(f'<th scope="col">column {n}</th>' for n in range(1, 5)) + "</tr></thead>",
        "<tbody>",
        "<tr>" + "".join(f"<td><code>cell-{n}-of-a-wide-row</code></td>" for n in range(1, 5)) + "</tr>",
        "</tbody>",
        "</table>",
    ]
)

# The run of the fixture's program, demo, as its trace's facts give it (docs/generated/facts/player-NAME.txt) and
# the page's table of its events holds it (render.py's player): each step's event, object, source,
# storage, phase, place and the bytes written before it; and its output.
PLAYER_OUTPUT = "made\ncopy\nmain\nbye\n"
PLAYER_STEPS = [
    ("construct", "1", "-", "static", "before-main", "-", 0),
    ("construct", "2", "-", "automatic", "main", "demo/main.cpp:4", 5),
    ("copy-construct", "3", "#2", "dynamic", "main", "demo/main.cpp:5", 5),
    ("destroy", "3", "-", "dynamic", "main", "demo/main.cpp:5", 10),
    ("destroy", "2", "-", "automatic", "main", "demo/main.cpp:6", 10),
    ("destroy", "1", "-", "static", "exit", "-", 15),
]


def player_facts():
    """Returns the fixture's run as the guide's facts write it."""
    lines = ["build fixture", "class Item"]
    for number, (event, ident, source, storage, phase, place, written) in enumerate(PLAYER_STEPS, 1):
        function = "-" if place == "-" else "main()"
        lines.append(
            f"step {number} {event} Item #{ident} from {source} storage {storage} phase {phase} at {place}"
            f" written {written} function {function}"
        )
    return "\n".join(lines + [f"end status 0 written {len(PLAYER_OUTPUT)}", ""])


def player_block():
    """Returns the fixture's run as a page holds it: the block of the player, with its table."""
    rows = []
    for number, (event, ident, source, storage, phase, place, written) in enumerate(PLAYER_STEPS, 1):
        data = f'data-event="{event}" data-class="Item" data-id="{ident}" data-source="{source.lstrip("#-")}"'
        data += f' data-storage="{storage}" data-phase="{phase}"'
        called = "outside the program's own sources"
        if place != "-":
            line = int(place.split(":")[1])
            data += f' data-line="demo-main-cpp-{line}"'
            code = LISTINGS["demo/main.cpp"][line - 1].strip()
            called = f'<code>main()</code>, <a href="#demo-main-cpp-{line}">line {line}</a>, <code>{code}</code>'
        source_text = "" if source == "-" else f" from {source}"
        rows.append(
            f'<tr {data} data-written="{written}"><td>{number}</td><td><code>{event}</code>{source_text}</td>'
            f"<td><code>Item</code> #{ident}</td><td>{storage}</td><td>{called}</td></tr>"
        )
    rows.append(
        f'<tr data-event="end" data-written="{len(PLAYER_OUTPUT)}"><td>{len(PLAYER_STEPS) + 1}</td>'
        '<td colspan="4">the program ends, with exit status 0</td></tr>'
    )
    heads = "".join(f'<th scope="col">{head}</th>' for head in ("step", "event", "object", "storage", "called from"))
    output = PLAYER_OUTPUT.replace("\n", "&#10;")
    return "\n".join(
        [
            f'<div class="trace-player" data-program="demo" data-program-output="{output}">',
            '<table class="grid">',
            "<caption>The events of the objects of Item in a run of demo</caption>",
            f"<thead><tr>{heads}</tr></thead>",
            "<tbody>",
            *rows,
            "</tbody>",
            "</table>",
            "</div>",
        ]
    )


# The faults seeded in the player of the faulty fixture, each a change of the site's script: a
# destroyed object stays among the live ones, and the output of each step loses its last newline
# (and the faulty style puts the dynamic objects in the static ones' column).
PLAYER_FAULTS = (
    ("        live.delete(id);\n", ""),
    ("decoder.decode(output.slice(before, now)))", "decoder.decode(output.slice(before, now)).trimEnd())"),
)


def faulty_player(config):
    """Returns the site's player script with the faults seeded; fails where the script no longer holds
    what a fault changes."""
    path = os.path.join(os.path.dirname(os.path.abspath(config)), "theme", "javascripts", "player.js")
    with open(path, encoding="utf-8") as script:
        text = script.read()
    for written, seeded in PLAYER_FAULTS:
        if text.count(written) != 1:
            raise ValueError(f"{path} no longer holds {written.strip()!r} once, where the fixture seeds a fault")
        text = text.replace(written, seeded)
    return text


# The fixture pages: a home page, a listing page whose listings come after other code blocks, linked
# by line from its own prose and from the picture page, and a picture and a grid wider than a phone.
FIXTURE = {
    "index.md": "# Home\n\nThe fixture's [listings](listing.md) and [pictures](picture.md).\n",
    "listing.md": "\n\n".join(
        [
            "# Listings",
            "```text\na block before the listings\n```",
            "```sh\nc++ demo/main.cpp\n```",
            listing("demo/main.cpp", 1, 3),
            "Two excerpts of one file keep the file's line numbers.",
            listing("demo/main.cpp", 4),
            "The object is made on [line 4](#demo-main-cpp-4).",
            listing("demo/item.h"),
            "Its size is [line 3](#demo-item-h-3); see the [README](../README.md).",
            # A word of code with a hyphen, whose first part would end the paragraph's first line.
            '<p style="width: 17ch; font-family: monospace"><code>xxxxxxxxxxxx aaaa-bbbbbbb</code></p>',
            "The run, step by step:",
            player_block(),
            "[The picture](picture.md)",
            "",
        ]
    ),
    "picture.md": "\n\n".join(
        [
            "# A picture",
            "![A picture wider than a phone](wide.svg)",
            "The class is on [line 2 of the header](listing.md#demo-item-h-2).",
            GRID,
            "",
        ]
    ),
    "wide.svg": svg(450, 13, "a picture wider than a phone"),
}
FIXTURE_NAV = ["index.md", "listing.md", "picture.md"]


def write_fixture(root, config, pages, nav, css="", theme=None, adjust=None):
    """Writes a copy of the site's configuration, hook, theme and style in ROOT/site, with the NAV, and
    the PAGES in ROOT/docs; appends CSS to the style, writes the THEME files ({name: text}) into the
    copy's theme, and has ADJUST change the configuration's settings. Returns the copy's
    configuration file."""
    import yaml

    source = os.path.dirname(os.path.abspath(config))
    copy = os.path.join(root, "site")
    shutil.copytree(source, copy, ignore=shutil.ignore_patterns("__pycache__", "node_modules"))
    with open(config, encoding="utf-8") as original:
        settings = yaml.safe_load(original)
    settings.update({"docs_dir": "../docs", "site_dir": "../built", "nav": nav})
    if adjust:
        adjust(settings)
    for name, text in (theme or {}).items():
        with open(os.path.join(copy, "theme", name), "w", encoding="utf-8") as out:
            out.write(text)
    fixture_config = os.path.join(copy, os.path.basename(config))
    with open(fixture_config, "w", encoding="utf-8") as out:
        yaml.safe_dump(settings, out, sort_keys=False)
    if css:
        with open(os.path.join(copy, "theme", "stylesheets", "site.css"), "a", encoding="utf-8") as out:
            out.write(css)
    os.makedirs(os.path.join(root, "docs"))
    for name, text in pages.items():
        with open(os.path.join(root, "docs", name), "w", encoding="utf-8") as out:
            out.write(text)
    return fixture_config


class _LineTexts(html.parser.HTMLParser):
    """Collects, for each line target of a listing, the text of the line that it stands before."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.lines = {}
        self.hrefs = set()
        # The ids that count the code blocks before a line: every __span-N-M, which the site strips,
        # and the __codelineno-N-M of a titled listing, which it renames.
        self.counted = []
        self._current = None
        self._titled = False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        classes = (attrs.get("class") or "").split()
        if tag == "div" and "highlight" in classes:
            self._titled = False
        elif tag == "span" and "filename" in classes:
            self._titled = True
        element_id = attrs.get("id") or ""
        if re.fullmatch(r"__span-\d+-\d+", element_id) or (
            self._titled and re.fullmatch(r"__codelineno-\d+-\d+", element_id)
        ):
            self.counted.append(element_id)
        if tag == "a" and "id" in attrs and re.fullmatch(r"demo-.*-\d+", attrs["id"]):
            self._current = attrs["id"]
            self.lines[self._current] = ""
        elif tag == "a" and attrs.get("href", "").startswith("#demo-"):
            self.hrefs.add(attrs["href"][1:])

    def handle_data(self, data):
        if self._current is not None:
            self.lines[self._current] += data

    def handle_endtag(self, tag):
        if tag == "code":
            self._current = None


def check_line_targets(site):
    """Returns the failures of the fixture's line targets: each must stand before its own line,
    the listing's line number must link to it, and no id of a listing's lines may count the blocks
    before it."""
    parser = _LineTexts()
    with open(os.path.join(site, "listing.html"), encoding="utf-8") as page:
        parser.feed(page.read())
    failures = []
    for title, lines in LISTINGS.items():
        slug = title.replace("/", "-").replace(".", "-")
        for number, expected in enumerate(lines, 1):
            target = f"{slug}-{number}"
            shown = parser.lines.get(target)
            if shown is None:
                failures.append(f"listing.html: {title} has no line target {target}")
            elif shown.rstrip("\n") != expected:
                failures.append(
                    f"listing.html: {target} stands before {shown.rstrip()!r}, not line {number} {expected!r}"
                )
            if target not in parser.hrefs:
                failures.append(f"listing.html: the line number {number} of {title} does not link to {target}")
    if parser.counted:
        failures.append(
            f"listing.html keeps {len(parser.counted)} id(s) that count the blocks before a line: {parser.counted[0]}"
        )
    return failures


# The builds that the site refuses, each with the pages, the nav and what the refusal says.
HOME_PAGE = {"index.md": "# Home\n"}
REFUSED_BUILDS = [
    (
        "two listings of one file that both show a line",
        {
            **HOME_PAGE,
            "listing.md": "# Listings\n\n" + listing("demo/main.cpp") + "\n\n" + listing("demo/main.cpp", 3) + "\n",
        },
        ["index.md", "listing.md"],
        r"listing\.md: two listings of demo/main\.cpp show its line 3",
    ),
    (
        "a line target that a heading has",
        {**HOME_PAGE, "listing.md": "# Listings\n\n## demo main cpp 1\n\n" + listing("demo/main.cpp") + "\n"},
        ["index.md", "listing.md"],
        r"listing\.md: the line target demo-main-cpp-1 is the id of another element too",
    ),
    (
        "a page that the nav leaves out",
        {**HOME_PAGE, "listing.md": "# Listings\n", "extra.md": "# Extra\n"},
        ["index.md", "listing.md"],
        r"extra\.md is a page of the guide that the nav of .* leaves out",
    ),
    (
        "a link to a counted line target",
        {
            **HOME_PAGE,
            "listing.md": "# Listings\n\n" + listing("demo/main.cpp") + "\n\nSee [line 2](#__codelineno-0-2).\n",
        },
        ["index.md", "listing.md"],
        r"listing\.md: the link to #__codelineno-0-2 counts the code blocks before the line",
    ),
    (
        "a link to a page that does not exist",
        {**HOME_PAGE, "listing.md": "# Listings\n\nSee [the glossary](glossary.md).\n"},
        ["index.md", "listing.md"],
        r"'listing\.md' contains a link to 'glossary\.md'",
    ),
    (
        "a guide without a home page",
        {"listing.md": "# Listings\n"},
        ["listing.md"],
        r"the guide has no home page, index\.md",
    ),
]

# The faults seeded in the fixture, each with the failures that name its page and its element: a
# broken line link; a picture's font shrunk; the style that makes pictures scale down; a picture
# wider than the column; a picture in a box of the page's own, which the keyboard cannot reach and
# which says nothing; a grid's note hidden and a fitting picture's shown, naming a table; faint
# text; a word of code broken after its hyphen; suppression comments in a listing; a nav title of
# many words; line numbers written as text; a page for a missing address with an absolute link; a
# site without the dark scheme; and a search that expects the wrong page.
LONG_TITLE = "A page whose title in the nav runs on for far more than a few words"
FAULTY_PAGES = dict(
    FIXTURE,
    **{
        "listing.md": FIXTURE["listing.md"]
        + "The last line is [line 9](#demo-main-cpp-9).\n\n"
        + '```cpp title="demo/lint.cpp" linenums="1"\n// cppcheck-suppress unusedVariable\n'
        + "int unused = 0; // NOLINT(cppcoreguidelines-avoid-magic-numbers)\n```\n\n"
        + '<p class="faint">Text too faint to read.</p>\n',
        "picture.md": FIXTURE["picture.md"]
        + "![A picture of small text](small.svg)\n\n![A picture wider than the column](huge.svg)\n\n"
        + "![A picture that fits](fits.svg)\n\n"
        + '<div style="overflow-x: auto"><img alt="A picture in a box of its own" src="boxed.svg" style="max-width: none"></div>\n',
        "small.svg": svg(200, 7, "small text"),
        "huge.svg": svg(600, 13, "a picture wider than the column"),
        "fits.svg": svg(150, 13, "a picture that fits"),
        "boxed.svg": svg(450, 13, "a picture in a box of its own"),
    },
)
FAULTY_NAV = ["index.md", {LONG_TITLE: "listing.md"}, "picture.md"]
FAULTY_STYLE = """
.md-typeset .picture img { max-width: 100%; }
.md-typeset .picture:has(table) .picture-note { display: none !important; }
.md-typeset .picture:has(img[src="fits.svg"]) .picture-note { display: block !important; }
.md-typeset .picture:has(img[src="fits.svg"]) .picture-note::before { content: "Wider than the screen: scroll the table sideways"; }
.md-typeset .faint { color: #b0b0b0; }
.md-typeset p > code .unbroken { white-space: normal; }
.md-typeset .trace-player__player ul[data-live] li[data-storage="dynamic"] { grid-column: 1; }
"""
FAULTY_THEME = {
    "404.html": '{% extends "main.html" %}\n{% block content %}<h1>Not found</h1>'
    '<p><a href="/index.html">Home</a></p>{% endblock %}\n'
}


def faulty_settings(settings):
    """Drops the dark scheme and writes the listings' line numbers as text, in a column of their own."""
    del settings["theme"]["palette"]
    for extension in settings["markdown_extensions"]:
        if isinstance(extension, dict) and "pymdownx.highlight" in extension:
            extension["pymdownx.highlight"]["linenums_style"] = "table"


FAULT_FAILURES = [
    r'listing\.html: link "line 9" \(#demo-main-cpp-9\) leads to no element: listing\.html has no id demo-main-cpp-9',
    r'picture\.html at 1280 px: picture small\.svg: its smallest text, "small text", is shown 9\.3 px high, under 11 px',
    r'picture\.html at 390 px: picture small\.svg: its smallest text, "small text", is shown 9\.3 px high, under 11 px',
    r"picture\.html at 390 px: picture (wide|huge)\.svg is scaled down to \d+ px from its own (600|800) px,"
    r" instead of scrolling sideways in its box",
    r'picture\.html at 390 px: picture (wide|huge)\.svg: its smallest text, "a picture wider than (a phone|the column)",'
    r" is shown [\d.]+ px high, under 11 px",
    r"picture\.html at 1280 px: picture huge\.svg is 800 px wide, wider than its column \(\d+ px\): draw it narrower",
    r"picture\.html at 390 px: picture boxed\.svg scrolls sideways in a box that the keyboard cannot reach",
    r"picture\.html at 390 px: picture boxed\.svg scrolls sideways in a box that does not say so",
    r'picture\.html at 390 px: the grid "A grid wider than a phone" scrolls sideways in a box that does not say so',
    r'picture\.html at (1280|390) px: picture fits\.svg fits its box, which says that it scrolls sideways: "Wider .*"',
    r'picture\.html at (1280|390) px: picture fits\.svg: its box scrolls a picture, and its note names none: "Wider than the'
    r' screen: scroll the table sideways"',
    r"picture\.html at 390 px: axe-core, light scheme: scrollable-region-focusable \(serious\): .*",
    r"listing\.html at (1280|390) px: axe-core, (light|dark) scheme: color-contrast \(serious\): .*\.faint.*",
    r'listing\.html at (1280|390) px: the code "xxxxxxxxxxxx aaaa-bbbbbbb" breaks its word "aaaa-bbbbbbb" at the end'
    r" of a line, though the word is narrower than its column",
    r"listing\.html: the listing demo/lint\.cpp shows a suppression comment \(cppcheck-suppress\) on its line 1,"
    r" which means nothing to a learner: // cppcheck-suppress unusedVariable",
    r"listing\.html: the listing demo/lint\.cpp shows a suppression comment \(NOLINT\) on its line 2,"
    r" which means nothing to a learner: int unused = 0; // NOLINT\(cppcoreguidelines-avoid-magic-numbers\)",
    rf'\w+\.html at 1280 px: the nav\'s title "{LONG_TITLE}" takes \d lines: give its page a title of a few words in'
    r" the nav",
    r"listing\.html: the search results show a listing's line numbers as text: \"1 2 3 ...\"",
    r"404\.html: the link /index\.html is absolute, and leads nowhere where the site is not served from the top of"
    r" its host",
    r"\w+\.html at (1280|390) px: the reader's system asks for the dark scheme, and the page is shown on a light"
    r" background \(rgb\(255, 255, 255\)\)",
    r'index\.html at 1280 px: search for "header" finds picture\.html, not listing\.html, the page that explains it',
    r"listing\.html(?: from file://)? at (1280|390) px: the player at step 4 of 7 \(going forward\) shows the live"
    r" objects #1, #2, #3; the trace has #1, #2",
    r"listing\.html(?: from file://)? at (1280|390) px: the player at step 3 of 7 \(going forward\) does not show its"
    r" live objects in a column for each storage, in the order static, automatic, dynamic: their left edges are"
    r" static \[\d+\], automatic \[\d+\], dynamic \[\d+\]",
    r"listing\.html(?: from file://)? at (1280|390) px: the player at step 2 of 7 \(going forward\) shows the output"
    r" 'made'; the trace has 'made\\n'",
    r"listing\.html(?: from file://)? at (1280|390) px: at its last step \(going forward\) the player's output is not"
    r" demo's output byte for byte: 'made\\ncopy\\nmain\\nbye'",
    r"picture\.html at (1280|390) px: the page shows no player \(data-trace-player\) of the run of demo",
    # The style that hides a grid's note hides that of the player's table too.
    r'listing\.html at 390 px: the grid "The events of the objects of Item in a run of demo" scrolls sideways in a box'
    r" that does not say so",
]


def check_fixtures(args, scratch):
    """Builds the fixtures: the refused builds, the clean site and the faulty one, checking each."""
    failures = []
    for name, pages, nav, refusal in REFUSED_BUILDS:
        root = os.path.join(scratch, re.sub(r"\W+", "-", name))
        status, output = build_here(write_fixture(root, args.config, pages, nav), os.path.join(root, "built"))
        if status == 0 or not re.search(refusal, output):
            failures.append(
                f"the build of {name} should fail saying /{refusal}/; it ended with status"
                f" {status}, saying:\n{output}"
            )

    clean = os.path.join(scratch, "clean")
    status, output = build_here(write_fixture(clean, args.config, FIXTURE, FIXTURE_NAV), os.path.join(clean, "built"))
    if status != 0:
        print(output)
        print("FAIL: the clean fixture does not build (above)")
        return 1
    failures += check_line_targets(os.path.join(clean, "built"))
    with open(os.path.join(clean, "built", "listing.html"), encoding="utf-8") as page:
        if "README.md" in page.read():
            failures.append("listing.html: the link to ../README.md, a file outside the guide, is kept")

    faulty = os.path.join(scratch, "faulty")
    status, output = build_here(
        write_fixture(
            faulty,
            args.config,
            FAULTY_PAGES,
            FAULTY_NAV,
            FAULTY_STYLE,
            theme=dict(FAULTY_THEME, **{"javascripts/player.js": faulty_player(args.config)}),
            adjust=faulty_settings,
        ),
        os.path.join(faulty, "built"),
    )
    if status != 0:
        print(output)
        print("FAIL: the faulty fixture does not build (above)")
        return 1
    # The fixture's run, which the player of listing.html replays; the faulty fixture's picture.html is
    # said to have a player too, which it lacks.
    run = os.path.join(scratch, "run")
    os.makedirs(run)
    for name, text in (("player-demo.txt", player_facts()), ("demo.txt", PLAYER_OUTPUT)):
        with open(os.path.join(run, name), "w", encoding="utf-8", newline="\n") as out:
            out.write(text)
    trace = site_check.Trace("demo", os.path.join(run, "player-demo.txt"), os.path.join(run, "demo.txt"))
    with browser(os.path.join(scratch, "browser"), args) as chromium:
        failures += [
            f"the clean fixture: {failure}"
            for failure in chromium.check(
                os.path.join(clean, "built"), searches=[("header", "picture.html")], players={"listing.html": trace}
            )
        ]
        found = chromium.check(
            os.path.join(faulty, "built"),
            searches=[("header", "listing.html")],
            players={"listing.html": trace, "picture.html": trace},
        )
    for expected in FAULT_FAILURES:
        matching = [failure for failure in found if re.fullmatch(expected, failure)]
        if not matching:
            failures.append(f"the faulty fixture: no failure reads /{expected}/")
        found = [failure for failure in found if failure not in matching]
    failures += [f"the faulty fixture fails where nothing is wrong: {failure}" for failure in found]

    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        return 1
    print("the site's listings, refusals and browser check hold on the fixtures")
    return 0


def main():
    """Runs the mode asked for in a scratch folder of its own, whatever TMPDIR says."""
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mode", choices=("pages", "fixtures"))
    parser.add_argument("--config", required=True)
    parser.add_argument("--site-packages", required=True)
    parser.add_argument("--browser-packages", required=True)
    parser.add_argument("--screenshots")
    parser.add_argument("--search", action="append", default=[], metavar="TERM=PAGE")
    parser.add_argument(
        "--player",
        action="append",
        nargs=4,
        default=[],
        metavar=("PAGE", "PROGRAM", "TRACE", "OUTPUT"),
        help="a page whose player replays PROGRAM's run: its trace (docs/generated/facts/player-PROGRAM.txt) and its"
        " expected output",
    )
    parser.add_argument("--chromium")
    parser.add_argument("--chromedriver")
    parser.add_argument("--axe-core")
    parser.add_argument("--npm-package", required=True)
    args = parser.parse_args()
    require_site_tools(args)
    require_axe(args)
    parent = os.environ.get("OBJECTDEMOS_SCRATCH")
    if not parent:
        parser.error("OBJECTDEMOS_SCRATCH names no scratch folder")
    os.makedirs(parent, exist_ok=True)
    # A caller's HOME that is an empty folder (the tests' registration gives one) must stay empty.
    caller_home = os.environ.get("HOME")
    watched = bool(caller_home) and os.path.isdir(caller_home) and not os.listdir(caller_home)
    status = 1
    scratch = tempfile.mkdtemp(prefix=f"site-{args.mode}.", dir=parent)
    try:
        os.makedirs(os.path.join(scratch, "tmp"))
        os.environ["TMPDIR"] = tempfile.tempdir = os.path.join(scratch, "tmp")
        # Chromium writes its crash reports' settings under XDG_CONFIG_HOME and dconf its cache under
        # XDG_CACHE_HOME, whatever its profile folder: both, and every other folder of the user's
        # that a tool may write, are the scratch folder's.
        home = os.path.join(scratch, "home")
        for variable, folder in (
            ("HOME", home),
            ("XDG_CONFIG_HOME", os.path.join(home, ".config")),
            ("XDG_CACHE_HOME", os.path.join(home, ".cache")),
            ("XDG_DATA_HOME", os.path.join(home, ".local", "share")),
            ("XDG_STATE_HOME", os.path.join(home, ".local", "state")),
            ("XDG_RUNTIME_DIR", os.path.join(scratch, "runtime")),
        ):
            os.makedirs(folder, mode=0o700, exist_ok=True)
            os.environ[variable] = folder
        status = check_pages(args, scratch) if args.mode == "pages" else check_fixtures(args, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    written = sorted(os.listdir(caller_home)) if watched else []
    if written:
        print(f"FAIL: the check wrote into the caller's HOME, {caller_home}: {', '.join(written)}")
        return 1
    return status


if __name__ == "__main__":
    sys.exit(main())
