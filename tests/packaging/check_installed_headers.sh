#!/usr/bin/env bash
# Checks that the include directory of an install of the build's development files holds the
# public headers and nothing else, that each compiles on its own, included twice as a consumer
# includes it (#include <shapes/shape.h>) against the install alone; and given --dropped-results,
# that CXX warns of each dropped result of the iterator's operators that carry [[nodiscard]].
# Usage: check_installed_headers.sh CXX [--dropped-results]
set -euo pipefail
cxx=$1
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
install_build ObjectDemos_Development

headers='complex/complex.h
shapes/listshapes.h
shapes/shape.h'
installed=$(cd "$includedir" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$installed" != "$headers" ]; then
    fail "the installed headers differ from the public ones (< expected, > installed):"
    diff <(echo "$headers") <(echo "$installed") || true
fi

while read -r header; do
    if ! printf '#include <%s>\n#include <%s>\n' "$header" "$header" |
        "$cxx" -std=c++17 -pedantic-errors -Wall -Wextra -Werror -fsyntax-only -I"$includedir" -x c++ - \
            >"$scratch/log" 2>&1; then
        fail "<$header> does not compile on its own against the install:"
        cat "$scratch/log"
    fi
done <<<"$headers"

# Drops the result of each operator of the iterator that only answers a question, each called by
# name on a line of its own, as a slip would: a compiler must warn of each such line, which ends in
# the operator's name. The attribute is the header's, so the build's own compiler checks it.
checked="every public header is installed and compiles on its own with $cxx"
if [ "${2:-}" = --dropped-results ]; then
    cat >"$scratch/dropped.cpp" <<'CPP'
#include <shapes/listshapes.h>

void dropResults(ListShapes& list) {
    const ListShapes::Iterator it = list.begin();
    it.operator==(list.end()); // operator==
    it.operator!=(list.end()); // operator!=
    it.operator*();            // operator*
}
CPP
    "$cxx" -std=c++17 -Wunused-result -fsyntax-only -I"$includedir" "$scratch/dropped.cpp" >"$scratch/log" 2>&1 || true
    while IFS=: read -r line operator; do
        grep -qE "dropped\.cpp:$line:[0-9]+: warning: .*\[-Wunused-result\]" "$scratch/log" ||
            fail "$cxx does not warn of a dropped result of ListShapes::Iterator::$operator (line $line): it lost [[nodiscard]]"
    done < <(grep -nE '// operator' "$scratch/dropped.cpp" | sed -E 's|^([0-9]+):.*// (operator.*)$|\1:\2|')
    checked+=", and warns of each dropped result of the iterator's questions"
fi
finish_checks "$checked"
