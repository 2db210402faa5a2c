"""The guide's site hooks: line targets named after each listing's title, pictures and grids in boxes
of their own, links that leave the guide shown as text, a home page and every page of the guide in
the nav, and a page for a missing address whose links are relative."""

import contextlib
import html
import html.parser
import logging
import os
import posixpath
import re
import urllib.parse

from markdown.extensions import Extension
from markdown.treeprocessors import Treeprocessor
from mkdocs import utils

log = logging.getLogger("mkdocs.hooks.site")

# The files of the docs folder that the site shows beside its pages.
PICTURE_SUFFIXES = (".svg", ".png", ".jpg", ".jpeg", ".gif", ".webp")
# The line anchors that pymdownx.highlight writes: a prefix, the block's count on the page, the line.
LINE_ANCHOR = re.compile(r"__codelineno-(\d+)-(\d+)")
# The span around each line, whose counted id no link is to use; the style marks the line linked to.
LINE_SPAN = re.compile(r'<span id="__span-\d+-\d+">')
# A picture alone in its paragraph, as the tree processor marks it, and a grid that a page draws as
# an HTML table: each goes into a box of its own.
PICTURE = re.compile(r'<p class="picture">(<img\b[^>]*>)</p>')
GRID = re.compile(r'<table class="grid"[^>]*>.*?</table>', re.S)
# What the box says where what it holds, a picture or a grid's table, is wider than the box, which
# then scrolls sideways; the site's script shows it only there.
SCROLL_NOTE = "Wider than the screen: scroll the {} sideways to see all of it."
# The page that the site opens with.
HOME = "index.md"
# The code of a highlighted block, which scrolls sideways where its lines are longer than the column:
# the keyboard reaches it, to scroll it.
CODE = "<pre><span></span><code>"
# The link of a listing's line number, whose number the style shows from an attribute: it is named
# for a reader who hears the page, and left out of the keyboard's path through hundreds of lines.
LINE_NUMBER_LINK = re.compile(r'<a href="#([^"]+-(\d+))">(<span class="linenos" data-linenos="\s*\d+\s*">)')
# Code in running text, which the browser would break after any hyphen: "-g" or "libc6-dev-i386" cut
# at the end of a line reads as two words, and "(*it)->draw()" as nonsense. Each word of it with a
# hyphen is kept whole where it fits a phone's column of running text, and a longer one may break there.
INLINE_CODE = re.compile(r"<code>([^<]*)</code>")
HYPHENED_WORD = re.compile(r"[^\s<>]*-[^\s<>]*")
UNBROKEN_LONGEST = 40
# What the theme writes into every page that a reader of any means must be able to use: the search's
# dialog, named, and its results, which scroll, reached by the keyboard. Each must be found in every
# page, or the theme has changed under the site.
THEME_FIXES = (
    (
        '<div class="md-search" data-md-component="search" role="dialog">',
        '<div class="md-search" data-md-component="search" role="dialog" aria-label="Search the guide">',
    ),
    (
        '<div class="md-search__scrollwrap" data-md-scrollfix>',
        '<div class="md-search__scrollwrap" data-md-scrollfix tabindex="0" aria-label="Search results">',
    ),
)


def listing_slug(title):
    """Returns the name of a listing's line targets: its title in lower case, each run of other
    characters than letters and digits one hyphen (shapes/main.cpp gives shapes-main-cpp)."""
    return re.sub(r"[^a-z0-9]+", "-", title.lower()).strip("-")


class _PageTreeprocessor(Treeprocessor):
    """Marks the paragraphs that hold a picture alone, turns links to files outside the docs
    folder, which the site does not hold, into their text, and warns about a link to a line target
    that counts the blocks before it."""

    def __init__(self, md, extension):
        super().__init__(md)
        self.extension = extension

    def run(self, root):
        src_uri = self.extension.page.file.src_uri
        for element in root.iter():
            if element.tag == "p" and _holds_picture_alone(element):
                element.set("class", "picture")
            elif element.tag == "a" and _leaves_docs(element.get("href", ""), src_uri):
                log.info("%s: the link to %s leaves the guide, and is shown as its text", src_uri, element.get("href"))
                element.tag = "span"
                element.attrib.clear()
            elif element.tag == "a" and "#__codelineno-" in element.get("href", ""):
                log.warning(
                    "%s: the link to %s counts the code blocks before the line; link the line"
                    " target named after the listing's title instead",
                    src_uri,
                    element.get("href"),
                )
        return root


def _holds_picture_alone(paragraph):
    """Tells whether the paragraph holds one image and no text."""
    children = list(paragraph)
    return (
        len(children) == 1
        and children[0].tag == "img"
        and not (paragraph.text or "").strip()
        and not (children[0].tail or "").strip()
    )


def _leaves_docs(href, src_uri):
    """Tells whether a relative link of the page SRC_URI leads out of the docs folder."""
    parts = urllib.parse.urlsplit(href)
    if parts.scheme or parts.netloc or not parts.path or parts.path.startswith("/"):
        return False
    target = posixpath.normpath(posixpath.join(posixpath.dirname(src_uri), urllib.parse.unquote(parts.path)))
    return target == ".." or target.startswith("../")


class _PageExtension(Extension):
    """Registers the tree processor between Markdown's inline one and mkdocs' own, which warns
    about links it cannot resolve; holds the page that is rendered next."""

    page = None

    def extendMarkdown(self, md):
        md.treeprocessors.register(_PageTreeprocessor(md, self), "objectdemos_site", 5)


_extension = _PageExtension()


def on_config(config):
    """Adds the page extension to the Markdown extensions."""
    config["markdown_extensions"].append(_extension)
    return config


def on_files(files, config):
    """Keeps, of the docs folder, the pages and the pictures: facts, Graphviz sources and build files
    stay out of the site."""
    docs_dir = os.path.realpath(config["docs_dir"])
    for file in list(files):
        inside = os.path.realpath(file.abs_src_path).startswith(docs_dir + os.sep)
        if inside and not file.is_documentation_page() and not file.src_uri.lower().endswith(PICTURE_SUFFIXES):
            files.remove(file)
    return files


def on_nav(nav, config, files):
    """Warns, and so fails a strict build, about a guide without a home page and about a page of the
    guide that the nav leaves out."""
    listed = {page.file.src_uri for page in nav.pages}
    if HOME not in {file.src_uri for file in files.documentation_pages()}:
        log.warning("the guide has no home page, %s, for the site to open with", HOME)
    for file in files.documentation_pages():
        if file.src_uri not in listed:
            log.warning(
                "%s is a page of the guide that the nav of %s leaves out", file.src_uri, config["config_file_path"]
            )
    return nav


def on_page_markdown(markdown, page, config, files):
    """Remembers the page whose Markdown is rendered next."""
    _extension.page = page
    return markdown


class _ListingFinder(html.parser.HTMLParser):
    """Finds the title of each highlighted block that has one, by the count that pymdownx gave the
    block, and every id of the page."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.titles = {}
        self.ids = set()
        self._depth = 0
        self._title = None
        self._in_title = False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        element_id = attrs.get("id") or ""
        if element_id:
            self.ids.add(element_id)
        classes = (attrs.get("class") or "").split()
        if tag == "div" and (self._depth or "highlight" in classes):
            if self._depth == 0:
                self._title = None
            self._depth += 1
        elif self._depth and tag == "span" and "filename" in classes:
            self._title, self._in_title = "", True
        match = LINE_ANCHOR.fullmatch(element_id)
        if match and self._title:
            self.titles.setdefault(match.group(1), self._title.strip())

    def handle_data(self, data):
        if self._in_title:
            self._title += data

    def handle_endtag(self, tag):
        if tag == "span":
            self._in_title = False
        elif tag == "div" and self._depth:
            self._depth -= 1


def on_page_content(content, page, config, files):
    """Names the line targets of each titled listing after its title (shapes-main-cpp-12 for line
    12 of shapes/main.cpp), whatever the blocks before it, and warns about two listings of one file
    that show the same line, or a target that another element of the page is named already."""
    finder = _ListingFinder()
    finder.feed(content)
    finder.close()
    slugs = {block: listing_slug(title) for block, title in finder.titles.items()}
    targets = set()
    shown = set()

    def rename(match):
        block, line = match.groups()
        if block not in slugs:
            return match.group(0)
        target = f"{slugs[block]}-{line}"
        # Each line carries its target twice, on the line and on its number's link.
        if (target, block) not in shown and target in targets:
            log.warning(
                "%s: two listings of %s show its line %s, and would share the target %s",
                page.file.src_uri,
                finder.titles[block],
                line,
                target,
            )
        targets.add(target)
        shown.add((target, block))
        return target

    content = LINE_ANCHOR.sub(rename, content)
    for clash in sorted(targets & finder.ids):
        log.warning("%s: the line target %s is the id of another element too", page.file.src_uri, clash)
    content = LINE_SPAN.sub("<span>", content)
    content = content.replace(CODE, '<pre><span></span><code tabindex="0">')
    content = LINE_NUMBER_LINK.sub(
        lambda match: f'<a href="#{match.group(1)}" aria-label="line {match.group(2)}" tabindex="-1">{match.group(3)}',
        content,
    )
    content = INLINE_CODE.sub(lambda match: f"<code>{_unbroken(match.group(1))}</code>", content)
    content = PICTURE.sub(
        lambda match: _picture_box(match.group(1), _attribute(match.group(1), "alt"), "picture"), content
    )
    return GRID.sub(lambda match: _picture_box(match.group(0), _caption(match.group(0)), "table", shown=True), content)


def _unbroken(code):
    """Returns the escaped text of a code span with each of its hyphened words that is short enough
    in a span that keeps it on one line."""

    def keep(match):
        word = match.group(0)
        if len(html.unescape(word)) > UNBROKEN_LONGEST:
            return word
        return f'<span class="unbroken">{word}</span>'

    return HYPHENED_WORD.sub(keep, code)


def _attribute(tag, name):
    """Returns the value of an attribute of an HTML tag, as it is written there."""
    match = re.search(rf'\b{name}="([^"]*)"', tag)
    return match.group(1) if match else ""


def _caption(table):
    """Returns the text of a table's caption, escaped for an attribute."""
    match = re.search(r"<caption>(.*?)</caption>", table, re.S)
    text = re.sub(r"<[^>]*>", "", match.group(1)) if match else ""
    return html.escape(" ".join(html.unescape(text).split()))


def _picture_box(picture, label, kind, shown=False):
    """Returns the picture in a box that scrolls it sideways where the column is narrower, which the
    keyboard can reach and which the reader hears named after the picture, and the note that says
    so, naming the KIND of thing it scrolls, which the site's script shows where the box scrolls. Where SHOWN, the label stands above the
    box too, for the eye alone, wrapped to the column: a grid's caption, which scrolls with it."""
    # The title and the note are written by the style from their attributes: they are no text of the
    # page, which the search would show in its results.
    title = f'<p class="picture-title" data-title="{label}" aria-hidden="true"></p>' if shown else ""
    return (
        f'<div class="picture">{title}<div class="picture-box" tabindex="0" role="region" aria-label="{label}">'
        f'{picture}</div><p class="picture-note" data-note="{SCROLL_NOTE.format(kind)}"></p></div>'
    )


def on_template_context(context, template_name, config):
    """Gives the page for a missing address the same relative links as every other page, so that
    they hold wherever the site is served from: mkdocs makes them absolute, from the top of the host."""
    if utils.is_error_template(template_name):
        context["base_url"] = "."
        context["extra_css"] = utils.create_media_urls(config["extra_css"], None, ".")
        context["extra_javascript"] = utils.create_media_urls(config["extra_javascript"], None, ".")
    return context


def _mend_theme(output, name):
    """Names the search's dialog and lets the keyboard reach its results; warns, and so fails a strict
    build, where the theme writes them otherwise."""
    for written, fixed in THEME_FIXES:
        if written not in output:
            log.warning("%s: the theme no longer writes %s, which the site mends", name, written)
        output = output.replace(written, fixed)
    return output


def on_post_page(output, page, config):
    """Mends what the theme writes into every page of the guide."""
    return _mend_theme(output, page.file.src_uri)


def on_post_template(output_content, template_name, config):
    """Mends what the theme writes into the page for a missing address too."""
    if utils.is_error_template(template_name):
        return _mend_theme(output_content, template_name)
    return output_content


def on_post_build(config):
    """Removes the sitemap where the site has no address of its own, since every entry would be empty."""
    if not config["site_url"]:
        for sitemap in ("sitemap.xml", "sitemap.xml.gz"):
            with contextlib.suppress(FileNotFoundError):
                os.remove(os.path.join(config["site_dir"], sitemap))
