#!/usr/bin/env bash
# Checks that the include directory of an install of the build's development files holds the
# public headers and nothing else, and that each compiles on its own, included twice as a
# consumer includes it (#include <shapes/shape.h>) against the install alone.
# Usage: check_installed_headers.sh CXX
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
finish_checks "every public header is installed and compiles on its own with $cxx"
