#!/usr/bin/env python3
"""Draws the guide's pictures from the fact files that facts.py measures.

source: writes the Graphviz source of every picture, and the HTML table of every grid (a picture
        whose rows and columns a page shows as a table, which a screen reader and a search read), from
        the facts; the same facts give the same bytes, whatever Graphviz is installed.
svg:    draws each Graphviz source as SVG with dot, and fails where a picture shown at its own size
        is wider than the site's page column, 688 px, or has text smaller than 11 px. The same source
        and the same version of Graphviz give the same bytes.
"""

import argparse
import html
import os
import re
import subprocess
import sys

FONT = "DejaVu Sans"
MONO = "DejaVu Sans Mono"
INK = "#1a1a1a"
LINE = "#555555"
HEAD = "#dde6f0"
ALIVE = "#9cc3e6"
BORN = "#5b9bd5"
ENDED = "#e8a0a0"
NOTE = "#f3f3f3"


class DrawError(Exception):
    """Facts that cannot be drawn, or a Graphviz that cannot draw them as committed."""


def read_facts(directory, name):
    """Returns the lines of one fact file, each split into words."""
    with open(os.path.join(directory, name + ".txt"), encoding="utf-8") as facts:
        return [line.rstrip("\n") for line in facts if line.strip()]


def esc(text):
    """Escapes text for a Graphviz HTML label."""
    return html.escape(text, quote=True)


TEXT_PT = 13


def platform_caption(directory):
    """Returns the line that says on which platform a picture's facts were measured."""
    facts = {line.split(" ", 1)[0]: line.split(" ", 1)[1] for line in read_facts(directory, "platform")}
    return (
        f"Measured on {facts['machine']} {facts['system']}: {facts['abi']}, {facts['compiler']}, "
        f"{facts['library']}, {facts['libc']}"
    )


def picture_caption(directory):
    """Returns the platform's line as a picture's label, broken after the platform's name so that it
    fits a narrow picture."""
    first, rest = platform_caption(directory).split(": ", 1)
    return f'{esc(first)}:<br align="left"/>{esc(rest)}<br align="left"/>'


def graph(body, caption, rankdir="LR", ranksep="0.8"):
    """Wraps the statements of a picture in a graph with the common look, an opaque background and
    the caption below it, an HTML-like label (picture_caption's)."""
    return (
        f'digraph G {{\n  graph [bgcolor="white" pad="0.2" rankdir={rankdir} nodesep="0.4" ranksep="{ranksep}" '
        f'fontname="{FONT}" fontsize="{TEXT_PT}" fontcolor="{INK}" labelloc=b labeljust=l '
        f"label=<{caption}>];\n"
        f'  node [shape=plaintext fontname="{FONT}" fontsize="{TEXT_PT}" fontcolor="{INK}"];\n'
        f'  edge [color="{LINE}" fontname="{FONT}" fontsize="{TEXT_PT}" fontcolor="{INK}" arrowsize="0.8"];\n'
        f"{body}}}\n"
    )


def table(rows, border=0, spacing=0, padding=4):
    """Returns an HTML-like table of the given row strings."""
    return (
        f'<<table border="{border}" cellborder="1" cellspacing="{spacing}" cellpadding="{padding}" '
        f'color="{LINE}">{"".join(rows)}</table>>'
    )


def cell(text, bgcolor="white", port=None, align="left", span=1, rowspan=1, font=FONT, bold=False, italic=False):
    """Returns one table cell holding escaped text; newlines in the text become line breaks."""
    # dot measures every text in the proportional font; a monospaced text is wider, by up to an eighth.
    slack = (lambda part: "&#160;" * -(-len(part) // 8)) if font == MONO else (lambda part: "")
    parts = [esc(part) + slack(part) for part in text.split("\n")] if text else [" "]
    if len(parts) > 1 and align == "left":
        # Each line of a left-aligned cell is left-aligned by the break that ends it.
        content = "".join(part + '<br align="left"/>' for part in parts)
    else:
        content = "<br/>".join(parts)
    if bold:
        content = f"<b>{content}</b>"
    if italic:
        content = f"<i>{content}</i>"
    attributes = f'bgcolor="{bgcolor}" align="{align}" colspan="{span}" rowspan="{rowspan}"'
    if port:
        attributes += f' port="{port}"'
    return f'<td {attributes}><font face="{font}">{content}</font></td>'


def row(*cells):
    """Returns a table row of the given cells."""
    return "<tr>" + "".join(cells) + "</tr>"


# --- shapes-layout ------------------------------------------------------------------------------


def shapes_layout(directory):
    """Draws a Circle and a Rect field by field, each vptr pointing at the address point of its
    class's whole vtable below it, Shape's own table, and what the constructors store in the vptr,
    one table under the other."""
    sizes, fields, plain, unslotted, slotted = {}, {}, {}, {}, {}
    for line in read_facts(directory, "shapes-layout"):
        words = line.split()
        if words[0] == "class":
            sizes[words[1]] = int(words[3])
        elif words[0] == "field":
            fields.setdefault(words[1], []).append((int(words[4]), int(words[6]), words[2], words[8]))
        elif words[0] == "slot":
            slotted.setdefault(words[1], []).append(words[3])
        elif words[0] == "nonvirtual":
            plain.setdefault(words[1], []).append(words[2])
        elif words[0] == "virtual-without-slot":
            unslotted.setdefault(words[1], []).append(words[2])
    records, vtables, entries, steps = {}, {}, {}, {}
    compiler = "g++"
    for line in read_facts(directory, "shapes-vtables"):
        words = line.split()
        if words[1] != compiler:
            continue
        if words[0] == "record":
            records[words[2]] = {"size": int(words[4]), "align": int(words[6]), "data": int(words[8])}
        elif words[0] == "vtable":
            vtables[words[2]] = {
                "symbol": words[4],
                "entries": int(words[6]),
                "bytes": int(words[8]),
                "point": int(words[10]),
            }
        elif words[0] == "entry":
            entries.setdefault(words[2], []).append((int(words[3]), words[4:]))
    for line in read_facts(directory, "shapes-vptr"):
        words = line.split()
        if words[1] == compiler:
            steps.setdefault(words[2], []).append(words[4:])

    def vtable_node(name, title):
        """Returns the node of a class's whole vtable, its address point a port."""
        table_facts = vtables[name]
        rows = [
            row(cell(title, HEAD, span=2, align="center", bold=True)),
            row(
                cell(
                    f"{table_facts['symbol']}: {table_facts['entries']} entries, {table_facts['bytes']} bytes",
                    NOTE,
                    span=2,
                    align="center",
                    font=MONO,
                )
            ),
            row(cell("at", NOTE), cell("entry", NOTE)),
        ]
        for offset, what in entries[name]:
            if what[0] == "offset-to-top":
                text = f"offset to top: {what[1]}"
            elif what[0] == "typeinfo":
                text = f"typeinfo: {what[1]}"
            else:
                text = f"slot {what[1]}: {what[2]}"
            port = "point" if offset == table_facts["point"] else None
            rows.append(row(cell(str(offset), align="right"), cell(text, font=MONO, port=port)))
        return f"  {name}_vtable [group=column label={table(rows)}];\n"

    body = ""
    for name in ("Circle", "Rect"):
        record = records[name]
        rows = [
            row(
                cell(
                    f"a {name} object: {sizes[name]} bytes, alignment {record['align']}",
                    HEAD,
                    span=3,
                    align="center",
                    bold=True,
                )
            ),
            row(cell("offset", NOTE), cell("size", NOTE), cell("field", NOTE)),
        ]
        end = 0
        for offset, size, field, owner in fields[name]:
            if offset > end:
                rows.append(
                    row(
                        cell(str(end), align="right"),
                        cell(str(offset - end), align="right"),
                        cell("(padding)", italic=True),
                    )
                )
            what = field + (f" (from {owner})" if owner != name else "")
            if field == "vptr":
                what = f"vptr (from {owner}): {vtables[name]['symbol']} + {vtables[name]['point']}"
            rows.append(
                row(
                    cell(str(offset), align="right"),
                    cell(str(size), align="right"),
                    cell(what, port="vptr" if field == "vptr" else None, font=MONO),
                )
            )
            end = offset + size
        if sizes[name] > end:
            rows.append(
                row(
                    cell(str(end), align="right"),
                    cell(str(sizes[name] - end), align="right"),
                    cell(f"(tail padding: the size is a multiple\nof the alignment, {record['align']})", italic=True),
                )
            )
        body += f"  {name}_object [group=column label={table(rows)}];\n"
        body += vtable_node(name, f"the vtable of {name}")
        body += f"  {name}_object:vptr:e -> {name}_vtable:point:e [constraint=false];\n"
    body += vtable_node("Shape", "Shape's own vtable")

    construction = [row(cell("What the constructors store in the vptr\n(their machine code)", HEAD, bold=True))]
    for constructor in ("Shape::Shape", "Circle::Circle"):
        done = []
        for step in steps[constructor]:
            if step[0] == "call":
                done.append(f"calls {step[1]}")
            else:
                done.append(f"stores {step[1].replace('+', ' + ')}")
        construction.append(row(cell(f"{constructor}:\n  " + ",\n  then ".join(done), font=MONO)))
    construction.append(
        row(
            cell(
                "While Shape::Shape runs, the vptr holds Shape's own\n"
                "table, whose slots call __cxa_pure_virtual;\n"
                "Circle::Circle then replaces it with its own."
            )
        )
    )
    body += f"  construction [group=column label={table(construction)}];\n"

    nonvirtual = sorted({f for f in plain.get("Shape", []) if "::~" not in f})
    virtual_destructors = sorted(
        {f for name in slotted for f in slotted[name] if "::~" in f}
        | {f for name in unslotted for f in unslotted[name] if "::~" in f}
    )
    declared_destructors = sorted({f for name in plain for f in plain[name] if "::~" in f})
    counts = sorted({len(slotted[name]) for name in slotted})
    notes = [
        f"{counts[0]} virtual slots in every shape class,\nin the order in which Shape declares them."
        if len(counts) == 1
        else "Virtual slots per class: " + ", ".join(f"{n} {len(slotted[n])}" for n in slotted)
    ]
    if virtual_destructors:
        notes.append("Virtual destructors, with entries of their own: " + ", ".join(virtual_destructors))
    elif declared_destructors:
        notes.append("No destructor entry: " + ", ".join(declared_destructors) + " declared, not virtual.")
    else:
        notes.append("No destructor entry: every class has a destructor,\nthe implicit one, and none is virtual.")
    notes += [f"{f} is not virtual: it has no slot,\nand a call of it is bound when compiled." for f in nonvirtual]
    require_same_vtables(directory)
    notes.append("The tables as g++ lays them out;\nclang++'s are the same, entry for entry.")
    body += f"  notes [group=column label={table([row(cell(text, NOTE)) for text in notes])}];\n"
    # One table under the other in one column, each object above its class's vtable, so that the
    # picture is no wider than its widest table; each vptr's arrow runs down the column's right.
    body += "  Circle_object -> Circle_vtable -> Rect_object -> Rect_vtable [style=invis];\n"
    body += "  Rect_vtable -> Shape_vtable -> construction -> notes [style=invis];\n"
    return graph(body, picture_caption(directory), rankdir="TB", ranksep="0.35")


def require_same_vtables(directory):
    """Fails unless both compilers' vtables agree entry for entry, as the picture says."""
    by_compiler = {}
    for line in read_facts(directory, "shapes-vtables"):
        words = line.split()
        if words[0] != "build":
            by_compiler.setdefault(words[1], []).append(" ".join(words[:1] + words[2:]))
    tables = list(by_compiler.values())
    if len(tables) != 2 or tables[0] != tables[1]:
        raise DrawError("g++ and clang++ lay the vtables out differently: the picture says they agree")


# --- shapes-list --------------------------------------------------------------------------------


def shapes_list(directory):
    """Draws the list's chain of nodes from head down to the null pointer, each node's shape row
    pointing at its shape."""
    shapes, nodes, head = {}, {}, None
    for line in read_facts(directory, "shapes-list"):
        words = line.split()
        if words[0] == "shape":
            shapes[words[1]] = (words[2], [field.split("=") for field in words[3:]])
        elif words[0] == "node":
            nodes[words[1]] = (words[3], words[5])
        elif words[0] == "head":
            head = words[1]
    order = sorted(nodes, key=lambda n: int(n[1:]))
    head_rows = [row(cell("ListShapes, in main", HEAD, bold=True)), row(cell("head", port="head"))]
    body = f"  list [group=nodes label={table(head_rows)}];\n"
    chain, current = [], head
    while current != "null":
        if current in chain or current not in nodes:
            raise DrawError("the nodes do not form one chain from head")
        chain.append(current)
        current = nodes[current][1]
    body += f"  list:head:s -> block{head[1:]}:top:n;\n"
    for node in chain:
        shape, following = nodes[node]
        added = order.index(node) + 1
        next_cell = (
            cell("next: nullptr, the end of the chain", port="next", italic=True)
            if following == "null"
            else cell("next", port="next")
        )
        rows = [
            row(cell(f"Elem, from addShape call {added}", HEAD, port="top", bold=True)),
            row(cell("shape", port="shape")),
            row(next_cell),
        ]
        # The nodes in one column and the shapes in another, so that the picture is two tables wide.
        body += f"  block{node[1:]} [group=nodes label={table(rows)}];\n"
        kind, values = shapes[shape]
        fields = "\n".join(f"{field} = {value}" for field, value in values)
        shape_rows = [row(cell(kind, HEAD, bold=True, port="top")), row(cell(fields, font=MONO))]
        body += f"  block{shape[1:]} [group=shapes label={table(shape_rows)}];\n"
        body += f"  block{node[1:]}:shape:e -> block{shape[1:]}:top:w;\n"
        if following != "null":
            body += f"  block{node[1:]}:next:s -> block{following[1:]}:top:n;\n"
    return graph(body, picture_caption(directory), rankdir="TB")


# --- the pictures of the runs -------------------------------------------------------------------


def output_facts(facts):
    """Returns a run's output lines and the sizes of its write(2) calls, in order."""
    lines = [line.split(" ", 2)[2] for line in facts if line.startswith("line ")]
    writes = [int(line.split()[1]) for line in facts if line.startswith("write ")]
    return lines, writes


# --- the grids, drawn as HTML tables -------------------------------------------------------------


def grid_cell(text, kind=None, header=False, mono=False, italic=False, span=1, rowspan=1):
    """Returns one cell of a grid: its text escaped, each newline a line break, in a code span where
    MONO; KIND is the class that the site's style gives it ("number", "made", "alive", "ended",
    "phase", "write")."""
    content = "<br>".join(esc(part) for part in text.split("\n")) if text else ""
    if mono and content:
        content = f"<code>{content}</code>"
    if italic and content:
        content = f"<em>{content}</em>"
    tag = "th" if header else "td"
    attributes = ' scope="col"' if header and span == 1 else ""
    if kind:
        attributes += f' class="{kind}"'
    if span > 1:
        attributes += f' colspan="{span}"'
    if rowspan > 1:
        attributes += f' rowspan="{rowspan}"'
    return f"<{tag}{attributes}>{content}</{tag}>"


def life_cell(state):
    """Returns an object's cell in a row of a lifetime grid: state is "made", "ended", "alive" or
    None. A living object's cell is shaded, and says "alive" to a reader who hears the table."""
    if state == "made":
        return grid_cell("made", "made")
    if state == "ended":
        return grid_cell("destroyed", "ended")
    if state == "alive":
        return '<td class="alive"><span class="grid-hidden">alive</span></td>'
    return "<td></td>"


def grid(caption, head, rows, foot):
    """Returns a grid as an HTML table, one row a line, with its caption, its heading row and its
    rows, and after it a paragraph of the FOOT lines (the note and the platform)."""
    return (
        "\n".join(
            [
                '<table class="grid">',
                f"<caption>{esc(caption)}</caption>",
                f"<thead><tr>{''.join(head)}</tr></thead>",
                "<tbody>",
                *(f"<tr>{''.join(cells)}</tr>" for cells in rows),
                "</tbody>",
                "</table>",
                f'<p class="grid-note">{"<br>".join(esc(line) for line in foot)}</p>',
            ]
        )
        + "\n"
    )


def line_starts(lines):
    """Returns the byte position at which each output line starts, and the position after the last."""
    starts, position = [], 0
    for text in lines:
        starts.append(position)
        position += len(text.encode()) + 1
    return starts + [position]


# --- counter-lifetimes --------------------------------------------------------------------------

EVENT_RE = re.compile(
    r"^(new|copy|end) (#\d+)(?: (automatic|free-store))?(?: of (#\d+))? index (-?\d+) "
    r"produced (\d+) (\d+) written (\d+) (\d+)$"
)


def counter_lifetimes(directory):
    """Draws a row for each output line and each silent construction, a column for each object,
    named as the driver names it."""
    facts = read_facts(directory, "counter-lifetimes")
    lines, writes = output_facts(facts)
    events = [EVENT_RE.match(line) for line in facts if re.match(r"^(new|copy|end) ", line)]
    if None in events:
        raise DrawError("an object event cannot be read")
    starts = line_starts(lines)
    objects = {}
    for event in events:
        kind, ident = event.group(1), event.group(2)
        if kind != "end":
            objects[ident] = {
                "storage": event.group(3),
                "source": event.group(4),
                "index": event.group(5),
                "born": event,
                "ended": None,
            }
        else:
            objects[ident]["ended"] = event
    order = list(objects)
    names = dict(line.split()[1:3] for line in facts if line.startswith("name "))
    if set(names) != set(order):
        raise DrawError("the objects of the trace and the driver's names for them do not match")

    # The timeline: each output line is a row; constructions that write nothing between the same
    # two lines share a row of their own.
    timeline, done = [], 0
    for event in events:
        kind, ident = event.group(1), event.group(2)
        before, after = int(event.group(6)), int(event.group(7))
        while done < len(lines) and starts[done + 1] <= before:
            timeline.append({"number": done + 1, "text": lines[done], "changes": {}})
            done += 1
        change = "ended" if kind == "end" else "made"
        if after > before:
            # The object's own message is the line it writes.
            timeline.append({"number": done + 1, "text": lines[done], "changes": {ident: change}})
            done += 1
        elif timeline and timeline[-1]["number"] is None:
            timeline[-1]["changes"][ident] = change
        else:
            timeline.append({"number": None, "text": None, "changes": {ident: change}})
    timeline += [{"number": n + 1, "text": lines[n], "changes": {}} for n in range(done, len(lines))]

    header = [grid_cell("line", "number", header=True), grid_cell("standard output, in order", header=True)]
    for ident in order:
        info = objects[ident]
        storage = "free store" if info["storage"] == "free-store" else "automatic"
        header.append(grid_cell(f"{names[ident]}\nindex {info['index']}\n{storage}", "object", header=True))
    header.append(grid_cell("alive after", "number", header=True))
    rows, alive = [], set()
    for entry in timeline:
        changes = entry["changes"]
        if entry["number"] is None:
            made = " and ".join(names[ident] for ident in changes)
            cells = [grid_cell(""), grid_cell(f"({made} made: nothing written)", italic=True)]
        else:
            cells = [grid_cell(str(entry["number"]), "number"), grid_cell(entry["text"], mono=True)]
        for ident in order:
            state = changes.get(ident) or ("alive" if ident in alive else None)
            if state == "made":
                alive.add(ident)
            elif state == "ended":
                alive.discard(ident)
            cells.append(life_cell(state))
        cells.append(grid_cell(str(len(alive)), "number"))
        rows.append(cells)
    total = starts[-1]
    written_by_objects = max(int(event.group(9)) for event in events)
    where = (
        "after the last object is gone, at exit"
        if written_by_objects == 0
        else f"{written_by_objects} bytes of them while objects are alive"
    )
    # The traced run writes to a file; on a terminal glibc sends the text line by line.
    terminal = [line for line in read_facts(directory, "run-counter-demo") if line.startswith("terminal-write ")]
    each = ", one for each line" if len(terminal) == len(lines) else ""
    note = (
        f"{len(lines)} lines, {total} bytes. To a file or a pipe, they leave in {len(writes)} write "
        f"call{'s' if len(writes) != 1 else ''} ({', '.join(map(str, writes))} bytes), {where}; "
        f"to a terminal, in {len(terminal)} write call{'s' if len(terminal) != 1 else ''}{each}."
    )
    caption = "Every ManyObj of counter-demo against the output lines: when each is made, alive and destroyed"
    return grid(caption, header, rows, [note, platform_caption(directory)])


# --- singleton-phases ---------------------------------------------------------------------------


def exit_facts(directory):
    """Returns what gdb saw of singleton-demo's exit: {number: (function, " of OBJECT in FILE" or "")}
    of the registrations, the registrations' numbers in the order they run, the writes at exit as
    (bytes, number of the registration that made it, or None), and the writes on a terminal as
    (bytes, [phase words])."""
    registrations, runs, exit_writes, terminal = {}, [], [], []
    for line in read_facts(directory, "singleton-exit"):
        words = line.split()
        registered = re.match(r"^register (\d+) (.+?) object (none|\S+ of \S+)$", line)
        if registered:
            target = "" if registered.group(3) == "none" else " of " + registered.group(3).replace(" of ", " in ")
            registrations[registered.group(1)] = (registered.group(2), target)
        elif words[0] == "run":
            runs.append(words[1])
        elif words[0] == "write":
            exit_writes.append((int(words[1]), words[3] if words[2] == "by" else None))
        elif words[0] == "terminal-write":
            terminal.append((int(words[1]), words[2:]))
    return registrations, runs, exit_writes, terminal


def singleton_phases(directory):
    """Draws each line in the phase that writes it, beside the write(2) call that carries it to a
    file and the one that carries it to a terminal."""
    facts = read_facts(directory, "singleton-phases")
    lines, writes = output_facts(facts)
    marks = {}
    for line in facts:
        match = re.match(r"^main (begins|returns) produced (\d+) written (\d+)$", line)
        if match:
            marks[match.group(1)] = (int(match.group(2)), int(match.group(3)))
    registrations, _, exit_writes, terminal = exit_facts(directory)
    starts = line_starts(lines)
    phases = ["before main:\ndynamic initialisation", "main", "after main returns:\nthe exit handlers"]

    def phase_of(position, kind):
        """Returns the phase in which the output reached the position; kind 0 counts bytes
        produced, kind 1 bytes written."""
        if position <= marks["begins"][kind]:
            return 0
        return 1 if position <= marks["returns"][kind] else 2

    line_phase = [phase_of(starts[i + 1], 0) for i in range(len(lines))]
    write_ends, position = [], 0
    for size in writes:
        position += size
        write_ends.append(position)
    write_phase = [phase_of(end, 1) for end in write_ends]
    late = [w for w, phase in enumerate(write_phase) if phase == 2]
    if [writes[w] for w in late] != [size for size, _ in exit_writes]:
        raise DrawError("the writes after main returns and those that gdb sees at exit differ")
    made_by = {w: handler for w, (_, handler) in zip(late, exit_writes)}
    line_write = [next(w for w, end in enumerate(write_ends) if starts[i + 1] <= end) for i in range(len(lines))]
    terminal_ends = [sum(size for size, _ in terminal[: w + 1]) for w in range(len(terminal))]
    if not terminal or terminal_ends[-1] != starts[-1]:
        raise DrawError("the writes that gdb sees on a terminal do not carry the output")
    line_terminal = [next(w for w, end in enumerate(terminal_ends) if starts[i + 1] <= end) for i in range(len(lines))]

    def terminal_cell(w):
        """Returns the cell of the terminal's write W: its size and the phase gdb saw it made in."""
        size, phase = terminal[w]
        if phase[0] == "by":
            made = f"after main returns,\nby exit handler {phase[1]}:\n" f"{registrations[phase[1]][0].split('::')[-1]}"
        else:
            made = {"before-main": "before main", "in-main": "in main", "after-main": "after main returns"}[phase[0]]
        return grid_cell(f"write {w + 1}: {size} bytes,\nmade {made}", "write", rowspan=line_terminal.count(w))

    head = [
        grid_cell("phase", header=True),
        grid_cell("line", "number", header=True),
        grid_cell("written to the stream buffer", header=True),
        grid_cell("to a file: the write call that carries it", header=True),
        grid_cell("on a terminal: the write call that carries it", header=True),
    ]
    rows = []
    for i, text in enumerate(lines):
        cells = []
        if i == 0 or line_phase[i] != line_phase[i - 1]:
            span = line_phase.count(line_phase[i])
            cells.append(grid_cell(phases[line_phase[i]], "phase", rowspan=span))
        cells += [grid_cell(str(i + 1), "number"), grid_cell(text, mono=True)]
        if i == 0 or line_write[i] != line_write[i - 1]:
            w = line_write[i]
            made = ["before main", "in main", "after main returns"][write_phase[w]]
            what = f"write {w + 1}: {writes[w]} bytes,\nmade {made}"
            if made_by.get(w):
                what += f",\nby exit handler {made_by[w]}:\n{registrations[made_by[w]][0].split('::')[-1]}"
            cells.append(grid_cell(what, "write", rowspan=line_write.count(w)))
        if i == 0 or line_terminal[i] != line_terminal[i - 1]:
            cells.append(terminal_cell(line_terminal[i]))
        rows.append(cells)
    caption = "Each line of singleton-demo in the phase that writes it, and the write calls that carry it"
    return grid(caption, head, rows, [platform_caption(directory)])


def singleton_exits(directory):
    """Draws the exit-time registrations in the order they are made, with the place of each in the
    order they run."""
    registrations, runs, _, _ = exit_facts(directory)
    order_head = [
        grid_cell("registered", "number", header=True),
        grid_cell("function (and the object it destroys)", header=True),
        grid_cell("runs", "number", header=True),
    ]
    order = []
    for number, (function, target) in registrations.items():
        order.append(
            [
                grid_cell(f"{number}.", "number"),
                grid_cell(function + target, mono=True),
                grid_cell(f"{runs.index(number) + 1}.", "number"),
            ]
        )
    return grid(
        "The functions registered to run at exit (__cxa_atexit), in the order of their registration",
        order_head,
        order,
        ["The handlers run in the reverse order of their registration.", platform_caption(directory)],
    )


# --- complex-calls ------------------------------------------------------------------------------


def complex_calls(directory):
    """Draws the driver's calls in order, as the tracing Complex numbers its objects (#1, #2, ...),
    a column for each object's life, and the lines they write."""
    facts = read_facts(directory, "complex-calls")
    lines, writes = output_facts(facts)
    calls = [re.sub(r" \[pending \d+\]$", "", line[len("call ") :]) for line in facts if line.startswith("call ")]
    names, prints = {}, 0
    for call in calls:
        match = re.match(r"^print (#\d+)$", call)
        if match:
            names.setdefault(match.group(1), lines[prints].split("=")[0])
            prints += 1
    if prints != len(lines) or len(writes) != len(lines):
        raise DrawError("the prints, the lines and the write(2) calls do not match")
    born, ended, order = {}, {}, []
    for i, call in enumerate(calls):
        for ident in re.findall(r"#\d+", call):
            if ident not in born:
                # An object first seen as an operand was made inside the call before: the sum of a +.
                made_here = call.endswith("-> " + ident)
                born[ident] = i if made_here else i - 1
                order.append(ident)
        if call.startswith("~"):
            ended[call[1:]] = i
    for ident in order:
        names.setdefault(ident, "temporary")

    # A temporary's column is headed by its number alone, the caption saying which are temporaries,
    # and a print's line stands under its call, so that the grid fits the page's column.
    header = [
        grid_cell("call", "number", header=True),
        grid_cell("what the driver calls, and the line it prints", header=True),
    ]
    header += [
        grid_cell(ident if names[ident] == "temporary" else f"{ident}\n{names[ident]}", "object", header=True)
        for ident in order
    ]
    rows, prints = [], 0
    for i, call in enumerate(calls):
        text = call
        text += "".join(f" -> {ident}" for ident in order if born[ident] == i and ident not in call)
        if call.startswith("print "):
            text += f"\nline {prints + 1}: {lines[prints]} ({writes[prints]} bytes)"
            prints += 1
        cells = [grid_cell(str(i + 1), "number"), grid_cell(text, mono=True)]
        for ident in order:
            if born[ident] == i:
                cells.append(life_cell("made"))
            elif ended.get(ident) == i:
                cells.append(life_cell("ended"))
            else:
                cells.append(life_cell("alive" if born[ident] < i < ended.get(ident, len(calls)) else None))
        rows.append(cells)
    temporaries = [ident for ident in order if names[ident] == "temporary"]
    caption = (
        "The calls of complex-demo's driver in order, with the number that the tracing Complex gives each object, and each"
        f" object's life; {join_words(temporaries)} {'are temporaries' if len(temporaries) > 1 else 'is a temporary'}"
    )
    note = "Each line that a print writes is flushed by std::endl, in a write call of its own."
    return grid(caption, header, rows, [note, platform_caption(directory)])


def join_words(words):
    """Returns the words joined as a sentence lists them: "a", "a and b", "a, b and c"."""
    return words[0] if len(words) == 1 else ", ".join(words[:-1]) + " and " + words[-1]


# The pictures that dot draws, by name, and the grids that the pages show as HTML tables.
PICTURES = {
    "shapes-layout": shapes_layout,
    "shapes-list": shapes_list,
}
GRIDS = {
    "counter-lifetimes": counter_lifetimes,
    "singleton-phases": singleton_phases,
    "singleton-exits": singleton_exits,
    "complex-calls": complex_calls,
}


# The dot that the build found, as the build's registration passes it.
DOT = os.environ.get("OBJECTDEMOS_DOT") or "dot"

# The page column of the guide's site at a laptop's width, 1280 px, into which every picture fits at
# its own size, and the smallest text a reader is given in it.
COLUMN_PX = 688
SMALLEST_TEXT_PX = 11
PX_PER_PT = 4 / 3


def legibility_problem(svg):
    """Returns what keeps an SVG shown at its own size from fitting the page column with text large
    enough to read, or None where nothing does."""
    width_px = float(re.search(r'<svg width="([\d.]+)pt"', svg).group(1)) * PX_PER_PT
    sizes = [float(size) * PX_PER_PT for size in re.findall(r'font-size="([\d.]+)"', svg)]
    if width_px > COLUMN_PX:
        return f"it is {width_px:.0f} px wide, wider than the page column ({COLUMN_PX} px): lay it out narrower"
    if min(sizes) < SMALLEST_TEXT_PX:
        return f"its smallest text is {min(sizes):.1f} px, less than {SMALLEST_TEXT_PX} px: draw it larger"
    return None


def draw_svg(name, source):
    """Returns the SVG that dot draws from a picture's source. Lines that dot writes on standard
    error without failing (such as Fontconfig's, where no font cache can be written) are passed on."""
    env = dict(os.environ, LC_ALL="C")
    try:
        done = subprocess.run([DOT, "-Tsvg"], input=source.encode(), capture_output=True, check=False, env=env)
    except FileNotFoundError as error:
        raise DrawError("dot not found: install Graphviz (its Debian package is in tools/requirements.txt)") from error
    svg = done.stdout.decode()
    if done.returncode != 0 or "</svg>" not in svg:
        raise DrawError(f"dot cannot draw {name} (status {done.returncode}):\n{done.stderr.decode()}")
    for line in done.stderr.decode().splitlines():
        print(f"draw.py: dot, drawing {name}: {line}", file=sys.stderr)
    return svg


def write_file(path, text):
    """Writes a file of the output folder."""
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    source = commands.add_parser("source", help="write the Graphviz source of every picture and the HTML of every grid")
    source.add_argument("facts", help="the folder of the fact files")
    source.add_argument("out", help="the folder for NAME.dot and NAME.html")
    svg = commands.add_parser("svg", help="draw every picture's Graphviz source as SVG")
    svg.add_argument("sources", help="the folder of NAME.dot")
    svg.add_argument("out", help="the folder for NAME.svg")
    args = parser.parse_args()
    try:
        os.makedirs(args.out, exist_ok=True)
        if args.command == "source":
            for name, draw in PICTURES.items():
                write_file(os.path.join(args.out, name + ".dot"), draw(args.facts))
            for name, draw in GRIDS.items():
                write_file(os.path.join(args.out, name + ".html"), draw(args.facts))
            return 0
        for name in PICTURES:
            with open(os.path.join(args.sources, name + ".dot"), encoding="utf-8") as dot_source:
                picture = draw_svg(name, dot_source.read())
            problem = legibility_problem(picture)
            if problem:
                raise DrawError(f"{name}: {problem}")
            write_file(os.path.join(args.out, name + ".svg"), picture)
    except (DrawError, OSError, KeyError, ValueError) as error:
        print(f"draw.py: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
