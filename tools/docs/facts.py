#!/usr/bin/env python3
"""Measures the facts that the guide's pictures are drawn from.

layout:   the memory layout and virtual slots of the shape classes, read with pyelftools from the
          debug information that a compiler writes for a probe source including their headers.
vtables:  each shape class's whole vtable as g++ and clang++ lay it out (their own dumps, and the
          table's size in the object), and what the constructors' machine code stores in the vptr.
platform: the machine, system, C++ ABI, compiler and libraries that every fact is measured on.
runs:     what the real programs and their traced builds do: the write(2) calls on standard output
          (by strace), the objects of counter-demo and complex-demo, the nodes of shapes-demo's list,
          the phases of singleton-demo, and the exit-time registrations of singleton-demo and
          counter-demo (by gdb) with the order in which they run, and the phase in which each of
          singleton-demo's writes is made when its standard output is a terminal; how standard
          output's buffer hands text on, from two probes, with the capacity of a pipe; and the
          symbols of complex-demo.o.

Every fact file is plain text, one fact a line, the same on every run of an unchanged build. ELF
symbols and DWARF are read with pyelftools; the compilers' own dumps and objdump's disassembly as
text, in the UTF-8 C locale, whatever the caller's.
"""

import argparse
import difflib
import fcntl
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import tty

from elftools.elf.elffile import ELFFile

import files

LAYOUT_CLASSES = ["Shape", "Circle", "Triangle", "Rect"]

# The tools that the build found, as the build's registration passes them.
OBJDUMP = os.environ.get("OBJECTDEMOS_OBJDUMP") or "objdump"
STRACE = os.environ.get("OBJECTDEMOS_STRACE") or "strace"
GDB = os.environ.get("OBJECTDEMOS_GDB") or "gdb"
SCRIPT = os.environ.get("OBJECTDEMOS_SCRIPT") or "script"
CXXFILT = os.environ.get("OBJECTDEMOS_CXXFILT") or "c++filt"
SHAPE_SOURCES = ["shape", "circle", "triangle", "rect"]

# The fact files that this build cannot measure, each with the reason.
NOT_MEASURED = {}

# The status with which a measurement says that this machine cannot make it (CTest's skip).
CANNOT_MEASURE_HERE = 77


class MeasureError(Exception):
    """A measurement that could not be made or that contradicts itself."""


class CannotMeasureHere(MeasureError):
    """A measurement that this machine does not allow, such as tracing a process where ptrace is denied."""


def c_locale(env=None):
    """Returns the environment with the UTF-8 C locale, in which the tools' output is read and paths print whole."""
    env = dict(os.environ if env is None else env)
    env.pop("LANGUAGE", None)
    env["LC_ALL"] = "C.UTF-8"
    return env


def run(command, **kwargs):
    """Runs a command in the C locale and returns its completed process; a missing program is a MeasureError."""
    kwargs["env"] = c_locale(kwargs.get("env"))
    try:
        return subprocess.run(command, check=False, **kwargs)
    except FileNotFoundError as error:
        raise MeasureError(f"cannot run {command[0]}: {error.strerror}") from error


def run_text(command, what):
    """Runs a command that must succeed and returns its standard output as text."""
    done = run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise MeasureError(f"{what} failed with status {done.returncode}:\n{done.stderr}")
    return done.stdout


# --- layout -------------------------------------------------------------------------------------


def location_value(value):
    """Returns the number that a DWARF location attribute gives: a constant, or the operand of the
    one operation of an expression (DW_OP_constu or DW_OP_plus_uconst, ULEB128)."""
    if isinstance(value, int):
        return value
    number, shift = 0, 0
    for byte in value[1:]:
        number |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            break
    return number


def read_dies(obj):
    """Returns the debugging information entries of an object file, read with pyelftools, as dicts
    in order: level, offset, tag, the attributes the layout needs (names as text, type references as
    offsets, locations as numbers) and children; and the address size of its first unit."""
    dies, pointer_size = [], None
    with open(obj, "rb") as stream:
        elf = ELFFile(stream)
        if not elf.has_dwarf_info():
            raise MeasureError(f"{obj} has no debug information")
        for unit in elf.get_dwarf_info().iter_CUs():
            pointer_size = pointer_size or unit["address_size"]
            stack = []
            for die in unit.iter_DIEs():
                if die.is_null():
                    stack.pop()
                    continue
                attrs = {}
                for name, attribute in die.attributes.items():
                    if name == "DW_AT_name":
                        attrs[name] = attribute.value.decode("utf-8", "surrogateescape")
                    elif name == "DW_AT_type":
                        attrs[name] = die.get_DIE_from_attribute(name).offset
                    elif name in ("DW_AT_data_member_location", "DW_AT_vtable_elem_location", "DW_AT_byte_size"):
                        attrs[name] = location_value(attribute.value)
                    else:
                        attrs[name] = attribute.value
                entry = {"level": len(stack), "offset": die.offset, "tag": die.tag, "attrs": attrs, "children": []}
                if stack:
                    stack[-1]["children"].append(entry)
                dies.append(entry)
                if die.has_children:
                    stack.append(entry)
    return dies, pointer_size


def attr_name(die):
    """Returns the entry's name."""
    return die["attrs"].get("DW_AT_name")


def attr_ref(die, name):
    """Returns the offset of the entry that a reference attribute points at."""
    return die["attrs"][name]


def attr_int(die, name):
    """Returns an integer attribute, or the number of a one-operation location expression."""
    return die["attrs"][name]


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
        dies, pointer_size = read_dies(obj)
    by_offset = {die["offset"]: die for die in dies}
    classes = {}
    for die in dies:
        if (
            die["tag"] in ("DW_TAG_class_type", "DW_TAG_structure_type")
            and die["level"] == 1
            and attr_name(die) in LAYOUT_CLASSES
            and "DW_AT_declaration" not in die["attrs"]
        ):
            classes[attr_name(die)] = die
    missing = [name for name in LAYOUT_CLASSES if name not in classes]
    if missing:
        raise MeasureError(f"the debug information of {probe} describes no class {', '.join(missing)}")

    def fields(die, base_offset, inherited_from):
        """Yields (offset, size, name, declaring class) for the class and its bases, in memory."""
        for child in die["children"]:
            if child["tag"] == "DW_TAG_inheritance":
                base = by_offset[attr_ref(child, "DW_AT_type")]
                yield from fields(base, base_offset + attr_int(child, "DW_AT_data_member_location"), attr_name(base))
            elif child["tag"] == "DW_TAG_member" and "DW_AT_data_member_location" in child["attrs"]:
                name = attr_name(child)
                if name.startswith("_vptr"):
                    name = "vptr"
                yield (
                    base_offset + attr_int(child, "DW_AT_data_member_location"),
                    type_size(by_offset, attr_ref(child, "DW_AT_type"), pointer_size),
                    name,
                    inherited_from,
                )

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


# --- vtables and the vptr -----------------------------------------------------------------------

GCC_VTABLE_RE = re.compile(r"^(\w+)::(_ZTV\w+): (\d+) entries$")
GCC_ENTRY_RE = re.compile(r"^(\d+)\s+(?:\(int \(\*\)\(\.\.\.\)\))?(.*)$")
GCC_VPTR_RE = re.compile(r"^\s*vptr=\(\(& (\w+)::(_ZTV\w+)\) \+ (\d+)\)$")
CLANG_VTABLE_RE = re.compile(r"^Vtable for '(\w+)' \((\d+) entries\)\.$")
CLANG_ENTRY_RE = re.compile(r"^\s*(\d+) \| (.*)$")
CLANG_ADDRESS_POINT_RE = re.compile(r"^\s*-- \((\w+), 0\) vtable address --$")


def mangled(prefix, name):
    """Returns the Itanium mangled name of a special symbol of a class at namespace scope, e.g. _ZTV6Circle."""
    return f"{prefix}{len(name)}{name}"


def function_name(text):
    """Returns a function's qualified name from a compiler's description of it, without type and parameters."""
    match = re.search(r"([\w:~]+)\(", text)
    return match.group(1) if match else text


def gcc_vtables(dump):
    """Returns {class: (symbol, entries, address point, [(offset, kind, value)])} from g++'s class dump."""
    tables, current, points = {}, None, {}
    for line in dump.splitlines():
        match = GCC_VTABLE_RE.match(line)
        if match:
            current = match.group(1)
            tables[current] = [match.group(2), int(match.group(3)), None, []]
            continue
        match = GCC_VPTR_RE.match(line)
        if match:
            points[match.group(1)] = int(match.group(3))
            continue
        match = GCC_ENTRY_RE.match(line)
        if match and current is not None:
            offset, value = int(match.group(1)), match.group(2)
            typeinfo = re.match(r"^\(& (_ZTI\w+)\)$", value)
            if not tables[current][3] and re.match(r"^-?\d+$", value):
                tables[current][3].append((offset, "offset-to-top", value))
            elif typeinfo:
                tables[current][3].append((offset, "typeinfo", typeinfo.group(1)))
            else:
                # A null entry stands where an abstract class's destructors would be.
                tables[current][3].append((offset, "slot", "null" if value == "0" else value))
        elif not line.strip():
            current = None
    for name, table in tables.items():
        table[2] = points.get(name)
    return tables


def clang_vtables(dump, pointer_size=8):
    """Returns {class: (symbol, entries, address point, [(offset, kind, value)])} from clang's vtable dump."""
    tables, current = {}, None
    for line in dump.splitlines():
        match = CLANG_VTABLE_RE.match(line)
        if match:
            current = match.group(1)
            tables[current] = [mangled("_ZTV", current), int(match.group(2)), None, []]
            continue
        if current is None:
            continue
        if not line.strip():
            current = None
            continue
        match = CLANG_ADDRESS_POINT_RE.match(line)
        if match and match.group(1) == current:
            tables[current][2] = len(tables[current][3]) * pointer_size
            continue
        match = CLANG_ENTRY_RE.match(line)
        if match:
            offset, value = int(match.group(1)) * pointer_size, match.group(2)
            top = re.match(r"^offset_to_top \((-?\d+)\)$", value)
            if top:
                tables[current][3].append((offset, "offset-to-top", top.group(1)))
            elif value == f"{current} RTTI":
                tables[current][3].append((offset, "typeinfo", mangled("_ZTI", current)))
            elif value.endswith(" [pure]"):
                # A pure virtual function's entry calls the ABI's handler, as the object's relocation shows.
                tables[current][3].append((offset, "slot", "__cxa_pure_virtual"))
            else:
                tables[current][3].append((offset, "slot", function_name(value)))
    return tables


GCC_CLASS_RE = re.compile(r"^Class (\w+)$")
GCC_SIZE_RE = re.compile(r"^\s+size=(\d+) align=(\d+)$")
GCC_BASE_SIZE_RE = re.compile(r"^\s+base size=(\d+) base align=\d+$")
# clang's record layouts (-fdump-record-layouts): a record's first line, its members, its sizes (the
# data size where the ABI has one) and its non-virtual size.
RECORD_START_RE = re.compile(r"^\s*0 \| (?:class|struct) (\w+)$")
RECORD_MEMBER_RE = re.compile(r"^\s*(\d+) \| ( *)(.*)$")
RECORD_SIZES_RE = re.compile(r"^\s*\| \[sizeof=(\d+),(?: dsize=(\d+),)? align=(\d+),?$")
RECORD_NVSIZE_RE = re.compile(r"^\s*\|\s+nvsize=(\d+), nvalign=(\d+)\]$")


def record_sizes(dump):
    """Returns {class: (size, alignment, data size)} from g++'s class dump or clang's record layouts;
    the data size is the size without tail padding, which the Itanium ABI lets a derived class reuse."""
    records, current, pending = {}, None, {}
    for line in dump.splitlines():
        match = GCC_CLASS_RE.match(line) or RECORD_START_RE.match(line)
        if match:
            current = match.group(1)
            continue
        match = GCC_SIZE_RE.match(line)
        if match and current:
            pending[current] = (int(match.group(1)), int(match.group(2)))
            continue
        match = GCC_BASE_SIZE_RE.match(line)
        if match and current in pending:
            records.setdefault(current, (*pending.pop(current), int(match.group(1))))
            current = None
            continue
        match = RECORD_SIZES_RE.match(line)
        if match and match.group(2) and current:
            records.setdefault(current, (int(match.group(1)), int(match.group(3)), int(match.group(2))))
            current = None
    return records


def symbol_sizes(obj):
    """Returns {symbol: size} of the sized data objects that the object file defines."""
    with open(obj, "rb") as stream:
        table = ELFFile(stream).get_section_by_name(".symtab")
        if table is None:
            raise MeasureError(f"{obj} has no symbol table")
        return {
            symbol.name: symbol["st_size"]
            for symbol in table.iter_symbols()
            if symbol["st_info"]["type"] == "STT_OBJECT" and symbol["st_shndx"] != "SHN_UNDEF"
        }


def is_constructor(name):
    """Tells whether a qualified function name is a constructor's, e.g. Shape::Shape."""
    parts = name.split("::")
    return len(parts) >= 2 and parts[-1] == parts[-2]


OBJDUMP_FUNCTION_RE = re.compile(r"^[0-9a-f]+ <(.+)>:$")
OBJDUMP_INSN_RE = re.compile(r"^\s+([0-9a-f]+):\t")
OBJDUMP_RELOC_RE = re.compile(r"^\s+([0-9a-f]+): (R_X86_64_\w+)\t(.+?)(?:([+-])0x([0-9a-f]+))?$")


def constructor_steps(disassembly):
    """Returns {constructor: [step]} from objdump -dr -C of an object: each call of another
    constructor and each vtable address loaded for the vptr, in instruction order."""
    steps, current = {}, None
    lines = disassembly.splitlines()
    for number, line in enumerate(lines):
        match = OBJDUMP_FUNCTION_RE.match(line)
        if match:
            name = function_name(match.group(1))
            current = name if is_constructor(name) else None
            if current in steps:
                current = None  # the complete-object constructor repeats the base-object one
            elif current:
                steps[current] = []
            continue
        if current is None:
            continue
        match = OBJDUMP_RELOC_RE.match(line)
        if not match:
            continue
        field, kind, target = int(match.group(1), 16), match.group(2), match.group(3)
        addend = int(match.group(5) or "0", 16) * (-1 if match.group(4) == "-" else 1)
        vtable = re.match(r"^vtable for (\w+)$", target)
        if vtable:
            if kind in ("R_X86_64_PC32", "R_X86_64_GOTPCREL"):
                # rip-relative: the address is taken from the end of the instruction, not of the field.
                following = next(int(m.group(1), 16) for m in map(OBJDUMP_INSN_RE.match, lines[number + 1 :]) if m)
                addend += following - field
            steps[current].append(f"vptr {mangled('_ZTV', vtable.group(1))}+{addend}")
        elif kind == "R_X86_64_PLT32" and is_constructor(function_name(target)):
            steps[current].append(f"call {function_name(target)}")
    return steps


def measure_vtables(compilers, source_dir, include_dirs):
    """Compiles the shape classes' sources with each compiler and returns the vtable and vptr facts."""
    vtable_lines, vptr_lines = [], []
    with tempfile.TemporaryDirectory() as scratch:
        for label, cxx in compilers:
            is_clang = "clang" in run_text([cxx, "--version"], f"{cxx} --version")
            tables, sizes, steps, records = {}, {}, {}, {}
            for source in SHAPE_SOURCES:
                obj = os.path.join(scratch, f"{label}-{source}.o")
                dump = os.path.join(scratch, f"{label}-{source}.class")
                flags = (
                    ["-Xclang", "-fdump-vtable-layouts", "-Xclang", "-fdump-record-layouts"]
                    if is_clang
                    else [f"-fdump-lang-class={dump}"]
                )
                command = [cxx, "-std=c++17", "-O2", *flags, "-c", os.path.join(source_dir, source + ".cpp"), "-o", obj]
                command += ["-I" + d for d in include_dirs]
                text = run_text(command, f"{cxx} -c {source}.cpp")
                if not is_clang:
                    with open(dump, encoding="utf-8") as dumped:
                        text = dumped.read()
                for name, table in (clang_vtables(text) if is_clang else gcc_vtables(text)).items():
                    tables.setdefault(name, table)
                for name, record in record_sizes(text).items():
                    records.setdefault(name, record)
                sizes.update(symbol_sizes(obj))
                for name, found in constructor_steps(
                    run_text([OBJDUMP, "-dr", "-C", "--no-show-raw-insn", obj], f"objdump {obj}")
                ).items():
                    steps.setdefault(name, found)
            for name in LAYOUT_CLASSES:
                if name not in tables or tables[name][2] is None:
                    raise MeasureError(f"{cxx} describes no vtable of {name}, or not where its vptr points")
                if name not in records:
                    raise MeasureError(f"{cxx} gives no size and alignment of {name}")
                vtable_lines.append(
                    f"record {label} {name} size {records[name][0]} align {records[name][1]} "
                    f"data-size {records[name][2]}"
                )
                symbol, entries, point, table = tables[name]
                if symbol not in sizes or len(table) != entries:
                    raise MeasureError(f"{cxx}: the vtable {symbol} is not in the objects as its dump describes it")
                vtable_lines.append(
                    f"vtable {label} {name} symbol {symbol} entries {entries} bytes {sizes[symbol]} "
                    f"address-point {point}"
                )
                for offset, kind, value in table:
                    if kind == "slot":
                        vtable_lines.append(f"entry {label} {name} {offset} slot {(offset - point) // 8} {value}")
                    else:
                        vtable_lines.append(f"entry {label} {name} {offset} {kind} {value}")
                constructor = f"{name}::{name}"
                if not steps.get(constructor):
                    raise MeasureError(f"{cxx}: no machine code of {constructor} that sets the vptr")
                vptr_lines += [
                    f"ctor {label} {constructor} {n} {step}" for n, step in enumerate(steps[constructor], start=1)
                ]
    return vtable_lines, vptr_lines


def compiler_release(cxx):
    """Returns the compiler's name and major version, "GCC 12" or "clang 14", from its predefined macros."""
    macros = run_text([cxx, "-dM", "-E", "-x", "c++", "/dev/null"], f"{cxx} -dM -E")
    clang = re.search(r"^#define __clang_major__ (\d+)$", macros, re.M)
    if clang:
        return f"clang {clang.group(1)}"
    gcc = re.search(r"^#define __GNUC__ (\d+)$", macros, re.M)
    if not gcc:
        raise MeasureError(f"{cxx} is neither GCC nor clang")
    return f"GCC {gcc.group(1)}"


def library_release(cxx):
    """Returns the C++ library that the compiler compiles against, "libstdc++ 12", from its predefined
    macros with a library header included."""
    macros = run_text(
        [cxx, "-std=c++17", "-dM", "-E", "-x", "c++", "-include", "cstddef", "/dev/null"], f"{cxx} -dM -E"
    )
    release = re.search(r"^#define _GLIBCXX_RELEASE (\d+)$", macros, re.M)
    if not release:
        raise MeasureError(f"{cxx} does not compile against libstdc++")
    return f"libstdc++ {release.group(1)}"


def measure_platform(gxx):
    """Returns the facts of the platform: machine, system and ABI from the compiler's predefined
    macros, the compiler's and the C++ library's release, and the C library's version."""
    macros = run_text(
        [gxx, "-std=c++17", "-dM", "-E", "-x", "c++", "-include", "cstddef", "/dev/null"], f"{gxx} -dM -E"
    )
    defined = dict(
        line.split(" ", 2)[1:] if line.count(" ") >= 2 else (line.split(" ")[1], "")
        for line in macros.splitlines()
        if line.startswith("#define ")
    )
    if "__x86_64__" not in defined or "__linux__" not in defined or "__GXX_ABI_VERSION" not in defined:
        raise MeasureError(f"{gxx} does not compile for x86-64 Linux with the Itanium C++ ABI")
    libc = run_text(["getconf", "GNU_LIBC_VERSION"], "getconf GNU_LIBC_VERSION").split()
    return [
        "machine x86-64",
        "system Linux",
        "abi Itanium C++ ABI",
        f"abi-version {defined['__GXX_ABI_VERSION']}",
        f"compiler GCC {run_text([gxx, '-dumpversion'], gxx + ' -dumpversion').strip().split('.')[0]}",
        f"library libstdc++ {defined.get('_GLIBCXX_RELEASE', '?')}",
        f"libc {' '.join(libc)}",
    ]


# --- the same classes elsewhere ------------------------------------------------------------------

# The targets that the classes are measured for: the processors with the Itanium C++ ABI, each with
# the Debian packages of its C++ library and binutils (named by tools/requirements.txt through a
# file of each), and clang's model of the Microsoft C++ ABI, for which no library is installed.
ELSEWHERE_TARGETS = ("x86_64-linux-gnu", "aarch64-linux-gnu", "riscv64-linux-gnu", "x86_64-pc-windows-msvc")
MSVC_TARGET = "x86_64-pc-windows-msvc"
ELSEWHERE_CLASSES = (
    "Shape",
    "Circle",
    "Triangle",
    "Rect",
    "Ring",
    "Owner",
    "Printer",
    "ManyObj",
    "Complex",
    "Singleton",
)
ELSEWHERE_TABLES = ("Shape", "Circle", "Ring", "Owner", "Printer")
PROBES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "probes")
REQUIREMENTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "requirements.txt")

TABLE_START_RE = re.compile(r"^(?:Vtable|VFTable) for '(\w+)'((?: in '\w+')*) \((\d+) entries\)\.$")
TABLE_ENTRY_RE = re.compile(r"^\s*(\d+) \| (.*)$")
TABLE_POINT_RE = re.compile(r"^\s*-- \((\w+), 0\) vtable address --$")


def package_of(required):
    """Returns the Debian package that tools/requirements.txt names for a file or command."""
    with open(REQUIREMENTS, encoding="utf-8") as listed:
        for line in listed:
            if not line.startswith("#") and line.rpartition(":")[0] == required:
                return line.rpartition(":")[2].strip()
    raise MeasureError(f"tools/requirements.txt names no Debian package for {required}")


def cross_tools_missing(target):
    """Returns what a cross target lacks here, each with its Debian package: its C++ library's
    headers and its binutils' objdump; nothing for this machine's own target or the Microsoft ABI's."""
    if target in ("x86_64-linux-gnu", MSVC_TARGET):
        return []
    needed = [f"/usr/{target}/include/c++/12/iostream", f"{target}-objdump"]
    found = [os.path.exists(need) if need.startswith("/") else shutil.which(need) for need in needed]
    return [f"{need} (Debian package {package_of(need)})" for need, there in zip(needed, found) if not there]


def clang_records(dump):
    """Returns {class: {"size", "dsize", "align", "nvsize", "members": [(offset, text)], "lines"}}
    from clang's record layout dump: each record's sizes, its own members (bases, vptr and fields),
    not theirs, and the lines of its dump as clang prints them."""
    records, current = {}, None
    for line in dump.splitlines():
        match = RECORD_START_RE.match(line)
        if match:
            # A class is dumped once for each file that lays it out; the first dump is kept.
            current = None if match.group(1) in records else records.setdefault(match.group(1), {"members": []})
            if current is not None:
                current["lines"] = []
        if current is None:
            continue
        current["lines"].append(line)
        if match:
            continue
        match = RECORD_SIZES_RE.match(line)
        if match:
            current.update(size=int(match.group(1)), dsize=match.group(2), align=int(match.group(3)))
            continue
        match = RECORD_NVSIZE_RE.match(line)
        if match:
            current["nvsize"] = int(match.group(1))
            current = None
            continue
        match = RECORD_MEMBER_RE.match(line)
        if match and len(match.group(2)) == 2:
            current["members"].append((int(match.group(1)), match.group(3).strip()))
    return records


def clang_tables(dump):
    """Returns {class: (entries, address point or None, [text])} from clang's vtable dump, Itanium's
    "Vtable for" or the Microsoft ABI's "VFTable for 'Base' in 'Class'", under the most derived class."""
    tables, current = {}, None
    for line in dump.splitlines():
        match = TABLE_START_RE.match(line)
        if match:
            owners = re.findall(r"'(\w+)'", match.group(2)) or [match.group(1)]
            current = owners[-1]
            tables[current] = [int(match.group(3)), None, []]
            continue
        if current is None:
            continue
        if not line.strip():
            current = None
            continue
        match = TABLE_POINT_RE.match(line)
        if match:
            if match.group(1) == current:
                tables[current][1] = len(tables[current][2])
            continue
        match = TABLE_ENTRY_RE.match(line)
        if match:
            tables[current][2].append(match.group(2).strip())
    return tables


def member_pointer(obj, symbol):
    """Returns the two words, (ptr, adj), of a pointer to member function that the object file holds
    as a constant, read with pyelftools; a word that a relocation fills is no constant, and fails."""
    with open(obj, "rb") as stream:
        elf = ELFFile(stream)
        table = elf.get_section_by_name(".symtab")
        found = table.get_symbol_by_name(symbol) if table is not None else None
        if not found or not isinstance(found[0]["st_shndx"], int) or found[0]["st_size"] != 16:
            raise MeasureError(f"{obj} defines no 16-byte constant {symbol}")
        index, start = found[0]["st_shndx"], found[0]["st_value"]
        for section in elf.iter_sections():
            if section["sh_type"] in ("SHT_RELA", "SHT_REL") and section["sh_info"] == index:
                for relocation in section.iter_relocations():
                    if start <= relocation["r_offset"] < start + 16:
                        raise MeasureError(f"{obj}: a relocation fills {symbol}, which is no constant")
        data = elf.get_section(index).data()[start : start + 16]
    return int.from_bytes(data[:8], "little"), int.from_bytes(data[8:], "little")


def function_code(obj, objdump, name):
    """Returns the instructions of one function of an object file, as objdump -d --no-show-raw-insn
    shows them, each as its mnemonic and operands with the blanks between them made one; only those
    within the function's symbol, not the padding that aligns the next one."""
    with open(obj, "rb") as stream:
        table = ELFFile(stream).get_section_by_name(".symtab")
        found = table.get_symbol_by_name(name) if table is not None else None
        if not found or found[0]["st_info"]["type"] != "STT_FUNC":
            raise MeasureError(f"{obj} defines no function {name}")
        start, end = found[0]["st_value"], found[0]["st_value"] + found[0]["st_size"]
    disassembly = run_text([objdump, "-d", "--no-show-raw-insn", obj], f"{objdump} -d {obj}")
    code, inside = [], False
    for line in disassembly.splitlines():
        if re.match(rf"^[0-9a-f]+ <{re.escape(name)}>:$", line):
            inside = True
            continue
        if inside:
            match = re.match(r"^\s+([0-9a-f]+):\t(.*)$", line)
            if not match:
                break
            if start <= int(match.group(1), 16) < end:
                code.append(" ".join(match.group(2).split()))
    if not code:
        raise MeasureError(f"{objdump} shows no machine code of {name} in {obj}")
    return code


def measure_elsewhere(clangxx, include_dirs):
    """Compiles the probe of the classes with clang++ for each target and returns the facts of the
    page on the same classes elsewhere, or None where a cross target's tools are missing here (the
    reason goes into NOT_MEASURED): for each target, its records' sizes and members and its tables'
    entries, as clang's dumps give them; its char's signedness from clang's predefined macros; and
    for the Linux targets the two words of a pointer to a virtual member function and the machine
    code of a virtual call."""
    missing = [need for target in ELSEWHERE_TARGETS for need in cross_tools_missing(target)]
    if missing:
        NOT_MEASURED["elsewhere"] = "the cross targets' tools are missing here: " + ", ".join(missing)
        return None
    probe = os.path.join(PROBES, "elsewhere_probe.cpp")
    dumps = ["-Xclang", "-fdump-record-layouts", "-Xclang", "-fdump-vtable-layouts"]
    lines = [f"build clang++ {compiler_release(clangxx)}"]
    with tempfile.TemporaryDirectory() as scratch:
        for target in ELSEWHERE_TARGETS:
            command = [clangxx, f"--target={target}", "-std=c++17", "-O2", *["-I" + d for d in include_dirs], *dumps]
            obj = os.path.join(scratch, target + ".o")
            if target == MSVC_TARGET:
                # No library for this target here: the probe's stand-ins for the two headers that the
                # classes include, and code generation, which lays the tables out, without an object.
                command += ["-nostdinc++", "-isystem", os.path.join(PROBES, "msvc"), "-S", "-emit-llvm"]
                command += ["-o", os.devnull, probe]
            else:
                command += ["-c", probe, "-o", obj]
            dump = run_text(command, f"clang++ --target={target} {os.path.basename(probe)}")
            macros = run_text([clangxx, f"--target={target}", "-dM", "-E", "-x", "c++", os.devnull], "clang++ -dM -E")
            records, tables = clang_records(dump), clang_tables(dump)
            for name in ELSEWHERE_CLASSES:
                if name not in records:
                    if target == MSVC_TARGET and name == "Singleton":
                        continue
                    raise MeasureError(f"clang++ --target={target} dumps no record layout of {name}")
                record = records[name]
                dsize = f" data-size {record['dsize']}" if record["dsize"] else ""
                lines.append(
                    f"record {target} {name} size {record['size']} align {record['align']}{dsize} "
                    f"nonvirtual-size {record['nvsize']}"
                )
                lines += [f"member {target} {name} {offset} {text}" for offset, text in record["members"]]
                if name == "Ring":
                    # The page shows the dump of the class whose layout the two ABIs tell apart.
                    lines += [f"dump {target} {name} {text}" for text in record["lines"]]
            for name in ELSEWHERE_TABLES:
                if name not in tables:
                    raise MeasureError(f"clang++ --target={target} dumps no vtable of {name}")
                entries, point, texts = tables[name]
                if len(texts) != entries:
                    raise MeasureError(f"clang++ --target={target}: the vtable of {name} lists {len(texts)} entries")
                lines.append(f"table {target} {name} entries {entries}")
                if point is not None:
                    lines.append(f"address-point {target} {name} {point}")
                lines += [f"entry {target} {name} {index} {text}" for index, text in enumerate(texts)]
            unsigned = re.search(r"^#define __CHAR_UNSIGNED__ .*$", macros, re.M)
            lines.append(f"char {target} {'unsigned' if unsigned else 'signed'}")
            if unsigned:
                lines.append(f"char-macro {target} {unsigned.group(0)}")
            if target == MSVC_TARGET:
                continue
            ptr, adj = member_pointer(obj, "resizePointer")
            lines.append(f"member-pointer {target} Shape::resize ptr {ptr} adj {adj}")
            objdump = OBJDUMP if target == "x86_64-linux-gnu" else f"{target}-objdump"
            code = function_code(obj, objdump, "_Z9drawShapeP5Shape")
            lines += [f"call {target} {number} {insn}" for number, insn in enumerate(code, start=1)]
    return lines


# --- runs ---------------------------------------------------------------------------------------

WRITE_RE = re.compile(r"^write\(1, .*, (\d+)\) += (\d+)$")


def without_leak_checks():
    """Returns the environment for the runs: leak checks belong to the tests, and ptrace stops them."""
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = (env["ASAN_OPTIONS"] + ":" if env.get("ASAN_OPTIONS") else "") + "detect_leaks=0"
    return env


def ptrace_refusal():
    """Returns, on one line, why this machine does not let strace trace a program (some containers
    forbid ptrace), or None where it does: the one probe that decides whether a failed trace is a
    measurement this machine cannot make or a failure."""
    done = run(
        [STRACE, "-qq", "-e", "trace=none", "-o", os.devnull, "true"],
        capture_output=True,
        text=True,
        stdin=subprocess.DEVNULL,
    )
    if done.returncode == 0:
        return None
    return " ".join(done.stderr.split()) or "strace failed and said nothing"


def run_to_file(program, scratch, name):
    """Runs the program with standard output in a file; returns its output and standard error."""
    out_path = os.path.join(scratch, name + ".out")
    with open(out_path, "wb") as out:
        done = run([program], stdout=out, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, env=without_leak_checks())
    if done.returncode != 0:
        raise MeasureError(f"{program} exited with status {done.returncode}:\n{done.stderr.decode()}")
    with open(out_path, "rb") as out:
        return out.read(), done.stderr.decode()


def write_calls(program, scratch, terminal=False):
    """Returns the sizes of the write(2) calls on standard output of a run under strace, and the
    output; with TERMINAL, of a run whose standard output is a pseudo-terminal (script), and no output."""
    trace = os.path.join(scratch, "strace")
    out_path = os.path.join(scratch, "strace.out")
    command = [STRACE, "-qq", "-e", "trace=write", "-e", "signal=none", "-o", trace, program]
    if terminal:
        quoted = " ".join("'" + word.replace("'", "'\\''") + "'" for word in command)
        command = [SCRIPT, "-qec", quoted, "/dev/null"]
    with open(out_path, "wb") as out:
        done = run(command, stdout=out, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, env=without_leak_checks())
    stderr = done.stderr.decode(errors="replace")
    if done.returncode != 0:
        refusal = ptrace_refusal()
        if refusal:
            raise CannotMeasureHere(f"strace cannot trace {program} here, ptrace is not allowed: {refusal}")
        if terminal:
            probe = run([SCRIPT, "-qec", "true", "/dev/null"], capture_output=True, text=True, stdin=subprocess.DEVNULL)
            if probe.returncode != 0:
                raise CannotMeasureHere(f"script cannot open a pseudo-terminal here: {' '.join(probe.stderr.split())}")
        raise MeasureError(f"strace {program} exited with status {done.returncode}:\n{stderr}")
    if stderr and not terminal:
        raise MeasureError(f"{program} writes to standard error, which no page shows:\n{stderr}")
    sizes = []
    with open(trace, encoding="utf-8", errors="replace") as calls:
        for line in calls:
            match = WRITE_RE.match(line.strip())
            if match:
                sizes.append(int(match.group(2)))
    with open(out_path, "rb") as out:
        return sizes, out.read()


def run_facts(program, scratch):
    """Returns the facts of a program's run: its output lines, its bytes, its write(2) calls on
    standard output to a file and on a terminal, and its exit status."""
    sizes, output = write_calls(program, scratch)
    if sum(sizes) != len(output):
        raise MeasureError(f"the write(2) calls of {program} carry {sum(sizes)} bytes, its output has {len(output)}")
    terminal, _ = write_calls(program, scratch, terminal=True)
    newlines = output.count(b"\n")
    return (
        output_lines(output)
        + [f"lines {newlines}", f"bytes {len(output)}"]
        + [f"write {size}" for size in sizes]
        + [f"terminal-write {size}" for size in terminal]
    )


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


def layout_fields(layout):
    """Returns {class: (its size, [(field, offset, size)...] in memory order, the vptr left out)} of
    the layout facts."""
    classes = {}
    for words in (line.split() for line in layout):
        if words[0] == "class":
            classes[words[1]] = (int(words[3]), [])
        elif words[0] == "field" and words[2] != "vptr":
            classes[words[1]][1].append((words[2], int(words[4]), int(words[6])))
    return {name: (size, sorted(fields, key=lambda field: field[1])) for name, (size, fields) in classes.items()}


def object_fields(line, layout):
    """Returns the probe's line of one shape, "shape #N CLASS bytes HEX", as the fact "shape #N CLASS
    FIELD=VALUE...": each field of the class's layout read from the object's own bytes, a signed
    little-endian integer, as x86-64 holds an int."""
    match = re.match(r"^shape (#\d+) (\w+) bytes ((?:[0-9a-f]{2})+)$", line)
    if not match:
        return None
    number, name, data = match.group(1), match.group(2), bytes.fromhex(match.group(3))
    classes = layout_fields(layout)
    if name not in classes:
        raise MeasureError(f"shape {number} is a {name}, which the layout facts do not hold")
    size, fields = classes[name]
    if len(data) != size:
        raise MeasureError(f"shape {number}, a {name}, is a block of {len(data)} bytes; the layout gives {size}")
    values = [
        f"{field}={int.from_bytes(data[offset : offset + width], 'little', signed=True)}"
        for field, offset, width in fields
    ]
    return f"shape {number} {name} " + " ".join(values)


def shapes_list_facts(args, scratch, layout):
    """Returns the facts of shapes-demo's list from a real run: its shapes, each field read from the
    object's memory with the layout facts, its nodes and the head."""
    _, report = program_facts(program_path(args, "shapes-demo"), args.shapes_snapshot, scratch, "shapes")
    nodes, lines = {}, []
    for line in report:
        match = re.match(r"^node (#\d+) shape (#\d+) next (#\d+|null)$", line)
        shape = object_fields(line, layout)
        if match:
            nodes[match.group(1)] = (match.group(2), match.group(3))
            lines.append(line)
        elif shape:
            lines.append(shape)
        else:
            raise MeasureError(f"{args.shapes_snapshot} reports what cannot be read: {line}")
    heads = sorted(set(nodes) - {following for _, following in nodes.values()})
    if len(heads) != 1:
        raise MeasureError(f"the list's nodes do not form one chain: {report}")
    return lines + [f"head {heads[0]}"]


def stdout_facts(fill, insertions, scratch):
    """Returns the facts of standard output's buffer: the bytes and the write(2) calls, to a file, of the
    probe that inserts text into std::cout and never flushes it ("fill-bytes N", "fill-write SIZE"); the
    write calls of the probe whose insertions meet stdout with its buffer switched off
    ("insertion-write SIZE"); and the capacity that the kernel gives a new pipe ("pipe-capacity N")."""
    sizes, output = write_calls(fill, scratch)
    if sum(sizes) != len(output):
        raise MeasureError(f"the write(2) calls of {fill} carry {sum(sizes)} bytes, its output has {len(output)}")
    lines = [f"fill-bytes {len(output)}"] + [f"fill-write {size}" for size in sizes]
    sizes, _ = write_calls(insertions, scratch)
    lines += [f"insertion-write {size}" for size in sizes]
    read_end, write_end = os.pipe()
    try:
        lines.append(f"pipe-capacity {fcntl.fcntl(write_end, fcntl.F_GETPIPE_SZ)}")
    finally:
        os.close(read_end)
        os.close(write_end)
    return lines


def source_units(program, source_root):
    """Returns the paths in the source tree of the program's own compilation units, in the order the
    linker put them together, as its DWARF names them; none where it has no debug information of
    its own (the C library's start files may bring some)."""
    files = []
    with open(program, "rb") as stream:
        elf = ELFFile(stream)
        if not elf.has_dwarf_info():
            return files
        for unit in elf.get_dwarf_info().iter_CUs():
            top = unit.get_top_DIE()
            if "DW_AT_name" not in top.attributes:
                continue
            name = top.attributes["DW_AT_name"].value.decode("utf-8", "surrogateescape")
            if "DW_AT_comp_dir" in top.attributes and not os.path.isabs(name):
                name = os.path.join(top.attributes["DW_AT_comp_dir"].value.decode("utf-8", "surrogateescape"), name)
            name = os.path.realpath(name)
            if os.path.commonpath([name, source_root]) == source_root:
                files.append(os.path.relpath(name, source_root))
    return files


def link_order(program, source_root):
    """Returns the fact that names the program's own source files, by their paths in the source tree,
    in the order the linker put them together, read from the order of its compilation units; on this
    platform the start-up code of each file runs in that order, which the standard leaves unspecified."""
    files = source_units(program, source_root)
    if not files:
        raise MeasureError(f"{program} has no debug information that names its source files")
    return "link-order " + " ".join(files)


def symbol_facts(program, prefix, cxxfilt):
    """Returns a fact for each function symbol of the program whose demangled name begins with the
    prefix ("function NAME symbol MANGLED"), sorted, and one for each pair of such symbols at one
    address ("alias MANGLED MANGLED"), as nm -C lists them and a compiler's constructor aliases make them."""
    with open(program, "rb") as stream:
        table = ELFFile(stream).get_section_by_name(".symtab")
        if table is None:
            raise MeasureError(f"{program} has no symbol table")
        functions = [
            (symbol.name, symbol["st_value"])
            for symbol in table.iter_symbols()
            if symbol["st_info"]["type"] == "STT_FUNC"
            and symbol["st_shndx"] != "SHN_UNDEF"
            and symbol.name.startswith("_Z")
        ]
    done = run([cxxfilt], input="\n".join(name for name, _ in functions) + "\n", capture_output=True, text=True)
    if done.returncode != 0:
        raise MeasureError(f"c++filt failed:\n{done.stderr}")
    names = dict(zip((name for name, _ in functions), done.stdout.splitlines()))
    chosen = sorted(
        (names[mangled], mangled, address) for mangled, address in functions if names[mangled].startswith(prefix)
    )
    lines = [f"function {name} symbol {mangled}" for name, mangled, _ in chosen]
    by_address = {}
    for _, mangled, address in chosen:
        by_address.setdefault(address, []).append(mangled)
    lines += [f"alias {' '.join(sorted(same))}" for same in sorted(by_address.values()) if len(same) > 1]
    return lines


def storage_facts(program, symbol):
    """Returns where a variable lies in the program's file, read with pyelftools: its section and
    size ("symbol NAME section .bss size 4"), and that section's type with how many of its bytes
    the file holds, counted from the program header of the segment that loads it; first, whether
    the program carries AddressSanitizer, the build that the facts hold for."""
    with open(program, "rb") as stream:
        elf = ELFFile(stream)
        table = elf.get_section_by_name(".symtab")
        found = table.get_symbol_by_name(symbol) if table is not None else None
        if not found or not isinstance(found[0]["st_shndx"], int):
            raise MeasureError(f"{program} defines no symbol {symbol}")
        section = elf.get_section(found[0]["st_shndx"])
        start, end = section["sh_addr"], section["sh_addr"] + section["sh_size"]
        loads = [
            segment
            for segment in elf.iter_segments()
            if segment["p_type"] == "PT_LOAD"
            and segment["p_vaddr"] <= start
            and end <= segment["p_vaddr"] + segment["p_memsz"]
        ]
        if len(loads) != 1:
            raise MeasureError(f"{program}: no one segment loads the section {section.name}")
        file_end = loads[0]["p_vaddr"] + loads[0]["p_filesz"]
        in_file = max(0, min(end, file_end) - start)
        # AddressSanitizer pads a global variable with a red zone, which clang++ counts in the
        # symbol's size: the facts hold for the build they were measured in, with it or without.
        sanitized = any(entry.name.startswith("__asan_") for entry in table.iter_symbols())
        return [
            f"build {'with' if sanitized else 'without'} AddressSanitizer",
            f"symbol {symbol} section {section.name} size {found[0]['st_size']}",
            f"section {section.name} type {section['sh_type']} file-bytes {in_file}",
        ]


def object_facts(obj, class_name, cxxfilt):
    """Returns the facts of a relocatable object file, read with pyelftools: "global NAME" for each
    symbol that it defines for other code (bound neither local nor weak), "needs NAME" for each
    undefined symbol whose demangled name names the class, and for each data word that its .eh_frame
    points at, "personality-word NAME type T bind B visibility V size N comdat yes|no holds TARGET",
    TARGET being the symbol whose address the word holds."""
    with open(obj, "rb") as stream:
        elf = ELFFile(stream)
        table = elf.get_section_by_name(".symtab")
        if table is None:
            raise MeasureError(f"{obj} has no symbol table")
        symbols = list(table.iter_symbols())
        comdat = set()
        for section in elf.iter_sections():
            if section["sh_type"] == "SHT_GROUP":
                words = [int.from_bytes(section.data()[i : i + 4], "little") for i in range(0, section.data_size, 4)]
                if words and words[0] & 1:  # GRP_COMDAT
                    comdat.update(words[1:])
        held, from_unwind = {}, set()
        for section in elf.iter_sections():
            if section["sh_type"] not in ("SHT_RELA", "SHT_REL"):
                continue
            applied_to = elf.get_section(section["sh_info"]).name
            for relocation in section.iter_relocations():
                symbol = symbols[relocation["r_info_sym"]]
                if applied_to == ".eh_frame" and symbol["st_info"]["type"] == "STT_OBJECT":
                    from_unwind.add(symbol.name)
                held.setdefault((section["sh_info"], relocation["r_offset"]), symbol.name)
    globals_ = sorted(
        symbol.name
        for symbol in symbols
        if symbol["st_shndx"] != "SHN_UNDEF" and symbol["st_info"]["bind"] not in ("STB_LOCAL", "STB_WEAK")
    )
    undefined = [symbol.name for symbol in symbols if symbol["st_shndx"] == "SHN_UNDEF" and symbol.name]
    done = run([cxxfilt], input="\n".join(undefined) + "\n", capture_output=True, text=True)
    if done.returncode != 0:
        raise MeasureError(f"c++filt failed:\n{done.stderr}")
    needs = sorted(name for name in done.stdout.splitlines() if re.search(rf"\b{re.escape(class_name)}\b", name))
    words = []
    for symbol in symbols:
        if symbol.name not in from_unwind or symbol["st_shndx"] == "SHN_UNDEF":
            continue
        target = held.get((symbol["st_shndx"], symbol["st_value"]))
        if target is None:
            raise MeasureError(f"{obj}: the data word {symbol.name} that .eh_frame points at holds no address")
        words.append(
            f"personality-word {symbol.name} type {symbol['st_info']['type'][4:]} "
            f"bind {symbol['st_info']['bind'][4:]} visibility {symbol['st_other']['visibility'][4:]} "
            f"size {symbol['st_size']} comdat {'yes' if symbol['st_shndx'] in comdat else 'no'} "
            f"holds {target}"
        )
    return [f"global {name}" for name in globals_] + [f"needs {name}" for name in needs] + sorted(words)


def traced_objects(lines, report):
    """Returns the facts of the objects in a tracing class's report ("print #N", "~#N" and calls
    naming #N): "object #N LABEL" for each object that an output line prints, named by the line's
    label before its "=", "object #N temporary" for every other one, in the order they first appear,
    and "most-alive N", the most objects alive at one time."""
    texts = [line.split(" ", 2)[2] for line in lines if line.startswith("line ")]
    names, order, alive, most, prints = {}, [], set(), 0, 0
    for call in report:
        call = re.sub(r" \[pending \d+\]$", "", call)
        printed = re.match(r"^print (#\d+)$", call)
        if printed:
            if prints >= len(texts):
                raise MeasureError(f"the report prints more objects than the output has lines: {call}")
            names.setdefault(printed.group(1), texts[prints].split("=")[0])
            prints += 1
        for ident in re.findall(r"#\d+", call):
            if ident not in order:
                order.append(ident)
                alive.add(ident)
        most = max(most, len(alive))
        if call.startswith("~"):
            alive.discard(call[1:])
    if prints != len(texts):
        raise MeasureError(f"the report prints {prints} objects, the output has {len(texts)} lines")
    return [f"object {ident} {names.get(ident, 'temporary')}" for ident in order] + [f"most-alive {most}"]


def exit_facts(program, scratch, name, source_root):
    """Returns the link order of the real program, its exit-time registrations and the order they
    run in, as gdb sees them."""
    facts_path = os.path.join(scratch, name + ".exit")
    out_path = os.path.join(scratch, name + ".exit-out")
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "exit_registrations.py")
    env = without_leak_checks()
    env.update(OBJECTDEMOS_EXIT_FACTS=facts_path, OBJECTDEMOS_EXIT_OUTPUT=out_path)
    done = run(
        [GDB, "-batch", "-nx", "-x", script, program], capture_output=True, text=True, stdin=subprocess.DEVNULL, env=env
    )
    failed = done.returncode != 0 or not os.path.exists(facts_path) or "exited normally" not in done.stdout
    refusal = ptrace_refusal() if failed else None
    if refusal:
        raise CannotMeasureHere(f"gdb cannot run {program} here, ptrace is not allowed: {refusal}")
    if done.returncode != 0 or not os.path.exists(facts_path) or "exited normally" not in done.stdout:
        raise MeasureError(f"gdb cannot record the exit of {program}:\n{done.stdout}{done.stderr}")
    with open(facts_path, encoding="utf-8") as recorded:
        lines = recorded.read().splitlines()
    registered = [line for line in lines if line.startswith("register ")]
    ran = [line for line in lines if line.startswith("run ")]
    if not registered or sorted(ran) != sorted(f"run {n}" for n in range(1, len(registered) + 1)):
        raise MeasureError(f"gdb saw registrations of {program} that did not each run once: {lines}")
    return [link_order(program, source_root)] + lines


def terminal_exit_writes(program, scratch, name, exit_lines):
    """Returns a fact "terminal-write SIZE PHASE" for each write(2) on standard output of a run whose
    standard output is a pseudo-terminal (script), as gdb sees it: PHASE is before-main, in-main or
    "by N", the exit-time registration whose function makes it. The run's registrations must be
    those of EXIT_LINES, the run to a file."""
    facts_path = os.path.join(scratch, name + ".terminal-exit")
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "exit_registrations.py")
    env = without_leak_checks()
    env.update(OBJECTDEMOS_EXIT_FACTS=facts_path, OBJECTDEMOS_EXIT_TERMINAL="1", SHELL="/bin/sh")
    command = shlex.join([GDB, "-batch", "-nx", "-x", script, program])
    done = run(
        [SCRIPT, "-qec", command, "/dev/null"], capture_output=True, text=True, stdin=subprocess.DEVNULL, env=env
    )
    if done.returncode != 0 or not os.path.exists(facts_path) or "exited normally" not in done.stdout:
        refusal = ptrace_refusal()
        if refusal:
            raise CannotMeasureHere(f"gdb cannot run {program} here, ptrace is not allowed: {refusal}")
        probe = run([SCRIPT, "-qec", "true", "/dev/null"], capture_output=True, text=True, stdin=subprocess.DEVNULL)
        if probe.returncode != 0:
            raise CannotMeasureHere(f"script cannot open a pseudo-terminal here: {' '.join(probe.stderr.split())}")
        raise MeasureError(f"gdb cannot record the exit of {program} on a terminal:\n{done.stdout}{done.stderr}")
    with open(facts_path, encoding="utf-8") as recorded:
        lines = recorded.read().splitlines()
    if [line for line in lines if line.startswith("register ")] != [
        line for line in exit_lines if line.startswith("register ")
    ]:
        raise MeasureError(f"{program} registers other functions for exit on a terminal than to a file: {lines}")
    return [line for line in lines if line.startswith("terminal-write ")]


def counter_names(driver, report):
    """Returns a fact "name #N NAME" for each object of the counter trace, with the driver's own name
    for it: automatic objects and the objects that new makes are named in the order the driver's
    source declares them (a free-store object by its pointer, as *first), a copy by the parameter
    that receives it."""
    with open(driver, encoding="utf-8") as source:
        text = source.read()
    names = {
        "automatic": re.findall(r"^\s*ManyObj (\w+);", text, re.M),
        "free-store": ["*" + name for name in re.findall(r"\b(\w+) = new ManyObj;", text)],
        "copy": re.findall(r"\w+\(ManyObj /\*(\w+)\*/\)", text),
    }
    lines = []
    for line in report:
        match = re.match(r"^(new|copy) (#\d+) (automatic|free-store)", line)
        if not match:
            continue
        kind = "copy" if match.group(1) == "copy" else match.group(3)
        if not names[kind]:
            raise MeasureError(f"{driver} declares fewer objects than the trace shows: {line}")
        lines.append(f"name {match.group(2)} {names[kind].pop(0)}")
    if any(names.values()):
        raise MeasureError(f"{driver} declares objects that the trace does not show: {names}")
    return lines


# The fact files that hold for one compiler, or need the programs' debug information: measured and
# compared as the part "compiler", every other fact file as the part "everywhere". A name that ends
# with "-" stands for every file whose name begins with it.
COMPILER_BOUND = (
    "platform",
    "shapes-vtables",
    "shapes-vptr",
    "singleton-exit",
    "counter-exit",
    "elsewhere",
    "trace-widget",
    "player-",
)


def program_path(args, name):
    """Returns the file of the program NAME, as the build's list of programs gives it (--program NAME=PATH)."""
    for named in args.program:
        given, _, path = named.partition("=")
        if given == name:
            return path
    raise MeasureError(f"the build gives no program {name}: --program {name}=PATH is missing")


def in_part(name, part):
    """Tells whether the fact file belongs to the part: "compiler", "everywhere" or "all"."""
    bound = any(name == entry or (entry.endswith("-") and name.startswith(entry)) for entry in COMPILER_BOUND)
    return part == "all" or bound == (part == "compiler")


def measure_runs(args, part, layout):
    """Returns the fact files of the programs' runs in the part, by name; the list's shapes are read
    with the layout facts given."""
    with tempfile.TemporaryDirectory() as scratch:
        facts = {}
        if in_part("run-", part):
            for named in args.program:
                name, _, path = named.partition("=")
                facts["run-" + name] = run_facts(path, scratch)
            facts["shapes-list"] = shapes_list_facts(args, scratch, layout)
            lines, report = program_facts(program_path(args, "counter-demo"), args.counter_trace, scratch, "counter")
            facts["counter-lifetimes"] = lines + report + counter_names(args.counter_driver, report)
            lines, report = program_facts(
                program_path(args, "singleton-demo"), args.singleton_phases, scratch, "singleton"
            )
            facts["singleton-phases"] = lines + report
            lines, report = program_facts(program_path(args, "complex-demo"), args.complex_trace, scratch, "complex")
            facts["complex-calls"] = lines + ["call " + line for line in report] + traced_objects(lines, report)
            facts["complex-object"] = object_facts(args.complex_object, "Complex", CXXFILT)
            facts["stdout"] = stdout_facts(args.stdout_fill, args.stdout_insertions, scratch)
        if in_part("run-", part):
            # g++ 11 and 12 and clang++ 14 and 16, optimising or not, give each constructor of the list
            # both its names at one address: these facts hold for every build here.
            facts["shapes-symbols"] = symbol_facts(program_path(args, "shapes-demo"), "ListShapes::", CXXFILT)
            facts["counter-storage"] = storage_facts(program_path(args, "counter-demo"), "_ZN7ManyObj5countE")
        if in_part("trace-widget", part):
            facts["trace-widget"] = trace_facts(args.trace_tool, args.gxx, args.trace_example, scratch)
        if in_part("player-", part):
            root = os.path.realpath(os.path.dirname(os.path.abspath(args.shapes_source)))
            for named in args.program:
                name, _, path = named.partition("=")
                lines = player_facts(args.trace_tool, path, name, root, scratch)
                if lines is not None:
                    facts["player-" + name] = lines
        if in_part("singleton-exit", part):
            root = os.path.realpath(os.path.dirname(os.path.abspath(args.shapes_source)))
            for name, program in (("singleton-exit", "singleton-demo"), ("counter-exit", "counter-demo")):
                program = program_path(args, program)
                if source_units(program, root):
                    facts[name] = exit_facts(program, scratch, name, root)
                    if name == "singleton-exit":
                        # The page and its picture show who sends the last line on a terminal too.
                        facts[name] += terminal_exit_writes(program, scratch, name, facts[name])
                else:
                    NOT_MEASURED[name] = (
                        f"{os.path.basename(program)} has no debug information, which names the "
                        "files of its exit-time registrations (a build type with -g: Debug or "
                        "RelWithDebInfo)"
                    )
    return facts


# The length of the path of the folder that the page "Trace your own class" is measured in: gdb
# runs a program with the address randomisation off, so that its objects' addresses depend only on
# what the kernel puts on its stack, among them its path and its environment. A folder of this
# fixed length, padded where it is shorter, and a fixed environment give the same addresses from
# any build tree.
TRACE_FOLDER_LENGTH = 200


def trace_facts(tool, gxx, example, scratch):
    """Returns the facts of the page "Trace your own class": what objectdemos-trace reports on
    standard error for the example, built as the page builds it, with -g ("default") and with
    -fno-elide-constructors as well ("no-elide"), each line after its build's word."""
    base = os.path.join(os.path.realpath(scratch), "trace-")
    if len(base) >= TRACE_FOLDER_LENGTH:
        raise MeasureError(f"the scratch folder {scratch} is too deep for the trace page's fixed-length folder")
    folder = base + "x" * (TRACE_FOLDER_LENGTH - len(base))
    os.makedirs(os.path.join(folder, "trace", "example"))
    os.makedirs(os.path.join(folder, "tmp"))
    shutil.copyfile(example, os.path.join(folder, "trace", "example", "widget.cpp"))
    env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8", "TMPDIR": os.path.join(folder, "tmp")}
    lines = [f"build g++ {compiler_release(gxx)}"]
    for word, flags in (("default", ["-g"]), ("no-elide", ["-g", "-fno-elide-constructors"])):
        built = run(
            [gxx, "-std=c++17", *flags, "-o", "widget", "trace/example/widget.cpp"],
            cwd=folder,
            env=env,
            capture_output=True,
            text=True,
        )
        if built.returncode != 0:
            raise MeasureError(f"the trace page's example does not build with {' '.join(flags)}:\n{built.stderr}")
        done = run([tool, "./widget"], cwd=folder, env=env, capture_output=True, text=True, stdin=subprocess.DEVNULL)
        if done.returncode == 2 and "refuses ptrace" in done.stderr:
            raise CannotMeasureHere(done.stderr.strip())
        if done.returncode != 0 or done.stdout:
            raise MeasureError(f"objectdemos-trace ./widget exited with {done.returncode}:\n{done.stderr}")
        lines += [f"{word} {line}" for line in done.stderr.splitlines()]
    return lines


# The classes whose objects each program page's player follows. shapes-demo's iterators are left out:
# they declare no destructor, so no event marks the end of the many that its walk makes, and so is
# each shape's Shape, the base that its constructor builds at the shape's own address first.
PLAYER_CLASSES = {
    "shapes-demo": ("ListShapes", "Circle", "Rect"),
    "counter-demo": ("ManyObj",),
    "singleton-demo": ("Singleton",),
    "complex-demo": ("Complex",),
}


def debug_producers(program, source_root):
    """Returns the compilers and options that the debug information of the program's own compilation
    units names (DW_AT_producer), each once, in the order of the units; the units that link-time
    optimisation makes (named "<artificial>") are made of those."""
    found = []
    with open(program, "rb") as stream:
        elf = ELFFile(stream)
        if not elf.has_dwarf_info():
            return found
        for unit in elf.get_dwarf_info().iter_CUs():
            top = unit.get_top_DIE()
            if "DW_AT_name" not in top.attributes or "DW_AT_producer" not in top.attributes:
                continue
            name = top.attributes["DW_AT_name"].value.decode("utf-8", "surrogateescape")
            if name == "<artificial>":
                continue
            if "DW_AT_comp_dir" in top.attributes and not os.path.isabs(name):
                name = os.path.join(top.attributes["DW_AT_comp_dir"].value.decode("utf-8", "surrogateescape"), name)
            if os.path.commonpath([os.path.realpath(name), source_root]) != source_root:
                continue
            producer = " ".join(top.attributes["DW_AT_producer"].value.decode("utf-8", "replace").split())
            if producer not in found:
                found.append(producer)
    return found


def read_terminal(master, process):
    """Returns every byte written to the pseudo-terminal whose other end is MASTER, until the last
    process that holds that end has closed it, and waits for PROCESS."""
    output = bytearray()
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # EIO: no process holds the terminal any more
            break
        if not chunk:
            break
        output += chunk
    process.wait()
    return bytes(output)


def player_facts(tool, program, name, source_root, scratch):
    """Returns the facts of the player on PROGRAM's page: each event that objectdemos-trace reports of
    the objects of the page's classes in a real run of the build's PROGRAM, whose standard output is a
    pseudo-terminal, as a learner's is: "step N EVENT CLASS #ID from SOURCE storage STORAGE phase PHASE
    at FILE:LINE written BYTES function FUNCTION", FILE being a path of the source tree and BYTES what
    the program had written to the terminal before the event ("-" for a caller outside the source
    tree, which the C library's exit is); then "end status S written BYTES". The first lines name the
    compilers and options that built the program ("build ..."), which decide the callers' lines, and
    the classes followed."""
    if name not in PLAYER_CLASSES:
        raise MeasureError(f"no classes are chosen for the player of {name}: add them to PLAYER_CLASSES")
    producers = debug_producers(program, source_root)
    if not producers:
        NOT_MEASURED["player-" + name] = (
            f"{os.path.basename(program)} has no debug information, which objectdemos-trace needs (a build "
            "type with -g: Debug or RelWithDebInfo)"
        )
        return None
    expected, _ = run_to_file(program, scratch, name + ".player")
    events = os.path.join(scratch, name + ".player.jsonl")
    command = [tool, "--json", events]
    for chosen in PLAYER_CLASSES[name]:
        command += ["--class", chosen]
    try:
        master, terminal = os.openpty()
    except OSError as error:
        raise CannotMeasureHere(f"no pseudo-terminal can be opened here: {error.strerror}") from error
    try:
        # Raw, so that the terminal hands on the bytes as the program writes them, newlines unchanged.
        tty.setraw(terminal)
        with open(os.path.join(scratch, name + ".player.err"), "w+b") as said:
            process = subprocess.Popen(
                command + ["--", program],
                stdin=subprocess.DEVNULL,
                stdout=terminal,
                stderr=said,
                env=c_locale(without_leak_checks()),
            )
            os.close(terminal)
            terminal = None
            shown = read_terminal(master, process)
            said.seek(0)
            stderr = said.read().decode("utf-8", "replace")
    finally:
        os.close(master)
        if terminal is not None:
            os.close(terminal)
    if process.returncode == 2 and "refuses ptrace" in stderr:
        raise CannotMeasureHere(stderr.strip())
    if process.returncode != 0:
        raise MeasureError(f"objectdemos-trace {program} exited with status {process.returncode}:\n{stderr}")
    if shown != expected:
        raise MeasureError(f"{program} writes other output on a terminal under objectdemos-trace than to a file")
    with open(events, encoding="utf-8") as recorded:
        records = [json.loads(line) for line in recorded]
    end = records.pop()
    if end["event"] != "exit" or end["status"] != 0 or end["stdout_bytes"] != len(expected):
        raise MeasureError(f"objectdemos-trace {program} ends its events with {end}, not a run that wrote all")
    if end["missed"]:
        raise MeasureError(f"objectdemos-trace missed the events of inlined calls in {program}: {end['missed']}")
    if not records:
        raise MeasureError(f"objectdemos-trace reports no event of {', '.join(PLAYER_CLASSES[name])} in {program}")
    lines = [f"build {producer}" for producer in producers] + [f"class {chosen}" for chosen in PLAYER_CLASSES[name]]
    for step, record in enumerate(records, start=1):
        if " " in record["class"]:
            raise MeasureError(f"the class {record['class']} has a blank in its name, which a fact's word cannot")
        source = "-" if record["source_id"] is None else f"#{record['source_id']}"
        if record["event"] in ("construct", "destroy"):
            source = "-"
        elif record["source_id"] is None:
            source = "?"
        place, function = "-", "-"
        if record["file"] and os.path.isabs(record["file"]):
            path = os.path.realpath(record["file"])
            if os.path.commonpath([path, source_root]) == source_root:
                place, function = f"{os.path.relpath(path, source_root)}:{record['line']}", record["function"]
        lines.append(
            f"step {step} {record['event']} {record['class']} #{record['id']} from {source} "
            f"storage {record['storage']} phase {record['phase']} at {place} written {record['stdout_bytes']} "
            f"function {function}"
        )
    lines.append(f"end status {end['status']} written {end['stdout_bytes']}")
    return lines


def write_facts(directory, name, lines):
    """Writes one fact file."""
    with open(os.path.join(directory, name + ".txt"), "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


# The lines that say under which build a fact file was measured: one that differs from the committed
# file's means that the file measures something else here, and it is neither compared nor recorded.
GUARDS = ("link-order ", "build ")


def guard_of(lines):
    """Returns the lines of a fact file that say which build it holds for."""
    return [line for line in lines if line.startswith(GUARDS)]


def read_fact_files(directory):
    """Returns {name: lines} of the fact files in a folder."""
    found = {}
    for name in sorted(os.listdir(directory)):
        if name.endswith(".txt"):
            with open(os.path.join(directory, name), encoding="utf-8") as facts:
                found[name[:-4]] = facts.read().split("\n")[:-1]
    return found


def compare_facts(committed_dir, measured_dir, not_measured, part="all"):
    """Compares the measured fact files with the committed ones and returns (failures, notes, compared):
    a file measured under another build (its guard lines differ) or that this build cannot measure is
    noted and left alone; a committed file that the build no longer makes, and a measured one that is
    not committed, fail."""
    committed, measured = read_fact_files(committed_dir), read_fact_files(measured_dir)
    committed = {name: lines for name, lines in committed.items() if in_part(name, part)}
    failures, notes, compared = [], [], 0
    for name in sorted(set(committed) | set(measured)):
        if name in not_measured:
            notes.append(f"docs/generated/facts/{name}.txt is not measured here: {not_measured[name]}")
        elif name not in measured:
            failures.append(f"docs/generated/facts/{name}.txt is committed, but the build no longer measures it")
        elif name not in committed:
            failures.append(
                f"docs/generated/facts/{name}.txt is measured, but not committed: the docs target records it"
            )
        elif guard_of(committed[name]) != guard_of(measured[name]):
            notes.append(
                f"docs/generated/facts/{name}.txt is not compared: this build measures it under "
                f"'{'; '.join(guard_of(measured[name]))}', the committed one under "
                f"'{'; '.join(guard_of(committed[name]))}'"
            )
        else:
            compared += 1
            if committed[name] != measured[name]:
                diff = "".join(
                    difflib.unified_diff(
                        [line + "\n" for line in committed[name]],
                        [line + "\n" for line in measured[name]],
                        f"docs/generated/facts/{name}.txt (committed)",
                        "measured now",
                    )
                )
                failures.append(f"docs/generated/facts/{name}.txt is not what the build measures now:\n{diff}")
    # A file is left alone only where this build measures it otherwise, or not at all: so a build
    # that compares nothing must be one that measures every file otherwise, never a guard that
    # leaves alone what it should compare.
    left_alone = [
        name
        for name in sorted(set(committed) | set(measured))
        if name in not_measured
        or (name in committed and name in measured and guard_of(committed[name]) != guard_of(measured[name]))
    ]
    if compared == 0 and (not left_alone or len(left_alone) != len(notes)):
        failures.append("no fact file was compared: the build measured nothing that the committed facts hold")
    return failures, notes, compared


def install_facts(committed_dir, measured_dir, not_measured):
    """Replaces each committed fact file by the one measured now, unless it was measured under
    another build or not at all; returns the notes of the files left alone."""
    committed, measured = read_fact_files(committed_dir), read_fact_files(measured_dir)
    notes = [f"docs/generated/facts/{name}.txt is kept: {why}" for name, why in sorted(not_measured.items())]
    for name, lines in measured.items():
        if name in committed and guard_of(committed[name]) != guard_of(lines):
            notes.append(
                f"docs/generated/facts/{name}.txt is kept: this build measures it under "
                f"'{'; '.join(guard_of(lines))}', the committed one holds for '{'; '.join(guard_of(committed[name]))}'"
            )
            continue
        if committed.get(name) != lines:
            files.replace_file(os.path.join(committed_dir, name + ".txt"), "".join(line + "\n" for line in lines))
    return notes


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    layout = commands.add_parser("layout", help="print the layout facts measured with one compiler")
    layout.add_argument("--cxx", required=True)
    layout.add_argument("--probe", required=True)
    layout.add_argument("--include", default="", help="include directories, separated by ':'")
    vtables = commands.add_parser("vtables", help="print the vtable and vptr facts measured with one compiler")
    vtables.add_argument("--cxx", required=True)
    vtables.add_argument("--shapes-source", required=True)
    vtables.add_argument("--include", default="", help="include directories, separated by ':'")
    every = commands.add_parser("all", help="write every fact file into a directory")
    every.add_argument("--out", required=True)
    for option in (
        "cxx",
        "probe",
        "shapes-snapshot",
        "counter-trace",
        "singleton-phases",
        "complex-trace",
        "stdout-fill",
        "stdout-insertions",
    ):
        every.add_argument("--" + option, required=True)
    every.add_argument("--include", default="")
    every.add_argument("--gxx", required=True, help="the g++ whose vtables and platform are measured")
    every.add_argument("--clangxx", required=True, help="the clang++ whose vtables are measured")
    every.add_argument("--shapes-source", required=True, help="the folder of the shape classes' sources")
    every.add_argument("--counter-driver", required=True, help="counter-demo's driver source, for its names")
    every.add_argument("--complex-object", required=True, help="the object file complex-demo.o, for its symbols")
    every.add_argument("--program", action="append", default=[], help="NAME=PATH of a program whose run is measured")
    every.add_argument("--trace-tool", required=True, help="objectdemos-trace, whose report the trace page shows")
    every.add_argument("--trace-example", required=True, help="the trace page's example source")
    every.add_argument(
        "--part",
        choices=["all", "everywhere", "compiler"],
        default="all",
        help="the fact files that hold everywhere, those that hold for one compiler or need debug "
        "information, or all",
    )
    for name in ("compare", "install"):
        step = commands.add_parser(name, help=f"{name} the measured fact files with the committed ones")
        step.add_argument("committed")
        step.add_argument("measured")
        step.add_argument("--part", choices=["all", "everywhere", "compiler"], default="all")
    args = parser.parse_args()
    try:
        if args.command in ("compare", "install"):
            not_measured = {}
            listed = os.path.join(args.measured, "not-measured.tsv")
            if os.path.exists(listed):
                with open(listed, encoding="utf-8") as reasons:
                    not_measured = dict(line.rstrip("\n").split("\t", 1) for line in reasons)
            if args.command == "install":
                for note in install_facts(args.committed, args.measured, not_measured):
                    print(f"NOTE: {note}")
                return 0
            failures, notes, compared = compare_facts(args.committed, args.measured, not_measured, args.part)
            for note in notes:
                print(f"NOTE: {note}")
            for failure in failures:
                print(f"FAIL: {failure}")
            if failures:
                return 1
            print(f"{compared} fact file(s) are what the build measures now")
            return CANNOT_MEASURE_HERE if notes else 0
        include_dirs = [d for d in args.include.split(":") if d]
        if args.command == "vtables":
            vtables, vptr = measure_vtables([(os.path.basename(args.cxx), args.cxx)], args.shapes_source, include_dirs)
            print("\n".join(vtables + vptr))
            return 0
        layout_facts = []
        if in_part("shapes-layout", getattr(args, "part", "all")):
            layout_facts = measure_layout(args.cxx, args.probe, include_dirs)
        if args.command == "layout":
            print("\n".join(layout_facts))
            return 0
        os.makedirs(args.out, exist_ok=True)
        if in_part("shapes-layout", args.part):
            write_facts(args.out, "shapes-layout", layout_facts)
        if in_part("platform", args.part):
            # The vtables and the platform are those of the g++ and the clang++ found, whatever builds.
            compilers = [f"build g++ {compiler_release(args.gxx)}", f"build clang++ {compiler_release(args.clangxx)}"]
            vtables, vptr = measure_vtables(
                [("g++", args.gxx), ("clang++", args.clangxx)], args.shapes_source, include_dirs
            )
            write_facts(args.out, "shapes-vtables", compilers + vtables)
            write_facts(args.out, "shapes-vptr", compilers + vptr)
            write_facts(
                args.out,
                "platform",
                compilers + [f"clang++ library {library_release(args.clangxx)}"] + measure_platform(args.gxx),
            )
        if in_part("elsewhere", args.part):
            elsewhere = measure_elsewhere(args.clangxx, include_dirs)
            if elsewhere is not None:
                write_facts(args.out, "elsewhere", elsewhere)
        for name, lines in measure_runs(args, args.part, layout_facts).items():
            write_facts(args.out, name, lines)
        with open(os.path.join(args.out, "not-measured.tsv"), "w", encoding="utf-8") as reasons:
            reasons.writelines(f"{name}\t{why}\n" for name, why in sorted(NOT_MEASURED.items()))
    except CannotMeasureHere as error:
        print(f"facts.py: {error}", file=sys.stderr)
        return CANNOT_MEASURE_HERE
    except MeasureError as error:
        print(f"facts.py: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
