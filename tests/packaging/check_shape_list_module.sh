#!/usr/bin/env bash
# Checks with nm that the installed shape-list.o defines every list and iterator operation and
# refers to nothing of the shape classes, and with readelf that each operation is there as
# machine code, then builds a program from its own main and that object file alone with a plain
# link by CXX, and runs it.
# Usage: check_shape_list_module.sh CONSUMER_SOURCE CXX [FLAGS...]
set -euo pipefail
consumer=$1 cxx=$2
shift 2
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
install_build ObjectDemos_Development
object=$libdir/shape-list.o

defined=$(nm -C --defined-only --extern-only "$object")
required=(
    'ListShapes::ListShapes()'
    'ListShapes::addShape(Shape*)'
    'ListShapes::begin()'
    'ListShapes::end()'
    'ListShapes::Iterator::Iterator(ListShapes&, ListShapes::Elem*)'
    'ListShapes::Iterator::Iterator(ListShapes::Iterator const&)'
    'ListShapes::Iterator::operator=(ListShapes::Iterator const&)'
    'ListShapes::Iterator::operator==(ListShapes::Iterator const&) const'
    'ListShapes::Iterator::operator!=(ListShapes::Iterator const&) const'
    'ListShapes::Iterator::operator*() const'
    'ListShapes::Iterator::operator++()'
    'ListShapes::Iterator::operator++(int)'
)
check_plain_object "$object"
code=$(machine_code_functions "$object") || fail "shape-list.o cannot be read as an ELF object"
for symbol in "${required[@]}"; do
    if ! cut -d' ' -f2- <<<"$defined" | grep -qxF "T $symbol"; then
        fail "shape-list.o does not define: $symbol"
    fi
    grep -qxF "$symbol" <<<"$code" || fail "shape-list.o holds no machine code for: $symbol"
done
if grep -vE ' ListShapes::' <<<"$defined"; then
    fail "shape-list.o defines symbols besides the list's own (above)"
fi
if nm -C --undefined-only "$object" | grep -E '\b(Shape|Circle|Triangle|Rect)\b'; then
    fail "shape-list.o refers to the shape classes (above)"
fi

"$cxx" -std=c++17 "$@" -I"$includedir" "$consumer" "$object" -o "$scratch/consumer"
check_prints "$(dirname "${BASH_SOURCE[0]}")/expected/shape-list-consumer.txt" "the consumer of shape-list.o" \
    "$scratch/consumer"
finish_checks "shape-list.o defines the list's operations alone, and a program of its own links it with $cxx"
