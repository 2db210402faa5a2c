#!/usr/bin/env bash
# Installs the build into a scratch prefix, checks with nm that lib/shape-list.o defines every
# list and iterator operation and refers to nothing of the shape classes, then builds a program
# from its own main and that object file alone, and runs it.
# Usage: check_shape_list_module.sh BUILD_DIR CONSUMER_SOURCE CXX [FLAGS...]
set -euo pipefail
build=$1 consumer=$2 cxx=$3
shift 3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
object=$prefix/lib/shape-list.o
fail=0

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
for symbol in "${required[@]}"; do
    if ! cut -d' ' -f2- <<<"$defined" | grep -qxF "T $symbol"; then
        echo "shape-list.o does not define: $symbol"
        fail=1
    fi
done
if grep -vE ' ListShapes::' <<<"$defined"; then
    echo "shape-list.o defines symbols besides the list's own (above)"
    fail=1
fi
if nm -C --undefined-only "$object" | grep -E '\b(Shape|Circle|Triangle|Rect)\b'; then
    echo "shape-list.o refers to the shape classes (above)"
    fail=1
fi

"$cxx" -std=c++17 "$@" -I"$prefix/include" "$consumer" "$object" -o "$prefix/consumer"
output=$("$prefix/consumer")
echo "$output"
[ "$output" = "walked 4 shapes" ] || fail=1
exit "$fail"
