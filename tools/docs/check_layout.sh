#!/usr/bin/env bash
# Checks the shape classes' layout and vtables as a compiler lays them out. From its debug
# information: the vptr, x and y first, then each class's size fields in the order they are
# declared; exactly the three virtual slots draw, resize and rotate, in that order, in every class;
# no destructor slot; move declared, but not virtual. From its own dumps and machine code: every
# vtable holds the offset to top 0, the typeinfo and the three slots, and the vptr points past the
# first two; Shape's slots call __cxa_pure_virtual; each subclass's constructor calls Shape's,
# which stores Shape's table, and then stores its own.
# Usage: check_layout.sh KIND COMPILER PROBE INCLUDE_DIRS   (KIND g++ or clang++; INCLUDE_DIRS separated by ':')
set -euo pipefail
kind=$1 compiler=$2 probe=$3 include=$4
tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../tests/checks.sh
source "$tools/../../tests/checks.sh"

if [ ! -x "$compiler" ] && ! command -v "$compiler" >/dev/null 2>&1; then
    echo "FAIL: compiler not found: $compiler (the layout is checked with both g++ and clang++)"
    exit 1
fi
# The compiler must be the one the test is named after: a clang++ check that measured g++ would
# pass and check nothing of clang++.
macros=$("$compiler" -dM -E -x c++ /dev/null)
case $kind in
    clang++) grep -q '^#define __clang__ ' <<<"$macros" || { echo "FAIL: $compiler is not clang++"; exit 1; } ;;
    g++)
        if grep -q '^#define __clang__ ' <<<"$macros" || ! grep -q '^#define __GNUC__ ' <<<"$macros"; then
            echo "FAIL: $compiler is not g++"
            exit 1
        fi
        ;;
    *) echo "FAIL: unknown compiler kind $kind"; exit 1 ;;
esac
# The variable that names each tool, and the command that tools/requirements.txt lists with its Debian package.
for requirement in PYTHON:python3 OBJDUMP:objdump; do
    variable=OBJECTDEMOS_${requirement%%:*} tool=${requirement#*:}
    [ -x "${!variable:-}" ] || {
        echo "FAIL: $variable not found (Debian package $(sed -n "s|^$tool:||p" "$tools/../requirements.txt"))"
        exit 1
    }
done
if ! "$OBJECTDEMOS_PYTHON" "$tools/facts.py" layout --cxx "$compiler" --probe "$probe" --include "$include" \
    >"$scratch/layout"; then
    echo "FAIL: the layout cannot be measured with $compiler (above)"
    exit 1
fi
if ! "$OBJECTDEMOS_PYTHON" "$tools/facts.py" vtables --cxx "$compiler" --shapes-source "$tools/../../shapes" \
    --include "$include" >"$scratch/vtables"; then
    echo "FAIL: the vtables cannot be measured with $compiler (above)"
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
# Prints the whole vtable of a class as OFFSET:KIND:VALUE, in memory order, and where its vptr points.
vtable_of() {
    awk -v class="$1" '$1 == "entry" && $3 == class { v = $5 ":" $6; if ($5 == "slot") v = v ":" $7;
                                                      print $4 ":" v }
                       $1 == "vtable" && $3 == class { point = $11 }
                       END { print "points-at:" point }' "$scratch/vtables" | paste -sd' '
}
# Prints the steps of a constructor's machine code that call a constructor or store a vptr.
steps_of() {
    awk -v ctor="$1" '$1 == "ctor" && $3 == ctor { print $5 " " $6 }' "$scratch/vtables" | paste -sd','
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
    if [ "$class" = Shape ]; then
        runs=(__cxa_pure_virtual __cxa_pure_virtual __cxa_pure_virtual)
    else
        runs=("$class::draw" "$class::resize" "$class::rotate")
    fi
    typeinfo=_ZTI${#class}$class
    want="0:offset-to-top:0 8:typeinfo:$typeinfo 16:slot:0:${runs[0]} 24:slot:1:${runs[1]} 32:slot:2:${runs[2]} points-at:16"
    got=$(vtable_of "$class")
    [ "$got" = "$want" ] || fail "$class: the vtable is ($got), expected ($want)"
    if [ "$class" = Shape ]; then
        want="vptr _ZTV5Shape+16"
    else
        want="call Shape::Shape,vptr _ZTV${#class}$class+16"
    fi
    got=$(steps_of "$class::$class")
    [ "$got" = "$want" ] || fail "$class::$class: the machine code does ($got), expected ($want)"
done
if grep -E '^(slot|virtual-without-slot) .*::~' "$scratch/layout"; then
    fail "a destructor is virtual (above), so the vtables hold destructor slots"
fi
if grep -E '^virtual-without-slot ' "$scratch/layout"; then
    fail "virtual functions without a slot number (above)"
fi
grep -qx 'nonvirtual Shape Shape::move' "$scratch/layout" || fail "Shape::move is not a declared non-virtual function"

if [ "$failures" -ne 0 ]; then
    echo "--- the layout and the vtables that $compiler gives:"
    cat "$scratch/layout" "$scratch/vtables"
fi
finish_checks "the layout and the vtables that $compiler gives the shape classes are as designed"
