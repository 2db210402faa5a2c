#!/usr/bin/env python3
"""Draws the guide's pictures from the fact files that facts.py measures.

Usage: draw.py FACTS_DIR OUT_DIR

Each picture is a Graphviz graph turned into SVG by dot. The same facts and the same version of
Graphviz give the same bytes, so a committed picture can be checked against its facts.
"""

import html
import os
import re
import subprocess
import sys

GRAPHVIZ_VERSION = "2.43.0"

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


def graph(body, rankdir="LR"):
    """Wraps the statements of a picture in a graph with the common look and an opaque background."""
    return (f'digraph G {{\n  graph [bgcolor="white" pad="0.3" rankdir={rankdir} nodesep="0.4" ranksep="0.8" '
            f'fontname="{FONT}" fontcolor="{INK}"];\n'
            f'  node [shape=plaintext fontname="{FONT}" fontsize="12" fontcolor="{INK}"];\n'
            f'  edge [color="{LINE}" fontname="{FONT}" fontsize="11" fontcolor="{INK}" arrowsize="0.8"];\n'
            f'{body}}}\n')


def table(rows, border=0, spacing=0, padding=5):
    """Returns an HTML-like table of the given row strings."""
    return (f'<<table border="{border}" cellborder="1" cellspacing="{spacing}" cellpadding="{padding}" '
            f'color="{LINE}">{"".join(rows)}</table>>')


def cell(text, bgcolor="white", port=None, align="left", span=1, rowspan=1, font=FONT, bold=False, italic=False):
    """Returns one table cell holding escaped text; newlines in the text become line breaks."""
    content = "<br/>".join(esc(part) for part in text.split("\n")) if text else " "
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

def shapes_layout(facts):
    """Draws a Circle and a Rect field by field, and their vtables, each vptr pointing at its vtable."""
    sizes, fields, slots, plain, unslotted = {}, {}, {}, {}, {}
    for line in facts:
        words = line.split()
        if words[0] == "class":
            sizes[words[1]] = int(words[3])
        elif words[0] == "field":
            fields.setdefault(words[1], []).append((int(words[4]), int(words[6]), words[2], words[8]))
        elif words[0] == "slot":
            slots.setdefault(words[1], []).append((int(words[2]), words[3]))
        elif words[0] == "nonvirtual":
            plain.setdefault(words[1], []).append(words[2])
        elif words[0] == "virtual-without-slot":
            unslotted.setdefault(words[1], []).append(words[2])
    body = ""
    for name in ("Circle", "Rect"):
        vptr_size = next(size for _, size, field, _ in fields[name] if field == "vptr")
        rows = [row(cell(f"a {name} object: {sizes[name]} bytes", HEAD, span=3, align="center", bold=True)),
                row(cell("offset", NOTE), cell("size", NOTE), cell("field", NOTE))]
        end = 0
        for offset, size, field, owner in fields[name]:
            if offset > end:
                rows.append(row(cell(str(end), align="right"), cell(str(offset - end), align="right"),
                                cell("(padding)", italic=True)))
            what = field + (f" (from {owner})" if owner != name else "")
            if field == "vptr":
                what += ": the vtable's address"
            rows.append(row(cell(str(offset), align="right"), cell(str(size), align="right"),
                            cell(what, port="vptr" if field == "vptr" else None, font=MONO if field != "vptr" else FONT)))
            end = offset + size
        if sizes[name] > end:
            rows.append(row(cell(str(end), align="right"), cell(str(sizes[name] - end), align="right"),
                            cell(f"(padding: the size is a multiple of the vptr's {vptr_size})", italic=True)))
        body += f"  {name}_object [label={table(rows)}];\n"

        rows = [row(cell(f"the vtable of {name}", HEAD, span=3, align="center", bold=True)),
                row(cell("slot", NOTE), cell("at", NOTE), cell("the function a virtual call runs", NOTE))]
        for slot, function in sorted(slots[name]):
            rows.append(row(cell(str(slot), align="right", port=f"slot{slot}"),
                            cell(f"+{slot * vptr_size}", align="right"), cell(function, font=MONO)))
        body += f"  {name}_vtable [label={table(rows)}];\n"
        body += f"  {name}_object:vptr:e -> {name}_vtable:slot0:w;\n"
    nonvirtual = sorted({f for f in plain.get("Shape", []) if "::~" not in f})
    virtual_destructors = sorted({f for name in slots for _, f in slots[name] if "::~" in f}
                                 | {f for name in unslotted for f in unslotted[name] if "::~" in f})
    plain_destructors = sorted({f for name in plain for f in plain[name] if "::~" in f})
    counts = sorted({len(slots[name]) for name in slots})
    notes = [f"{counts[0]} virtual slots in every shape class, in the order in which Shape declares them."
             if len(counts) == 1 else "Virtual slots per class: " + ", ".join(f"{n} {len(slots[n])}" for n in slots)]
    if virtual_destructors:
        notes.append("Virtual destructors, with slots of their own: " + ", ".join(virtual_destructors))
    elif plain_destructors:
        notes.append("No destructor slot: " + ", ".join(plain_destructors) + " not virtual.")
    else:
        notes.append("No destructor slot: no class declares a destructor.")
    notes += [f"{f} is not virtual: it has no slot, and a call of it is bound when compiled." for f in nonvirtual]
    body += f"  notes [label={table([row(cell(text, NOTE)) for text in notes])}];\n"
    # Circle above Rect, the notes below both vtables.
    body += "  {rank=same; Circle_object -> Rect_object [style=invis]; }\n"
    body += "  {rank=same; Circle_vtable -> Rect_vtable -> notes [style=invis]; }\n"
    return graph(body)


# --- shapes-list --------------------------------------------------------------------------------

def shapes_list(facts):
    """Draws the list's chain of nodes from head to the null end, each node pointing at its shape."""
    shapes, nodes, head = {}, {}, None
    for line in facts:
        words = line.split()
        if words[0] == "shape":
            shapes[words[1]] = (words[2], [field.split("=") for field in words[3:]])
        elif words[0] == "node":
            nodes[words[1]] = (words[3], words[5])
        elif words[0] == "head":
            head = words[1]
    order = sorted(nodes, key=lambda n: int(n[1:]))
    body = f'  list [label={table([row(cell("ListShapes, in main", HEAD, bold=True)), row(cell("head", port="head"))])}];\n'
    chain, current = [], head
    while current != "null":
        if current in chain or current not in nodes:
            raise DrawError("the nodes do not form one chain from head")
        chain.append(current)
        current = nodes[current][1]
    body += f"  list:head:e -> block{head[1:]}:top:w [label=\"  \"];\n"
    for node in chain:
        shape, following = nodes[node]
        added = order.index(node) + 1
        rows = [row(cell(f"Elem, from addShape call {added}", HEAD, port="top", bold=True)),
                row(cell("shape", port="shape")), row(cell("next", port="next"))]
        body += f"  block{node[1:]} [label={table(rows)}];\n"
        kind, values = shapes[shape]
        fields = ", ".join(f"{label[0]} = {value}" for label, value in values)
        body += f'  block{shape[1:]} [label={table([row(cell(kind, HEAD, bold=True)), row(cell(fields, font=MONO))])}];\n'
        body += f"  {{rank=same; block{node[1:]} -> block{shape[1:]}; }}\n"
        target = "null_end" if following == "null" else f"block{following[1:]}:top:w"
        body += f"  block{node[1:]}:next:e -> {target};\n"
    body += '  null_end [label="null" shape=box style="rounded,filled" fillcolor="#f3f3f3"];\n'
    return graph(body)


# --- the pictures of the runs -------------------------------------------------------------------

def output_facts(facts):
    """Returns a run's output lines and the sizes of its write(2) calls, in order."""
    lines = [line.split(" ", 2)[2] for line in facts if line.startswith("line ")]
    writes = [int(line.split()[1]) for line in facts if line.startswith("write ")]
    return lines, writes


def life_cell(state):
    """Returns an object's cell in a row of a lifetime table: state is "made", "ended", "alive" or None."""
    if state == "made":
        return cell("made", BORN, align="center")
    if state == "ended":
        return cell("destroyed", ENDED, align="center")
    return cell("", ALIVE if state == "alive" else "white")


def line_starts(lines):
    """Returns the byte position at which each output line starts, and the position after the last."""
    starts, position = [], 0
    for text in lines:
        starts.append(position)
        position += len(text.encode()) + 1
    return starts + [position]


# --- counter-lifetimes --------------------------------------------------------------------------

EVENT_RE = re.compile(r"^(new|copy|end) (#\d+)(?: (automatic|free-store))?(?: of (#\d+))? index (-?\d+) "
                      r"produced (\d+) (\d+) written (\d+) (\d+)$")


def counter_lifetimes(facts):
    """Draws a row for each output line and each silent construction, a column for each object."""
    lines, writes = output_facts(facts)
    events = [EVENT_RE.match(line) for line in facts if re.match(r"^(new|copy|end) ", line)]
    if None in events:
        raise DrawError("an object event cannot be read")
    starts = line_starts(lines)
    objects = {}
    for event in events:
        kind, ident = event.group(1), event.group(2)
        if kind != "end":
            objects[ident] = {"storage": event.group(3), "source": event.group(4), "index": event.group(5),
                              "born": event, "ended": None}
        else:
            objects[ident]["ended"] = event
    order = list(objects)
    position = {event.group(0): i for i, event in enumerate(events)}

    def encloses(outer, inner):
        """Tells whether the outer object is made before the inner one and destroyed after it."""
        return (position[outer["born"].group(0)] < position[inner["born"].group(0)]
                and position[outer["ended"].group(0)] > position[inner["ended"].group(0)])

    names = {}
    counts = {"inner": 0, "free store": 0}
    for ident in order:
        info = objects[ident]
        if info["source"]:
            names[ident] = f"copy of {names[info['source']]}"
        elif info["storage"] == "free-store":
            counts["free store"] += 1
            names[ident] = f"free store {counts['free store']}"
        elif any(encloses(objects[o], info) for o in order if objects[o]["storage"] == "automatic"
                 and not objects[o]["source"]):
            counts["inner"] += 1
            names[ident] = f"inner {counts['inner']}"
        else:
            names[ident] = "outer"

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

    header = [cell("line", HEAD, bold=True), cell("standard output, in order", HEAD, bold=True)]
    for ident in order:
        info = objects[ident]
        storage = "free store" if info["storage"] == "free-store" else "automatic"
        header.append(cell(f"{names[ident]}\nindex {info['index']}\n{storage}", HEAD, align="center", bold=True))
    header.append(cell("alive\nafter", HEAD, bold=True))
    rows, alive = [row(*header)], set()
    for entry in timeline:
        changes = entry["changes"]
        if entry["number"] is None:
            made = " and ".join(names[ident] for ident in changes)
            cells = [cell(""), cell(f"({made} made: nothing written)", italic=True)]
        else:
            cells = [cell(str(entry["number"]), align="right"), cell(entry["text"], font=MONO)]
        for ident in order:
            state = changes.get(ident) or ("alive" if ident in alive else None)
            if state == "made":
                alive.add(ident)
            elif state == "ended":
                alive.discard(ident)
            cells.append(life_cell(state))
        cells.append(cell(str(len(alive)), align="right"))
        rows.append(row(*cells))
    total = starts[-1]
    written_by_objects = max(int(event.group(9)) for event in events)
    where = ("after the last object is gone, at exit" if written_by_objects == 0
             else f"{written_by_objects} bytes of them while objects are alive")
    caption = (f"{len(lines)} lines, {total} bytes, reach standard output in {len(writes)} write(2) "
               f"call{'s' if len(writes) != 1 else ''} ({', '.join(map(str, writes))} bytes), {where}")
    rows.append(row(cell(caption, NOTE, span=len(order) + 3)))
    return graph(f"  lifetimes [label={table(rows)}];\n")


# --- singleton-phases ---------------------------------------------------------------------------

def singleton_phases(facts):
    """Draws each line in the phase that writes it, beside the write(2) call that carries it."""
    lines, writes = output_facts(facts)
    marks = {}
    for line in facts:
        match = re.match(r"^main (begins|returns) produced (\d+) written (\d+)$", line)
        if match:
            marks[match.group(1)] = (int(match.group(2)), int(match.group(3)))
    starts = line_starts(lines)
    phases = ["static initialisation, before main", "main", "static destruction, after main returns"]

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
    line_write = [next(w for w, end in enumerate(write_ends) if starts[i + 1] <= end) for i in range(len(lines))]
    rows = [row(cell("phase", HEAD, bold=True), cell("line", HEAD, bold=True),
                cell("written to the stream buffer", HEAD, bold=True),
                cell("the write(2) call that carries it", HEAD, bold=True))]
    for i, text in enumerate(lines):
        cells = []
        if i == 0 or line_phase[i] != line_phase[i - 1]:
            span = line_phase.count(line_phase[i])
            cells.append(cell(phases[line_phase[i]], NOTE, rowspan=span, bold=True))
        cells += [cell(str(i + 1), align="right"), cell(text, font=MONO)]
        if i == 0 or line_write[i] != line_write[i - 1]:
            w = line_write[i]
            made = phases[phase_of(write_ends[w], 1)].split(",")[0]
            cells.append(cell(f"write {w + 1}: {writes[w]} bytes, made in {made}", ALIVE,
                              rowspan=line_write.count(w)))
        rows.append(row(*cells))
    return graph(f"  phases [label={table(rows)}];\n")


# --- complex-calls ------------------------------------------------------------------------------

def complex_calls(facts):
    """Draws the driver's calls in order, a column for each object's life, and the lines they write."""
    lines, writes = output_facts(facts)
    calls = [re.sub(r" \[pending \d+\]$", "", line[len("call "):]) for line in facts if line.startswith("call ")]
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
    temporaries = 0
    for ident in order:
        if ident not in names:
            temporaries += 1
            names[ident] = f"temporary {temporaries}"

    def text_of(call):
        return re.sub(r"#\d+", lambda m: names[m.group(0)], call)

    header = [cell("call", HEAD, bold=True), cell("what the driver does", HEAD, bold=True)]
    header += [cell(names[ident], HEAD, align="center", bold=True) for ident in order]
    header += [cell("line written, flushed by std::endl", HEAD, bold=True), cell("write(2)", HEAD, bold=True)]
    rows, prints = [row(*header)], 0
    for i, call in enumerate(calls):
        text = text_of(call).replace(" -> ", " makes ")
        text += "".join(f" makes {names[ident]}" for ident in order if born[ident] == i and ident not in call)
        cells = [cell(str(i + 1), align="right"), cell(text, font=MONO)]
        for ident in order:
            if born[ident] == i:
                cells.append(life_cell("made"))
            elif ended.get(ident) == i:
                cells.append(life_cell("ended"))
            else:
                cells.append(life_cell("alive" if born[ident] < i < ended.get(ident, len(calls)) else None))
        if call.startswith("print "):
            cells += [cell(f"{prints + 1}: {lines[prints]}", font=MONO), cell(f"{writes[prints]} bytes", align="right")]
            prints += 1
        else:
            cells += [cell(""), cell("")]
        rows.append(row(*cells))
    return graph(f"  calls [label={table(rows)}];\n")


PICTURES = {
    "shapes-layout": shapes_layout,
    "shapes-list": shapes_list,
    "counter-lifetimes": counter_lifetimes,
    "singleton-phases": singleton_phases,
    "complex-calls": complex_calls,
}


# The dot that the build found, as the build's registration passes it.
DOT = os.environ.get("OBJECTDEMOS_DOT") or "dot"


def graphviz_version():
    """Returns the version that dot reports, e.g. "2.43.0"."""
    try:
        done = subprocess.run([DOT, "-V"], capture_output=True, text=True, check=False)
    except FileNotFoundError as error:
        raise DrawError("dot not found: install Graphviz (Debian package graphviz)") from error
    match = re.search(r"version (\S+)", done.stderr + done.stdout)
    return match.group(1) if match else "unknown"


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    facts_dir, out_dir = sys.argv[1], sys.argv[2]
    try:
        version = graphviz_version()
        if version != GRAPHVIZ_VERSION:
            raise DrawError(f"dot is Graphviz {version}; the pictures are drawn with Graphviz {GRAPHVIZ_VERSION}, "
                            "whose output they must match byte for byte")
        os.makedirs(out_dir, exist_ok=True)
        for name, draw in PICTURES.items():
            source = draw(read_facts(facts_dir, name))
            with open(os.path.join(out_dir, name + ".svg"), "wb") as out:
                done = subprocess.run([DOT, "-Tsvg"], input=source.encode(), stdout=out,
                                      stderr=subprocess.PIPE, check=False)
            if done.returncode != 0 or done.stderr:
                raise DrawError(f"dot cannot draw {name}:\n{done.stderr.decode()}")
    except (DrawError, OSError, KeyError, ValueError) as error:
        print(f"draw.py: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
