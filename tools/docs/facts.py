#!/usr/bin/env python3
"""Measures the facts that the guide's pictures are drawn from.

layout: the memory layout and virtual slots of the shape classes, read from the debug information
        that a compiler writes for a probe source including their headers.
runs:   what the real programs and their traced builds do: the write(2) calls on standard output
        (by strace), the objects of counter-demo and complex-demo, the nodes of shapes-demo's list
        and the phases of singleton-demo.

Every fact file is plain text, one fact a line, the same on every run of an unchanged build.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

LAYOUT_CLASSES = ["Shape", "Circle", "Triangle", "Rect"]

# The tools that the build found, as the build's registration passes them.
READELF = os.environ.get("OBJECTDEMOS_DWARF_READELF") or "readelf"
STRACE = os.environ.get("OBJECTDEMOS_STRACE") or "strace"


class MeasureError(Exception):
    """A measurement that could not be made or that contradicts itself."""


def run(command, **kwargs):
    """Runs a command and returns its completed process; a missing program is a MeasureError."""
    try:
        return subprocess.run(command, check=False, **kwargs)
    except FileNotFoundError as error:
        raise MeasureError(f"cannot run {command[0]}: {error.strerror}") from error


# --- layout -------------------------------------------------------------------------------------

DIE_RE = re.compile(r"^\s*<(\d+)><([0-9a-f]+)>: Abbrev Number: \d+ \((DW_TAG_\w+)\)")
ATTR_RE = re.compile(r"^\s*<[0-9a-f]+>\s+(DW_AT_\w+)\s*: (.*)$")


def parse_dies(text):
    """Returns the debugging information entries of readelf's dump as dicts, in order."""
    dies = []
    for line in text.splitlines():
        match = DIE_RE.match(line)
        if match:
            dies.append({"level": int(match.group(1)), "offset": int(match.group(2), 16),
                         "tag": match.group(3), "attrs": {}, "children": []})
            continue
        match = ATTR_RE.match(line)
        if match and dies:
            dies[-1]["attrs"][match.group(1)] = match.group(2).strip()
    # Link each entry to its parent by nesting level.
    stack = []
    for die in dies:
        while stack and stack[-1]["level"] >= die["level"]:
            stack.pop()
        if stack:
            stack[-1]["children"].append(die)
        stack.append(die)
    return dies


def attr_name(die):
    """Returns the entry's name, without readelf's note on where the string is kept."""
    value = die["attrs"].get("DW_AT_name")
    return value.split(": ")[-1] if value is not None else None


def attr_ref(die, name):
    """Returns the offset that a reference attribute points at."""
    return int(die["attrs"][name].strip("<>"), 16)


def attr_int(die, name):
    """Returns an integer attribute, or the constant of a one-operation location expression."""
    value = die["attrs"][name]
    match = re.search(r"DW_OP_constu: (\d+)", value)
    return int(match.group(1)) if match else int(value.split()[0])


def type_size(by_offset, offset, pointer_size):
    """Returns the size in bytes of a type, through typedefs and qualifiers."""
    die = by_offset[offset]
    while "DW_AT_byte_size" not in die["attrs"]:
        if die["tag"] == "DW_TAG_pointer_type":
            return pointer_size  # a pointer without a size of its own has the unit's address size
        die = by_offset[attr_ref(die, "DW_AT_type")]
    return attr_int(die, "DW_AT_byte_size")


def measure_layout(cxx, probe, include_dirs):
    """Compiles the probe with debug information and returns the layout facts as lines."""
    is_clang = "clang" in run([cxx, "--version"], capture_output=True, text=True).stdout
    # Both compilers describe every class in full, not only where its vtable is emitted.
    full_types = "-fstandalone-debug" if is_clang else "-femit-class-debug-always"
    with tempfile.TemporaryDirectory() as scratch:
        obj = os.path.join(scratch, "probe.o")
        command = [cxx, "-std=c++17", "-g", "-gdwarf-4", full_types, "-c", probe, "-o", obj]
        command += ["-I" + d for d in include_dirs]
        compiled = run(command, capture_output=True, text=True)
        if compiled.returncode != 0:
            raise MeasureError(f"{cxx} cannot compile {probe}:\n{compiled.stderr}")
        dump = run([READELF, "--debug-dump=info", obj], capture_output=True, text=True)
        if dump.returncode != 0:
            raise MeasureError(f"readelf cannot read {obj}:\n{dump.stderr}")
    dies = parse_dies(dump.stdout)
    pointer_size = int(re.search(r"Pointer Size:\s+(\d+)", dump.stdout).group(1))
    by_offset = {die["offset"]: die for die in dies}
    classes = {}
    for die in dies:
        if (die["tag"] in ("DW_TAG_class_type", "DW_TAG_structure_type") and die["level"] == 1
                and attr_name(die) in LAYOUT_CLASSES and "DW_AT_declaration" not in die["attrs"]):
            classes[attr_name(die)] = die
    missing = [name for name in LAYOUT_CLASSES if name not in classes]
    if missing:
        raise MeasureError(f"the debug information of {probe} describes no class {', '.join(missing)}")

    def fields(die, base_offset, inherited_from):
        """Yields (offset, size, name, declaring class) for the class and its bases, in memory."""
        for child in die["children"]:
            if child["tag"] == "DW_TAG_inheritance":
                base = by_offset[attr_ref(child, "DW_AT_type")]
                yield from fields(base, base_offset + attr_int(child, "DW_AT_data_member_location"),
                                  attr_name(base))
            elif child["tag"] == "DW_TAG_member" and "DW_AT_data_member_location" in child["attrs"]:
                name = attr_name(child)
                if name.startswith("_vptr"):
                    name = "vptr"
                yield (base_offset + attr_int(child, "DW_AT_data_member_location"),
                       type_size(by_offset, attr_ref(child, "DW_AT_type"), pointer_size), name, inherited_from)

    def functions(die):
        """Yields (virtual, slot or None, class, name) for the member functions of the class and its
        bases. GCC gives a virtual destructor no slot number: it takes two slots of its own."""
        for child in die["children"]:
            if child["tag"] == "DW_TAG_inheritance":
                yield from functions(by_offset[attr_ref(child, "DW_AT_type")])
            elif child["tag"] == "DW_TAG_subprogram" and "DW_AT_artificial" not in child["attrs"]:
                slot = None
                if "DW_AT_vtable_elem_location" in child["attrs"]:
                    slot = attr_int(child, "DW_AT_vtable_elem_location")
                yield "DW_AT_virtuality" in child["attrs"], slot, attr_name(die), attr_name(child)

    lines = []
    for name in LAYOUT_CLASSES:
        die = classes[name]
        lines.append(f"class {name} size {attr_int(die, 'DW_AT_byte_size')}")
        for offset, size, field, owner in sorted(fields(die, 0, name)):
            lines.append(f"field {name} {field} offset {offset} size {size} declared-in {owner}")
        slots, unslotted, plain = {}, [], []
        # Bases come first, so a subclass's overrider replaces the base's entry in its slot.
        for virtual, slot, owner, function in functions(die):
            if slot is not None:
                slots[slot] = f"{owner}::{function}"
            elif virtual:
                unslotted.append(f"{owner}::{function}")
            elif function != owner:
                plain.append(f"{owner}::{function}")
        lines += [f"slot {name} {slot} {slots[slot]}" for slot in sorted(slots)]
        lines += [f"virtual-without-slot {name} {function}" for function in unslotted]
        lines += [f"nonvirtual {name} {function}" for function in plain]
    return lines


# --- runs ---------------------------------------------------------------------------------------

WRITE_RE = re.compile(r'^write\(1, .*, (\d+)\) += (\d+)$')


def without_leak_checks():
    """Returns the environment for the runs: leak checks belong to the tests, and ptrace stops them."""
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = (env["ASAN_OPTIONS"] + ":" if env.get("ASAN_OPTIONS") else "") + "detect_leaks=0"
    return env


def run_to_file(program, scratch, name):
    """Runs the program with standard output in a file; returns its output and standard error."""
    out_path = os.path.join(scratch, name + ".out")
    with open(out_path, "wb") as out:
        done = run([program], stdout=out, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                   env=without_leak_checks())
    if done.returncode != 0:
        raise MeasureError(f"{program} exited with status {done.returncode}:\n{done.stderr.decode()}")
    with open(out_path, "rb") as out:
        return out.read(), done.stderr.decode()


def write_calls(program, scratch):
    """Returns the sizes of the write(2) calls on standard output of a run under strace, and the output."""
    trace = os.path.join(scratch, "strace")
    out_path = os.path.join(scratch, "strace.out")
    with open(out_path, "wb") as out:
        done = run([STRACE, "-qq", "-e", "trace=write", "-e", "signal=none", "-o", trace, program],
                   stdout=out, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, env=without_leak_checks())
    if done.returncode != 0:
        raise MeasureError(f"strace {program} exited with status {done.returncode}:\n{done.stderr.decode()}")
    sizes = []
    with open(trace, encoding="utf-8", errors="replace") as calls:
        for line in calls:
            match = WRITE_RE.match(line.strip())
            if match:
                sizes.append(int(match.group(2)))
    with open(out_path, "rb") as out:
        return sizes, out.read()


def output_lines(output):
    """Returns the facts that give a program's standard output, one line each."""
    text = output.decode()
    if not text.endswith("\n"):
        raise MeasureError("the output does not end with a newline")
    return [f"line {number} {line}" for number, line in enumerate(text[:-1].split("\n"), start=1)]


def program_facts(program, traced, scratch, name):
    """Returns the real program's output and write facts and the traced build's report."""
    sizes, output = write_calls(program, scratch)
    traced_output, report = run_to_file(traced, scratch, name)
    if traced_output != output:
        raise MeasureError(f"{traced} writes other output than {program}")
    lines = output_lines(output) + [f"write {size}" for size in sizes]
    if sum(sizes) != len(output):
        raise MeasureError(f"the write(2) calls of {program} carry {sum(sizes)} bytes, its output has {len(output)}")
    return lines, [line for line in report.splitlines() if line]


def shapes_list_facts(args, scratch):
    """Returns the facts of shapes-demo's list: its shapes, its nodes and the head, from a real run."""
    lines, report = program_facts(args.shapes_demo, args.shapes_snapshot, scratch, "shapes")
    nodes = {}
    for line in report:
        match = re.match(r"^node (#\d+) shape (#\d+) next (#\d+|null)$", line)
        if match:
            nodes[match.group(1)] = (match.group(2), match.group(3))
        elif not re.match(r"^shape #\d+ \w+( \w+=-?\d+)+$", line):
            raise MeasureError(f"{args.shapes_snapshot} reports what cannot be read: {line}")
    heads = sorted(set(nodes) - {following for _, following in nodes.values()})
    if len(heads) != 1:
        raise MeasureError(f"the list's nodes do not form one chain: {report}")
    del lines  # the list's picture needs no output lines; the run has shown the output to be the real one
    return report + [f"head {heads[0]}"]


def measure_runs(args):
    """Writes the fact files of every program's run into the output directory."""
    with tempfile.TemporaryDirectory() as scratch:
        facts = {"shapes-list": shapes_list_facts(args, scratch)}
        lines, report = program_facts(args.counter_demo, args.counter_trace, scratch, "counter")
        facts["counter-lifetimes"] = lines + report
        lines, report = program_facts(args.singleton_demo, args.singleton_phases, scratch, "singleton")
        facts["singleton-phases"] = lines + report
        lines, report = program_facts(args.complex_demo, args.complex_trace, scratch, "complex")
        facts["complex-calls"] = lines + ["call " + line for line in report]
    return facts


def write_facts(directory, name, lines):
    """Writes one fact file."""
    with open(os.path.join(directory, name + ".txt"), "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    layout = commands.add_parser("layout", help="print the layout facts measured with one compiler")
    layout.add_argument("--cxx", required=True)
    layout.add_argument("--probe", required=True)
    layout.add_argument("--include", default="", help="include directories, separated by ':'")
    every = commands.add_parser("all", help="write every fact file into a directory")
    every.add_argument("--out", required=True)
    for option in ("cxx", "probe", "shapes-demo", "shapes-snapshot", "counter-demo", "counter-trace",
                   "singleton-demo", "singleton-phases", "complex-demo", "complex-trace"):
        every.add_argument("--" + option, required=True)
    every.add_argument("--include", default="")
    args = parser.parse_args()
    try:
        layout_facts = measure_layout(args.cxx, args.probe, [d for d in args.include.split(":") if d])
        if args.command == "layout":
            print("\n".join(layout_facts))
            return 0
        os.makedirs(args.out, exist_ok=True)
        write_facts(args.out, "shapes-layout", layout_facts)
        for name, lines in measure_runs(args).items():
            write_facts(args.out, name, lines)
    except MeasureError as error:
        print(f"facts.py: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
