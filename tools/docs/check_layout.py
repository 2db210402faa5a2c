#!/usr/bin/env python3
"""Checks the shape classes' layout and vtables as a compiler lays them out. From its debug
information: the vptr, x and y first, then each class's size fields in the order they are declared;
exactly the three virtual slots draw, resize and rotate, in that order, in every class; no
destructor slot; move declared, but not virtual. From its own dumps and machine code: every vtable
holds the offset to top 0, the typeinfo and the three slots, and the vptr points past the first two;
Shape's slots call __cxa_pure_virtual; each subclass's constructor calls Shape's, which stores
Shape's table, and then stores its own.

Usage: check_layout.py KIND COMPILER PROBE INCLUDE_DIRS   (KIND g++ or clang++; INCLUDE_DIRS separated by ':')
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

import facts

TOOLS = os.path.dirname(os.path.abspath(__file__))

# Each class and its fields in memory order.
FIELDS = {"Shape": "vptr x y", "Circle": "vptr x y r", "Triangle": "vptr x y a b", "Rect": "vptr x y a b"}


def compiler_kind(compiler):
    """Returns "clang++" or "g++" for the compiler, as its predefined macros say, or None."""
    macros = subprocess.run(
        [compiler, "-dM", "-E", "-x", "c++", os.devnull], capture_output=True, text=True, check=True
    ).stdout.splitlines()
    if any(line.startswith("#define __clang__ ") for line in macros):
        return "clang++"
    if any(line.startswith("#define __GNUC__ ") for line in macros):
        return "g++"
    return None


def fields_of(layout, name):
    """Returns the class's fields in memory order, or "overlap" where two of them share bytes."""
    fields = sorted(
        (int(words[4]), int(words[6]), words[2])
        for words in (line.split() for line in layout)
        if words[:2] == ["field", name]
    )
    end = 0
    for offset, size, _ in fields:
        if offset < end:
            return "overlap"
        end = offset + size
    return " ".join(field for _, _, field in fields)


def slots_of(layout, name):
    """Returns the class's slots in slot order, each as SLOT:FUNCTION."""
    slots = sorted(
        (int(words[2]), words[3]) for words in (line.split() for line in layout) if words[:2] == ["slot", name]
    )
    return " ".join(f"{slot}:{function}" for slot, function in slots)


def vtable_of(vtables, name):
    """Returns the class's whole vtable as OFFSET:KIND:VALUE in memory order, and where its vptr points."""
    shown, point = [], ""
    for words in (line.split() for line in vtables):
        if words[0] == "entry" and words[2] == name:
            shown.append(":".join(words[3:7] if words[4] == "slot" else words[3:6]))
        elif words[0] == "vtable" and words[2] == name:
            point = words[10]
    return " ".join(shown + [f"points-at:{point}"])


def steps_of(vtables, constructor):
    """Returns the steps of a constructor's machine code that call a constructor or store a vptr."""
    return ",".join(
        " ".join(words[4:6])
        for words in (line.split() for line in vtables)
        if words[:1] == ["ctor"] and words[2] == constructor
    )


def check(layout, vtables):
    """Returns the failures of the layout and vtable facts measured with one compiler."""
    failures = []
    for name, want in FIELDS.items():
        got = fields_of(layout, name)
        if got != want:
            failures.append(f"{name}: fields in memory are ({got}), expected ({want})")
    for name in FIELDS:
        want = f"0:{name}::draw 1:{name}::resize 2:{name}::rotate"
        got = slots_of(layout, name)
        if got != want:
            failures.append(f"{name}: virtual slots are ({got}), expected exactly ({want})")
        runs = ["__cxa_pure_virtual"] * 3 if name == "Shape" else [f"{name}::{f}" for f in ("draw", "resize", "rotate")]
        want = (
            f"0:offset-to-top:0 8:typeinfo:_ZTI{len(name)}{name} "
            + " ".join(f"{16 + 8 * slot}:slot:{slot}:{run}" for slot, run in enumerate(runs))
            + " points-at:16"
        )
        got = vtable_of(vtables, name)
        if got != want:
            failures.append(f"{name}: the vtable is ({got}), expected ({want})")
        own = f"vptr _ZTV{len(name)}{name}+16"
        want = own if name == "Shape" else f"call Shape::Shape,{own}"
        got = steps_of(vtables, f"{name}::{name}")
        if got != want:
            failures.append(f"{name}::{name}: the machine code does ({got}), expected ({want})")
    for line in layout:
        if re.match(r"^(slot|virtual-without-slot) .*::~", line):
            failures.append(f"a destructor is virtual ({line}), so the vtables hold destructor slots")
        elif line.startswith("virtual-without-slot "):
            failures.append(f"a virtual function without a slot number: {line}")
    if "nonvirtual Shape Shape::move" not in layout:
        failures.append("Shape::move is not a declared non-virtual function")
    return failures


def main(argv):
    kind, compiler, probe, include = argv[1:5]
    if not os.path.isfile(compiler) and shutil.which(compiler) is None:
        print(f"FAIL: compiler not found: {compiler} (the layout is checked with both g++ and clang++)")
        return 1
    # The compiler must be the one the test is named after: a clang++ check that measured g++ would
    # pass and check nothing of clang++.
    if kind not in ("g++", "clang++"):
        print(f"FAIL: unknown compiler kind {kind}")
        return 1
    if compiler_kind(compiler) != kind:
        print(f"FAIL: {compiler} is not {kind}")
        return 1
    # The compilers' temporary files stay in the test's scratch folder, whatever TMPDIR says.
    scratch = os.environ.get("OBJECTDEMOS_SCRATCH")
    if scratch:
        os.makedirs(scratch, exist_ok=True)
        os.environ["TMPDIR"] = scratch
        tempfile.tempdir = None
    include_dirs = [folder for folder in include.split(":") if folder]
    try:
        layout = facts.measure_layout(compiler, probe, include_dirs)
    except facts.MeasureError as error:
        print(f"FAIL: the layout cannot be measured with {compiler}: {error}")
        return 1
    try:
        tables, vptr = facts.measure_vtables(
            [(os.path.basename(compiler), compiler)], os.path.join(TOOLS, os.pardir, os.pardir, "shapes"), include_dirs
        )
    except facts.MeasureError as error:
        print(f"FAIL: the vtables cannot be measured with {compiler}: {error}")
        return 1
    failures = check(layout, tables + vptr)
    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        print(f"--- the layout and the vtables that {compiler} gives:")
        print("\n".join(layout + tables + vptr))
        print(f"{len(failures)} check(s) failed")
        return 1
    print(f"the layout and the vtables that {compiler} gives the shape classes are as designed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
