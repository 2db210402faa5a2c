#!/usr/bin/env bash
# Checks the shape classes' layout as a compiler lays them out, read from its debug information:
# the vptr, x and y first, then each class's size fields in the order they are declared; exactly
# the three virtual slots draw, resize and rotate, in that order, in every class; no destructor
# slot; and move declared, but not virtual.
# Usage: check_shape_layout.sh COMPILER PROBE INCLUDE_DIRS   (INCLUDE_DIRS separated by ':')
set -euo pipefail
compiler=$1 probe=$2 include=$3
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
tools=$(cd "$(dirname "${BASH_SOURCE[0]}")/../tools/docs" && pwd)

if [ ! -x "$compiler" ] && ! command -v "$compiler" >/dev/null 2>&1; then
    echo "FAIL: compiler not found: $compiler (the layout is checked with both g++ and clang++)"
    exit 1
fi
[ -x "${OBJECTDEMOS_PYTHON:-}" ] || { echo "FAIL: python3 not found (Debian package python3)"; exit 1; }
[ -x "${OBJECTDEMOS_DWARF_READELF:-}" ] || { echo "FAIL: readelf not found (Debian package binutils)"; exit 1; }
if ! "$OBJECTDEMOS_PYTHON" "$tools/facts.py" layout --cxx "$compiler" --probe "$probe" --include "$include" >"$scratch/layout"; then
    echo "FAIL: the layout cannot be measured with $compiler (above)"
    exit 1
fi

# Prints the fields of a class in memory order, or "overlap" where two of them share bytes.
fields_of() {
    awk -v class="$1" '$1 == "field" && $2 == class { print $5, $7, $3 }' "$scratch/layout" | sort -n |
        awk '{ if ($1 < end) { overlap = 1 }; end = $1 + $2; names = names (NR > 1 ? " " : "") $3 }
             END { print overlap ? "overlap" : names }'
}
# Prints the slots of a class in slot order, each as SLOT:FUNCTION.
slots_of() {
    awk -v class="$1" '$1 == "slot" && $2 == class { print $3, $3 ":" $4 }' "$scratch/layout" |
        sort -n | cut -d' ' -f2 | paste -sd' '
}

# Each entry: a class and its fields in memory order.
field_cases=(
    "Shape:vptr x y"
    "Circle:vptr x y r"
    "Triangle:vptr x y a b"
    "Rect:vptr x y a b"
)
for case in "${field_cases[@]}"; do
    class=${case%%:*} want=${case#*:}
    got=$(fields_of "$class")
    [ "$got" = "$want" ] || fail "$class: fields in memory are ($got), expected ($want)"
done

for class in Shape Circle Triangle Rect; do
    want="0:$class::draw 1:$class::resize 2:$class::rotate"
    got=$(slots_of "$class")
    [ "$got" = "$want" ] || fail "$class: virtual slots are ($got), expected exactly ($want)"
done
if grep -E '^(slot|virtual-without-slot) .*::~' "$scratch/layout"; then
    fail "a destructor is virtual (above), so the vtables hold destructor slots"
fi
if grep -E '^virtual-without-slot ' "$scratch/layout"; then
    fail "virtual functions without a slot number (above)"
fi
grep -qx 'nonvirtual Shape Shape::move' "$scratch/layout" || fail "Shape::move is not a declared non-virtual function"

if [ "$failures" -ne 0 ]; then
    echo "--- the layout that $compiler gives:"
    cat "$scratch/layout"
fi
finish_checks "the layout that $compiler gives the shape classes is as designed"
