#!/usr/bin/env python3
"""Extracts the clause labels of a C++ working draft's LaTeX sources, one label a line with the
clause's title, sorted, so that the guide's checker knows every label the pages may cite.

    clauses.py DRAFT_DIR OUTPUT    e.g. clauses.py reference/c++17 tools/docs/generated/clauses/c++17.txt

A clause starts with \\rSecN[label]{Title} in the draft's sources.
"""

import os
import re
import sys

SECTION = re.compile(r"\\rSec[0-9]\[([^\]]+)\]\{(.*)\}")


def plain_title(title):
    """Returns the clause title without its LaTeX markup."""
    title = re.sub(r"\\[a-zA-Z]+\{([^{}]*)\}", r"\1", title)
    title = re.sub(r"\\([#&_%{} ])", r"\1", title)
    return re.sub(r"\\[a-zA-Z]+ ?", "", title).strip()


def labels(draft):
    """Returns {label: title} of every clause in the draft's .tex files."""
    found = {}
    for name in sorted(os.listdir(draft)):
        if not name.endswith(".tex"):
            continue
        with open(os.path.join(draft, name), encoding="utf-8") as source:
            for line in source:
                match = SECTION.search(line)
                if match:
                    found.setdefault(match.group(1), plain_title(match.group(2).rstrip("%")))
    return found


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    found = labels(argv[1])
    if not found:
        print(f"clauses.py: no clause label in {argv[1]}", file=sys.stderr)
        return 1
    with open(argv[2], "w", encoding="utf-8", newline="\n") as out:
        out.writelines(f"{label}\t{title}\n" for label, title in sorted(found.items()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
