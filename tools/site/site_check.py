"""Checks a built site of the guide in headless Chromium, as a reader's browser shows it: every page
at a laptop and a phone width, in the light and the dark scheme, its requests, console, pictures,
links, listings, nav, search, visible text and accessibility (axe-core)."""

import base64
import html.parser
import http.server
import json
import os
import pathlib
import posixpath
import re
import sys
import threading
import urllib.parse

# The widths, in CSS pixels, of a laptop's and a phone's window.
LAPTOP, PHONE = 1280, 390
# The height of the window, in CSS pixels, at both widths.
WINDOW_HEIGHT = 900
# The smallest text, in CSS pixels as shown, that a picture may hold.
SMALLEST_TEXT_PX = 11
# What may not be seen in a page's text: HTML comments and template syntax.
LEAKS = ("<!--", "-->", "{{", "}}", "{%", "%}", "{#", "#}")
# How long a page, a search or a redirect may take, and how often a wait looks again, in seconds.
TIMEOUT = 20
POLL = 0.05
# The colour schemes that a reader's system may ask for, each of which the site follows.
LIGHT, DARK = "light", "dark"
# The impacts of an accessibility violation that fail a page, as axe-core rates them.
FAILING_IMPACTS = ("serious", "critical")
# The comments that silence a static check: they mean nothing to a learner, so no listing shows one.
SUPPRESSIONS = ("NOLINT", "cppcheck-suppress")
# The rules of axe-core whose answer depends on the colours, the only rules that the dark scheme can
# fail where the light one passes: axe-core runs every rule in the light scheme at both widths, and
# these in the dark one at the laptop's, where the page shows the same colours as at the phone's.
COLOUR_RULES = ("color-contrast", "link-in-text-block")
# The most lines that a title of the nav may take at the laptop's width.
NAV_TITLE_LINES = 1


class BrowserMissing(Exception):
    """Says which part of a real browser is not found here."""


# Gathers, from the page shown, what the checks read: its ids, links, text and overflow, the lines
# of its listings that hold a suppression comment, the hyphened words of its code in running text
# that are broken, its background and the nav's titles.
INSPECT_PAGE = r"""
const suppressions = arguments[0];
const root = document.documentElement;
const scrolls = element => {
  for (let e = element.parentElement; e && e !== document.body && e !== root; e = e.parentElement) {
    if (['auto', 'scroll', 'hidden', 'clip'].includes(getComputedStyle(e).overflowX)) return true;
  }
  return false;
};
const describe = element => {
  let name = element.tagName.toLowerCase();
  if (element.id) name += '#' + element.id;
  for (const c of element.classList) name += '.' + c;
  if (element.getAttribute('src')) name += `[src="${element.getAttribute('src')}"]`;
  const text = (element.textContent || '').trim().replace(/\s+/g, ' ').slice(0, 40);
  return text ? `${name} ("${text}")` : name;
};
let sticksOut = null;
if (root.scrollWidth > root.clientWidth) {
  for (const element of document.body.querySelectorAll('*')) {
    const box = element.getBoundingClientRect();
    if (box.width > 0 && box.right > root.clientWidth + 0.5 && !scrolls(element)) {
      sticksOut = describe(element);
      break;
    }
  }
}
// Each line of a listing that holds a suppression comment, with the listing's title and the line's
// number in the file, which its line target ends with.
const suppressed = [];
for (const block of document.querySelectorAll('.md-content .highlight')) {
  const title = block.querySelector('.filename');
  const lines = block.querySelectorAll('code > span');
  lines.forEach((line, index) => {
    const text = line.textContent;
    const mark = suppressions.find(word => text.includes(word));
    if (!mark) return;
    const target = line.querySelector('a[id]');
    const number = target && /-(\d+)$/.test(target.id) ? target.id.match(/-(\d+)$/)[1] : String(index + 1);
    suppressed.push({title: title ? title.textContent.trim() : null, line: number, mark, text: text.trim()});
  });
}
// Each word of code in running text that holds a hyphen and is broken at the end of a line, though
// it is narrower than the block that holds it: "-g" cut after its hyphen reads as two words.
const brokenWords = [];
for (const code of document.querySelectorAll('.md-content code')) {
  if (code.closest('pre')) continue;
  const walker = document.createTreeWalker(code, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (const match of node.data.matchAll(/[^\s]*-[^\s]*/g)) {
      const range = document.createRange();
      range.setStart(node, match.index);
      range.setEnd(node, match.index + match[0].length);
      const parts = [...range.getClientRects()].filter(r => r.width > 0);
      if (new Set(parts.map(r => Math.round(r.top))).size < 2) continue;
      const block = code.parentElement.closest('p, li, td, th, h1, h2, h3, h4, h5, h6, caption, div');
      const wide = parts.reduce((sum, r) => sum + r.width, 0);
      if (block && wide < block.clientWidth) {
        brokenWords.push({word: match[0], code: code.textContent.trim().replace(/\s+/g, ' ').slice(0, 60)});
      }
    }
  }
}
// The lines that each title of the nav takes, counted by the tops of its text's boxes.
const navTitles = [];
for (const link of document.querySelectorAll('nav.md-nav--primary a.md-nav__link')) {
  const range = document.createRange();
  range.selectNodeContents(link);
  const tops = new Set([...range.getClientRects()].filter(r => r.width > 0).map(r => Math.round(r.top)));
  if (tops.size) navTitles.push({text: link.textContent.trim().replace(/\s+/g, ' '), lines: tops.size});
}
return {
  url: location.href,
  innerWidth: window.innerWidth,
  ids: [...document.querySelectorAll('[id]')].map(e => e.id)
       .concat([...document.querySelectorAll('a[name]')].map(e => e.name)),
  links: [...document.querySelectorAll('a[href]')].map(a => ({
    url: a.href,
    href: a.getAttribute('href'),
    text: (a.textContent || a.getAttribute('aria-label') || a.title || '').trim().replace(/\s+/g, ' ').slice(0, 60),
  })),
  elsewhere: performance.getEntriesByType('resource').map(e => e.name)
             .filter(name => !name.startsWith(location.origin + '/')),
  text: document.body.innerText,
  overflow: root.scrollWidth - root.clientWidth,
  sticksOut: sticksOut,
  suppressed: suppressed,
  background: getComputedStyle(document.body).backgroundColor,
  navTitles: navTitles,
  brokenWords: brokenWords,
  players: document.querySelectorAll('.trace-player, [data-trace-player]').length,
};
"""

# Measures each picture of the page's content as shown, an image or a grid drawn as a table: whether
# it loaded, its width against its own and its column's, the box that scrolls it, whether that box
# can be reached by the keyboard and says that it scrolls, and the size in CSS pixels of its smallest
# text: a table's from its cells' style, an image's from a copy of its SVG laid out at the size
# shown, in a shadow root that the page's styles do not reach.
INSPECT_PICTURES = r"""
const done = arguments[arguments.length - 1];
(async () => {
  const pictures = [];
  // The layout settles, and the site's script marks the boxes that scroll, before anything is measured.
  await new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const column = document.querySelector('.md-content__inner');
  const columnStyle = column && getComputedStyle(column);
  const columnWidth = column
    ? column.clientWidth - parseFloat(columnStyle.paddingLeft) - parseFloat(columnStyle.paddingRight) : null;
  for (const element of document.querySelectorAll('.md-content img, .md-content table.grid')) {
    const isImage = element.tagName === 'IMG';
    if (isImage && !element.complete) await new Promise(resolve => { element.onload = element.onerror = resolve; });
    const shown = element.getBoundingClientRect();
    const caption = isImage ? null : element.querySelector('caption');
    const picture = {
      name: isImage ? `picture ${element.getAttribute('src')}`
                    : `the grid "${(caption ? caption.textContent : '').trim().replace(/\s+/g, ' ').slice(0, 50)}"`,
      image: isImage, loaded: isImage ? element.naturalWidth > 0 : true, shown: shown.width,
      natural: isImage ? element.naturalWidth : shown.width, right: shown.right, column: columnWidth,
      inBox: false, focusable: false, widerThanBox: false, note: null, smallest: null, smallestText: null,
    };
    for (let e = element.parentElement; e && e !== document.body; e = e.parentElement) {
      if (['auto', 'scroll'].includes(getComputedStyle(e).overflowX)) {
        picture.inBox = true;
        picture.focusable = e.tabIndex >= 0;
        picture.widerThanBox = e.scrollWidth > e.clientWidth + 0.5;
        break;
      }
    }
    // The note that the box scrolls, after the box, shown where the style gives it a box and a text.
    const box = element.closest('.picture-box');
    const note = box && box.nextElementSibling && box.nextElementSibling.matches('.picture-note')
      ? box.nextElementSibling : null;
    const said = note && getComputedStyle(note, '::before').content.replace(/^"|"$/g, '').trim();
    if (note && note.getClientRects().length && said && said !== 'none') picture.note = said;
    if (!isImage) {
      for (const cell of element.querySelectorAll('caption, th, td')) {
        if (!cell.textContent.trim()) continue;
        for (const part of [cell, ...cell.querySelectorAll('*')]) {
          const px = parseFloat(getComputedStyle(part).fontSize);
          if (picture.smallest === null || px < picture.smallest) {
            picture.smallest = px;
            picture.smallestText = cell.textContent.trim().replace(/\s+/g, ' ').slice(0, 40);
          }
        }
      }
    } else if (picture.loaded && new URL(element.currentSrc).pathname.toLowerCase().endsWith('.svg')) {
      const source = await (await fetch(element.currentSrc)).text();
      const svg = new DOMParser().parseFromString(source, 'image/svg+xml').documentElement;
      const holder = document.createElement('div');
      holder.style.cssText = 'all: initial; position: absolute; left: 0; top: 0; visibility: hidden;';
      const copy = document.importNode(svg, true);
      copy.style.width = shown.width + 'px';
      copy.style.height = shown.height + 'px';
      holder.attachShadow({mode: 'open'}).appendChild(copy);
      document.body.appendChild(holder);
      for (const text of copy.querySelectorAll('text, tspan')) {
        if (!text.textContent.trim()) continue;
        const m = text.getScreenCTM();
        const px = parseFloat(getComputedStyle(text).fontSize) * Math.hypot(m.b, m.d);
        if (picture.smallest === null || px < picture.smallest) {
          picture.smallest = px;
          picture.smallestText = text.textContent.trim();
        }
      }
      holder.remove();
    }
    pictures.push(picture);
  }
  return pictures;
})().then(done, error => done({error: String(error)}));
"""

# Runs axe-core, which the browser put into the page before its own scripts, over the whole page,
# with every rule or the rules given, and returns the violations that fail it, each with the first
# few elements it names.
RUN_AXE = r"""
const [impacts, rules, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
if (typeof axe === 'undefined') { done({error: 'axe-core is not loaded in the page'}); return; }
const options = {resultTypes: ['violations']};
if (rules) options.runOnly = {type: 'rule', values: rules};
axe.run(document, options).then(results => done({
  version: axe.version,
  violations: results.violations.filter(v => impacts.includes(v.impact)).map(v => ({
    id: v.id, impact: v.impact, help: v.help, count: v.nodes.length,
    targets: v.nodes.slice(0, 3).map(node => node.target.join(' ')),
  })),
}), error => done({error: String(error)}));
"""


class _Server:
    """Serves a folder on an ephemeral port of 127.0.0.1, and keeps every request's path and status."""

    def __init__(self, folder):
        self.requests = []
        self._taken = 0
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=folder, **kwargs)

            def log_request(self, code="-", size="-"):
                server.requests.append((urllib.parse.urlsplit(self.path).path, int(code)))

            def log_message(self, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            def handle_error(self, request, client_address):
                # A browser that drops a connection it no longer needs is no failure of the site.
                if not isinstance(sys.exc_info()[1], ConnectionError):
                    super().handle_error(request, client_address)

        self.httpd = Server(("127.0.0.1", 0), Handler)
        self.origin = f"http://127.0.0.1:{self.httpd.server_address[1]}"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.httpd.shutdown()
        self.httpd.server_close()

    def take_failures(self):
        """Returns the failed requests since the last call."""
        end = len(self.requests)
        taken, self._taken = self.requests[self._taken : end], end
        return [(path, code) for path, code in taken if code >= 400]


def search_index(site):
    """Returns the entries of the site's search index."""
    with open(os.path.join(site, "search", "search_index.json"), encoding="utf-8") as index:
        return json.load(index)["docs"]


def indexed_pages(site):
    """Returns the pages that the site's search index lists."""
    return {doc["location"].split("#")[0] for doc in search_index(site)} - {""}


# A number and the two after it, each its own word: the line numbers of a listing, read as text.
NUMBER_RUN = re.compile(r"(?<![\w.])(\d+)\s+(\d+)\s+(\d+)(?![\w.])")


def _check_search_text(report, site):
    """Checks that no entry of the search index, whose text the results show, holds a listing's line
    numbers as text: a run of three numbers that count up by one."""
    for doc in search_index(site):
        for match in NUMBER_RUN.finditer(doc["text"]):
            first, second, third = (int(number) for number in match.groups())
            if second == first + 1 and third == second + 1:
                report.fail(
                    doc["location"].split("#")[0] or "index.html",
                    None,
                    f'the search results show a listing\'s line numbers as text: "{match.group(0)[:40]} ..."',
                )
                break


class _Links(html.parser.HTMLParser):
    """Collects the address of every link, script, style and picture of a page."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.addresses = []

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name in ("href", "src") and value:
                self.addresses.append(value)


def _check_not_found(report, site):
    """Checks that the page shown for a missing address leads back by relative links alone, which
    hold wherever the site is served from, and asks for its style and scripts the same way."""
    path = os.path.join(site, "404.html")
    if not os.path.isfile(path):
        report.fail("404.html", None, "the site has no page for a missing address")
        return
    parser = _Links()
    with open(path, encoding="utf-8") as page:
        parser.feed(page.read())
    for address in parser.addresses:
        if address.startswith("/"):
            report.fail(
                "404.html",
                None,
                f"the link {address} is absolute, and leads nowhere where the site is not"
                " served from the top of its host",
            )


# Lists the URLs of the site that the nav of the page shown leads to, in its order.
NAV_PAGES = r"""
const urls = [];
for (const a of document.querySelectorAll('nav.md-nav--primary a.md-nav__link[href]')) {
  const url = new URL(a.href);
  url.hash = '';
  if (url.origin === location.origin && !urls.includes(url.href)) urls.push(url.href);
}
return urls;
"""


def _page_of(url):
    """Returns the page of the site that a URL of it names, index.html for a folder."""
    path = urllib.parse.unquote(urllib.parse.urlsplit(url).path).lstrip("/")
    return path + "index.html" if path == "" or path.endswith("/") else path


def _open_home(report, driver, server):
    """Opens the site's home, a page of the nav or one that leads to the first, and returns the
    pages of the nav, in its order."""
    from selenium.webdriver.support.ui import WebDriverWait

    driver.get(f"{server.origin}/")
    try:
        WebDriverWait(driver, TIMEOUT, poll_frequency=POLL).until(
            lambda d: d.execute_script(
                "return document.readyState === 'complete' && document.querySelector('nav.md-nav--primary') !== null"
            )
        )
    except Exception:
        report.fail("index.html", None, "the site's home shows no nav, and leads to no page that does")
        return []
    first = _page_of(driver.current_url)
    for path, code in server.take_failures():
        report.fail("index.html", None, f"the request for {path} failed with status {code}")
    for entry in driver.get_log("browser"):
        if entry.get("level") == "SEVERE":
            report.fail("index.html", None, f"console error: {entry.get('message')}")
    # The home is linked as the folder and as its page alike.
    pages = list(dict.fromkeys(_page_of(url) for url in driver.execute_script(NAV_PAGES)))
    if not pages or pages[0] != first:
        report.fail(
            "index.html",
            None,
            f"the site's home leads to {first}, not to the first page of the nav"
            f" ({pages[0] if pages else 'the nav lists none'})",
        )
    return pages


def _start_browser(chromium, chromedriver, scratch):
    """Starts headless Chromium through its driver, with a new profile in SCRATCH, and returns the driver."""
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError as error:
        raise BrowserMissing(f"selenium cannot be imported ({error})")
    for what, path in (("chromium", chromium), ("chromedriver", chromedriver)):
        if not path or not os.access(path, os.X_OK):
            raise BrowserMissing(f"{what} is not found (given: {path or 'nothing'})")
    scratch = os.path.abspath(scratch)
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in (
        "--headless",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        f"--user-data-dir={os.path.join(scratch, 'chromium-profile')}",
        f"--window-size={LAPTOP},{WINDOW_HEIGHT}",
    ):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    # Chromium binds a socket in TMPDIR, and fails where its path passes the 107 bytes that a socket's
    # path may have; a TMPDIR relative to the scratch folder, where the driver and Chromium start,
    # keeps it short wherever the build tree is.
    os.makedirs(os.path.join(scratch, "tmp"))
    service = Service(
        executable_path=chromedriver,
        log_path=os.path.join(scratch, "chromedriver.log"),
        env=dict(os.environ, TMPDIR="tmp"),
        popen_kw={"cwd": scratch},
    )
    driver = webdriver.Chrome(service=service, options=options)
    driver.set_page_load_timeout(TIMEOUT)
    driver.set_script_timeout(TIMEOUT)
    return driver


def _set_window(driver, width, height=WINDOW_HEIGHT):
    """Gives the window WIDTH and HEIGHT in CSS pixels, as a phone's where it is narrow."""
    driver.execute_cdp_cmd(
        "Emulation.setDeviceMetricsOverride",
        {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": width < 600},
    )


def _screenshot(driver, width, path):
    """Saves the whole page as shown in a window as tall as the page, laid out again at that height
    until the page's height holds, and gives the window its height back."""
    height = WINDOW_HEIGHT
    for _ in range(3):
        content = driver.execute_cdp_cmd("Page.getLayoutMetrics", {})["cssContentSize"]["height"]
        if round(content) == height:
            break
        height = round(content)
        _set_window(driver, width, height)
    # JPEG, whose encoding of a page thousands of pixels tall takes a third of PNG's time, at a quality
    # that keeps the smallest text sharp.
    shot = driver.execute_cdp_cmd("Page.captureScreenshot", {"format": "jpeg", "quality": 75})
    _set_window(driver, width)
    temporary = path + ".part"
    with open(temporary, "wb") as out:
        out.write(base64.b64decode(shot["data"]))
    os.replace(temporary, path)


class Report:
    """Collects the failures, each naming the page, the width where it matters, and the element."""

    def __init__(self):
        self.failures = []

    def fail(self, page, width, message):
        where = f"{page} at {width} px" if width else page
        self.failures.append(f"{where}: {message}")


def _luminance(colour):
    """Returns the relative luminance of a CSS colour "rgb(R, G, B)" or "rgba(R, G, B, A)"."""
    channels = [int(value) / 255 for value in re.findall(r"[\d.]+", colour)[:3]]
    linear = [c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4 for c in channels]
    return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]


def _check_page(report, page, width, scheme, shown, failed, console):
    """Checks what the page shows at WIDTH in SCHEME: the window, its requests and console, the
    scheme it follows; in the light scheme, its overflow, its words of code, its text, its listings
    and its nav."""
    if shown["innerWidth"] != width:
        report.fail(page, width, f"the window is {shown['innerWidth']} px wide, not {width}")
    for path, code in failed:
        report.fail(page, width, f"the request for {path} failed with status {code}")
    for url in shown["elsewhere"]:
        report.fail(page, width, f"a request went to another host: {url}")
    for entry in console:
        if entry.get("level") == "SEVERE":
            report.fail(page, width, f"console error: {entry.get('message')}")
    dark = _luminance(shown["background"]) < 0.2
    if dark != (scheme == DARK):
        report.fail(
            page,
            width,
            f"the reader's system asks for the {scheme} scheme, and the page is shown on"
            f" {'a dark' if dark else 'a light'} background ({shown['background']})",
        )
    if scheme != LIGHT:
        return
    if shown["overflow"] > 0:
        report.fail(
            page,
            width,
            f"the page scrolls sideways by {shown['overflow']} px"
            f" ({shown['sticksOut'] or 'no single element'} sticks out)",
        )
    for broken in shown["brokenWords"]:
        report.fail(
            page,
            width,
            f"the code \"{broken['code']}\" breaks its word \"{broken['word']}\" at the end of a line, though the word"
            " is narrower than its column",
        )
    for number, line in enumerate(shown["text"].splitlines(), 1):
        for leak in LEAKS:
            if leak in line:
                report.fail(page, width, f"{leak} is visible in the text, line {number}: {line.strip()[:80]}")
    if width != LAPTOP:
        return
    for line in shown["suppressed"]:
        listing = f"the listing {line['title']}" if line["title"] else "a listing"
        report.fail(
            page,
            None,
            f"{listing} shows a suppression comment ({line['mark']}) on its line {line['line']},"
            f" which means nothing to a learner: {line['text'][:80]}",
        )
    for title in shown["navTitles"]:
        if title["lines"] > NAV_TITLE_LINES:
            report.fail(
                page,
                width,
                f"the nav's title \"{title['text']}\" takes {title['lines']} lines: give its page a title of a"
                " few words in the nav",
            )


def _check_pictures(report, page, width, pictures):
    """Checks each picture as shown at WIDTH: it loads, its text is large enough, at the laptop's
    width it fits its column, at the phone's it keeps its size, and where it is wider than its box
    the box scrolls, can be reached by the keyboard and says so, naming a picture or a table as what
    it holds."""
    if isinstance(pictures, dict):
        report.fail(page, width, f"the pictures cannot be measured: {pictures['error']}")
        return
    for picture in pictures:
        name = picture["name"]
        if not picture["loaded"]:
            report.fail(page, width, f"{name} does not load")
            continue
        if picture["smallest"] is None:
            report.fail(page, width, f"{name} holds no text that could be measured (only an SVG's can be)")
        elif picture["smallest"] < SMALLEST_TEXT_PX:
            report.fail(
                page,
                width,
                f"{name}: its smallest text, \"{picture['smallestText']}\", is shown"
                f" {picture['smallest']:.1f} px high, under {SMALLEST_TEXT_PX} px",
            )
        if width == LAPTOP and picture["column"] is not None and picture["natural"] > picture["column"] + 0.5:
            report.fail(
                page,
                width,
                f"{name} is {picture['natural']:.0f} px wide, wider than its column ({picture['column']:.0f} px):"
                " draw it narrower",
            )
        if width == PHONE and picture["image"] and picture["shown"] < picture["natural"] - 0.5:
            report.fail(
                page,
                width,
                f"{name} is scaled down to {picture['shown']:.0f} px from its own"
                f" {picture['natural']} px, instead of scrolling sideways in its box",
            )
        if picture["right"] > width + 0.5 and not picture["inBox"]:
            report.fail(page, width, f"{name} reaches past the window, in no box of its own that scrolls sideways")
        if picture["widerThanBox"] and not picture["focusable"]:
            report.fail(page, width, f"{name} scrolls sideways in a box that the keyboard cannot reach")
        if picture["widerThanBox"] and picture["note"] is None:
            report.fail(page, width, f"{name} scrolls sideways in a box that does not say so")
        elif picture["note"] is not None and not picture["widerThanBox"]:
            report.fail(page, width, f"{name} fits its box, which says that it scrolls sideways: \"{picture['note']}\"")
        # A grid is a table to the reader, who scrolls it as one.
        held = "picture" if picture["image"] else "table"
        if picture["note"] is not None and f"scroll the {held} " not in picture["note"]:
            report.fail(
                page, width, f"{name}: its box scrolls a {held}, and its note names none: \"{picture['note']}\""
            )


def _check_accessibility(report, page, width, scheme, result):
    """Fails the page for each serious or critical violation that axe-core finds."""
    if "error" in result:
        report.fail(page, width, f"axe-core cannot check the page: {result['error']}")
        return
    for violation in result["violations"]:
        more = f" and {violation['count'] - len(violation['targets'])} more" if violation["count"] > 3 else ""
        report.fail(
            page,
            width,
            f"axe-core, {scheme} scheme: {violation['id']} ({violation['impact']}): {violation['help']}:"
            f" {', '.join(violation['targets'])}{more}",
        )


def _check_links(report, origin, site, targets):
    """Checks that every link of a page to the site reaches a page, and an element of it where it
    names one, or a file of the site."""
    for page, links in targets["links"].items():
        for link in links:
            parts = urllib.parse.urlsplit(link["url"])
            if f"{parts.scheme}://{parts.netloc}" != origin:
                continue
            path = _page_of(link["url"])
            fragment = urllib.parse.unquote(parts.fragment)
            name = f"link \"{link['text']}\" ({link['href']})"
            if path in targets["ids"]:
                if fragment and fragment not in targets["ids"][path]:
                    report.fail(page, None, f"{name} leads to no element: {path} has no id {fragment}")
            elif not os.path.isfile(os.path.join(site, *path.split("/"))):
                report.fail(page, None, f"{name} leads to no file of the site: {path}")
            elif fragment:
                report.fail(page, None, f"{name} leads into {path}, which is no page of the site")


# Puts a query into the search field as one edit, and lets the search read it, as it does on a key.
SET_QUERY = r"""
const [field, query] = arguments;
field.value = query;
field.dispatchEvent(new KeyboardEvent('keyup', {bubbles: true}));
"""


def _check_search(report, driver, page, searches):
    """Searches for each term through the site's search field, one query at a time: an empty one
    first, so that the results shown next are the term's own."""
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait

    field = driver.find_element(By.CSS_SELECTOR, "input.md-search__input")
    meta = driver.find_element(By.CSS_SELECTOR, ".md-search-result__meta")
    field.click()
    for term, expected in searches:
        try:
            driver.execute_script(SET_QUERY, field, "")
            WebDriverWait(driver, TIMEOUT, poll_frequency=POLL).until(lambda d: "matching" not in meta.text)
            driver.execute_script(SET_QUERY, field, term)
            WebDriverWait(driver, TIMEOUT, poll_frequency=POLL).until(lambda d: "matching" in meta.text)
        except Exception:
            report.fail(page, LAPTOP, f'search for "{term}" shows no result, only "{meta.text}"')
            continue
        found = []
        for link in driver.find_elements(By.CSS_SELECTOR, ".md-search-result__item > a.md-search-result__link"):
            listed = posixpath.basename(urllib.parse.urlsplit(link.get_attribute("href")).path)
            if listed not in found:
                found.append(listed)
        if expected not in found:
            report.fail(
                page,
                LAPTOP,
                f"search for \"{term}\" finds {', '.join(found) or 'nothing'},"
                f" not {expected}, the page that explains it",
            )


# The storages of a program's objects, in the order that a player shows their columns.
STORAGES = ("static", "automatic", "dynamic")


class Trace:
    """A program's run as objectdemos-trace recorded it for its page's player (docs/generated/facts/player-NAME.txt:
    "step N EVENT CLASS #ID from SOURCE storage STORAGE phase PHASE at FILE:LINE written BYTES function
    F", then "end status S written BYTES"), read on its own, and the program's expected output: what
    the player must show at each of its steps, the start (0) and the end (the last) included."""

    def __init__(self, program, facts, expected_output):
        self.program = program
        with open(expected_output, "rb") as output:
            self.output = output.read()
        steps, end = [], None
        with open(facts, encoding="utf-8") as lines:
            for line in lines:
                words = line.split()
                if words[:1] == ["step"]:
                    steps.append(
                        {
                            "event": words[2],
                            "class": words[3],
                            "id": words[4].lstrip("#"),
                            "storage": words[words.index("storage") + 1],
                            "place": words[words.index("at") + 1],
                            "written": int(words[words.index("written") + 1]),
                        }
                    )
                elif words[:1] == ["end"]:
                    end = int(words[words.index("written") + 1])
        if not steps or end is None:
            raise ValueError(f"{facts} holds no step or no end of the run")
        self.steps = len(steps) + 1
        self.states = [{"live": {}, "written": 0, "place": None}]
        for step in steps:
            live = dict(self.states[-1]["live"])
            if step["event"] in ("construct", "copy-construct", "move-construct"):
                live[step["id"]] = (step["class"], step["storage"])
            elif step["event"] == "destroy":
                live.pop(step["id"], None)
            place = None if step["place"] == "-" else step["place"]
            self.states.append({"live": live, "written": step["written"], "place": place})
        self.states.append({"live": self.states[-1]["live"], "written": end, "place": None})
        # The step with the most live objects, the first such: where the page is looked at.
        self.busiest = max(range(len(self.states)), key=lambda k: (len(self.states[k]["live"]), -k))

    def target(self, state):
        """Returns the line target of the listing's line of a state's event (demo/main.cpp:4 gives
        demo-main-cpp-4), or None."""
        if state["place"] is None:
            return None
        path, _, line = state["place"].rpartition(":")
        return re.sub(r"[^a-z0-9]+", "-", path.lower()).strip("-") + f"-{line}"


# Puts the player of the page on its step STEP, pressing its buttons as a reader does: "Back" until
# its first step, then "Step". Returns false where the page has no player.
SET_PLAYER_STEP = r"""
const [step] = arguments;
const player = document.querySelector('[data-trace-player]');
if (!player) return false;
const button = name => [...player.querySelectorAll('button')].find(b => b.textContent.trim() === name);
for (let i = 0; i < 1000 && !/^0 \//.test(player.querySelector('[data-step]').textContent.trim()); i++) button('Back').click();
for (let i = 0; i < step; i++) button('Step').click();
return true;
"""

# Reads what the player shows at its start, then at each step as "Step" moves it to its end, then at
# each step as "Back" moves it to its start again: the step, each live object's id, text and left
# edge, the output so far, the listing's lines marked as the step's, and whether each button says it
# cannot go on.
READ_PLAYER = r"""
const player = document.querySelector('[data-trace-player]');
if (!player) return null;
const buttons = [...player.querySelectorAll('button')];
const button = name => buttons.find(b => b.textContent.trim() === name);
const [back, step] = [button('Back'), button('Step')];
if (!back || !step) return {buttons: buttons.map(b => b.textContent.trim())};
const counter = player.querySelector('[data-step]');
const stepText = () => counter ? counter.textContent.trim() : null;
const stuck = b => b.disabled || b.getAttribute('aria-disabled') === 'true';
const read = () => {
  const live = player.querySelector('[data-live]');
  const output = player.querySelector('[data-output]');
  return {
    step: stepText(),
    live: live ? [...live.children].map(e => ({
      id: e.getAttribute('data-object-id'), text: e.textContent.replace(/\s+/g, ' ').trim(),
      left: Math.round(e.getBoundingClientRect().left),
    })) : null,
    output: output ? output.textContent : null,
    marked: [...document.querySelectorAll('[aria-current="step"]')].map(e => {
      const anchor = e.id ? e : e.querySelector('[id]');
      return anchor ? anchor.id : e.tagName.toLowerCase();
    }),
    back: stuck(back), forward: stuck(step),
  };
};
for (let i = 0; i < 1000 && !stuck(back); i++) back.click();
const forward = [read()];
for (let i = 0; i < 1000 && !stuck(step); i++) { step.click(); forward.push(read()); }
const backward = [forward[forward.length - 1]];
for (let i = 0; i < 1000 && !stuck(back); i++) { back.click(); backward.unshift(read()); }
return {forward, backward};
"""


def _set_player(report, driver, page, width, trace):
    """Puts the page's player on its busiest step, with the most objects alive, where the page is
    checked and looked at; fails the page where it shows no player."""
    if not driver.execute_script(SET_PLAYER_STEP, trace.busiest):
        report.fail(page, width, f"the page shows no player (data-trace-player) of the run of {trace.program}")


def number(ident):
    """Orders object ids by their numbers, any that is no number after them."""
    return (not ident.isdigit(), int(ident) if ident.isdigit() else 0, ident)


def _live_failures(where, shown, live):
    """Returns (kind, failure) for what is wrong with the live objects that a player SHOWS at a step,
    against LIVE, {id: (class, storage)}: the objects, each one's class and id in its text, and a
    column for each storage, in the order of STORAGES."""
    if shown is None:
        return [("live", f"{where} shows no live objects ([data-live])")]
    ids = sorted((str(item["id"]) for item in shown), key=number)
    if ids != sorted(live, key=number):
        return [
            (
                "live",
                f"{where} shows the live objects {', '.join('#' + i for i in ids) or 'none'}; the trace has"
                f" {', '.join('#' + i for i in sorted(live, key=number)) or 'none'}",
            )
        ]
    failures, columns = [], {}
    for item in shown:
        owner, storage = live[item["id"]]
        if not re.search(rf"(?<!\w){re.escape(owner)}(?!\w)", item["text"]) or f"#{item['id']}" not in item["text"]:
            failures.append(("object", f"{where} shows #{item['id']} as {item['text']!r}, which names no {owner}"))
        columns.setdefault(storage, set()).add(item["left"])
    lefts = [columns[storage] for storage in STORAGES if storage in columns]
    firsts = [min(left) for left in lefts]
    if any(len(left) != 1 for left in lefts) or firsts != sorted(set(firsts)):
        edges = ", ".join(f"{storage} {sorted(columns[storage])}" for storage in STORAGES if storage in columns)
        failures.append(
            (
                "storage",
                f"{where} does not show its live objects in a column for each storage, in the order"
                f" {', '.join(STORAGES)}: their left edges are {edges}",
            )
        )
    return failures


def _player_failures(trace, states, ids, direction):
    """Returns the failures of the states that the player showed, in order from its start, against the
    trace: each kind of fault once, at its first step."""
    found = {}
    if len(states) != len(trace.states):
        found["steps"] = (
            f"the player {direction} shows {len(states)} steps, from its start to its end; the trace has"
            f" {len(trace.states)}, the start and the end included"
        )
    for k, (shown, state) in enumerate(zip(states, trace.states)):
        where = f"the player at step {k} of {trace.steps} ({direction})"
        if shown["step"] != f"{k} / {trace.steps}":
            found.setdefault("counter", f"{where} shows the step as {shown['step']!r}, not '{k} / {trace.steps}'")
        for kind, failure in _live_failures(where, shown["live"], state["live"]):
            found.setdefault(kind, failure)
        expected = trace.output[: state["written"]].decode("utf-8", "replace")
        if shown["output"] != expected:
            found.setdefault("output", f"{where} shows the output {shown['output']!r}; the trace has {expected!r}")
        target = trace.target(state)
        marked = [target] if target in ids else []
        if shown["marked"] != marked:
            found.setdefault(
                "line",
                f"{where} marks {', '.join(shown['marked']) or 'no line'} with aria-current=\"step\";"
                f" the trace's line is {', '.join(marked) or 'none on the page'}",
            )
        if shown["back"] != (k == 0) or shown["forward"] != (k == len(trace.states) - 1):
            found.setdefault(
                "buttons",
                f"{where} has Back {'stopped' if shown['back'] else 'going'} and Step"
                f" {'stopped' if shown['forward'] else 'going'}",
            )
    last = states[-1]["output"] if states else None
    if len(states) == len(trace.states) and (last or "").encode("utf-8") != trace.output:
        found["last"] = (
            f"at its last step ({direction}) the player's output is not {trace.program}'s output byte for byte:"
            f" {last!r}"
        )
    return list(found.values())


def _check_player(report, driver, page, width, trace, ids, moves=True):
    """Steps the page's player through the whole run with its buttons, and back, and checks each step
    against the trace: the step, the live objects by storage, the output so far, the listing's line
    marked, and the ends where the buttons stop; then, with MOVES, that a reader's clicks and the
    arrow keys, while the player has focus, move it."""
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys

    read = driver.execute_script(READ_PLAYER)
    if read is None:
        report.fail(page, width, f"the page shows no player (data-trace-player) of the run of {trace.program}")
        return
    if "buttons" in read:
        report.fail(page, width, f"the player has no buttons named Back and Step, only {read['buttons']}")
        return
    # Going back shows each step as going forward did, unless Back itself is at fault.
    failures = _player_failures(trace, read["forward"], ids, "going forward")
    for failure in failures or _player_failures(trace, read["backward"], ids, "going back"):
        report.fail(page, width, failure)
    if not moves:
        return
    player = driver.find_element(By.CSS_SELECTOR, "[data-trace-player]")
    counter = player.find_element(By.CSS_SELECTOR, "[data-step]")

    def click(name):
        player.find_element(By.XPATH, f".//button[normalize-space()='{name}']").click()

    def key(name):
        driver.execute_script("arguments[0].focus()", player)
        player.send_keys(getattr(Keys, name))

    for move, done, step in (
        ("a click of Step", lambda: click("Step"), 1),
        ("the right arrow key, the player having focus", lambda: key("ARROW_RIGHT"), 2),
        ("the left arrow key, the player having focus", lambda: key("ARROW_LEFT"), 1),
        ("a click of Back", lambda: click("Back"), 0),
    ):
        done()
        shown, expected = counter.text.strip(), f"{min(step, trace.steps)} / {trace.steps}"
        if shown != expected:
            report.fail(page, width, f"the player does not follow {move}: it shows {shown!r}, not {expected!r}")
            break


def _set_scheme(driver, scheme):
    """Has the page's media queries see a system that asks for SCHEME."""
    driver.execute_cdp_cmd(
        "Emulation.setEmulatedMedia", {"features": [{"name": "prefers-color-scheme", "value": scheme}]}
    )


class Browser:
    """Headless Chromium, started once for every site it checks, with axe-core put into every page
    it opens where AXE names its script. Raises BrowserMissing where Chromium, its driver or
    selenium is not found."""

    def __init__(self, scratch, chromium, chromedriver, axe=None):
        self.driver = _start_browser(chromium, chromedriver, scratch)
        self.axe = axe is not None
        if axe is not None:
            with open(axe, encoding="utf-8") as script:
                self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": script.read()})
        self.axe_version = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.driver.quit()

    def check(self, site, screenshots=None, searches=(), players=None):
        """Checks the built site in SITE, served from it, and returns the failures; saves a
        screenshot of every page at each width in each scheme in SCREENSHOTS, where it is given, and
        without it checks the dark scheme at the laptop's width alone. SEARCHES holds (term, page)
        pairs; PLAYERS, {page: Trace}, the pages whose player replays a program's run: each is checked
        and looked at on its busiest step, stepped through at both widths, and once from file://."""
        players = players or {}
        driver = self.driver
        driver.get_log("browser")
        report = Report()
        targets = {"ids": {}, "links": {}}
        written = set()
        with _Server(site) as server:
            _set_scheme(driver, LIGHT)
            pages = _open_home(report, driver, server)
            for page in sorted(indexed_pages(site) - set(pages)):
                report.fail(page, None, "the page is in no nav of the site")
            for page in sorted(set(players) - set(pages)):
                report.fail(page, None, f"the page of the player of {players[page].program} is in no nav of the site")
            # Every player runs the same script: a reader's clicks and keys are tried on the first's,
            # at each width.
            tried = next((page for page in pages if page in players), None)
            for scheme in (LIGHT, DARK):
                _set_scheme(driver, scheme)
                # The dark scheme at the phone's width shows what the laptop's does, but for a person.
                for width in (LAPTOP, PHONE) if scheme == LIGHT or screenshots else (LAPTOP,):
                    _set_window(driver, width)
                    for page in pages:
                        driver.get(f"{server.origin}/{page}")
                        if page in players:
                            _set_player(report, driver, page, width, players[page])
                        if scheme == LIGHT:
                            pictures = driver.execute_async_script(INSPECT_PICTURES)
                        shown = driver.execute_script(INSPECT_PAGE, list(SUPPRESSIONS))
                        if self.axe and (scheme == LIGHT or width == LAPTOP):
                            rules = None if scheme == LIGHT else list(COLOUR_RULES)
                            result = driver.execute_async_script(RUN_AXE, list(FAILING_IMPACTS), rules)
                            self.axe_version = result.get("version", self.axe_version)
                            _check_accessibility(report, page, width, scheme, result)
                        if screenshots:
                            suffix = "" if scheme == LIGHT else f"-{scheme}"
                            shot = f"{posixpath.splitext(page)[0].replace('/', '-')}-{width}{suffix}.jpg"
                            _screenshot(driver, width, os.path.join(screenshots, shot))
                            written.add(shot)
                        if scheme == LIGHT and page in players:
                            moves = page == tried
                            _check_player(report, driver, page, width, players[page], set(shown["ids"]), moves)
                        elif scheme == LIGHT and shown["players"]:
                            report.fail(page, width, "the page shows a player whose run the check is not given")
                        failed, console = server.take_failures(), driver.get_log("browser")
                        _check_page(report, page, width, scheme, shown, failed, console)
                        if scheme == LIGHT:
                            _check_pictures(report, page, width, pictures)
                            targets["ids"][page] = set(shown["ids"])
                            targets["links"].setdefault(page, shown["links"])
                    if scheme == LIGHT and width == LAPTOP and pages:
                        driver.get(f"{server.origin}/{pages[0]}")
                        _check_search(report, driver, pages[0], searches)
                        for path, code in server.take_failures():
                            report.fail(
                                pages[0], LAPTOP, f"the request for {path} failed with status {code}, while searching"
                            )
            # A player reads nothing but its page, so it works from the files alone.
            if tried is not None:
                _set_scheme(driver, LIGHT)
                _set_window(driver, LAPTOP)
                driver.get(pathlib.Path(os.path.abspath(os.path.join(site, tried))).as_uri())
                ids = targets["ids"].get(tried, set())
                _check_player(report, driver, f"{tried} from file://", LAPTOP, players[tried], ids, moves=False)
            driver.get("about:blank")
            for path, code in server.take_failures():
                report.fail("the site", None, f"the request for {path} failed with status {code}")
        _check_links(report, server.origin, site, targets)
        _check_search_text(report, site)
        _check_not_found(report, site)
        if screenshots:
            for stale in set(os.listdir(screenshots)) - written:
                if stale.endswith((".png", ".jpg")):
                    os.remove(os.path.join(screenshots, stale))
        return report.failures
