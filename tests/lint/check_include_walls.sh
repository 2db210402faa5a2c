#!/usr/bin/env bash
# Checks that tools/include_walls.sh holds the walls of the product folders. On a scratch git tree of
# the product folders as they are, with a header each of tests/ and support/ beside them, it must
# pass; with one include added as each case below says, it must pass where the include is one the
# room may use, and otherwise fail with the file, the line and what the include reaches.
# Usage: check_include_walls.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
git=${OBJECTDEMOS_GIT:?no git given}

# The scratch tree, every file added to git.
tree=$scratch/tree
mkdir -p "$tree/tools" "$tree/tests/unit" "$tree/support"
cp -R "$source_dir"/{shapes,counting,singleton,complex,common} "$tree/"
cp "$source_dir/tools/include_walls.sh" "$tree/tools/"
: >"$tree/tests/unit/flush_recorder.h"
: >"$tree/support/free_store.h"
"$git" -C "$tree" init -q
"$git" -C "$tree" add -A
if ! "$tree/tools/include_walls.sh" >"$scratch/out" 2>&1; then
    cat "$scratch/out"
    fail "the walls check fails on the product folders as they are (above)"
fi

# Each case: the file that gets the include as its first line (a file that is not there is made,
# and left out of git), the include, and what the check must print; "pass" where it must pass.
cases=(
    'shapes/main.cpp|#include "tests/unit/flush_recorder.h"|shapes/main.cpp:1: #include "tests/unit/flush_recorder.h" reaches tests/unit/flush_recorder.h, in tests/, which shapes/ may not use'
    'shapes/main.cpp|#include <support/free_store.h>|shapes/main.cpp:1: #include <support/free_store.h> reaches support/free_store.h, in support/, which shapes/ may not use'
    'shapes/main.cpp|#include "../support/free_store.h"|shapes/main.cpp:1: #include "../support/free_store.h" reaches support/free_store.h, in support/'
    'shapes/main.cpp|#include <gtest/gtest.h>|shapes/main.cpp:1: #include <gtest/gtest.h> is no header of the project nor of the standard library'
    'shapes/main.cpp|#include FREE_STORE_HEADER|shapes/main.cpp:1: an include this check cannot read: #include FREE_STORE_HEADER'
    'shapes/listshapes.h|#include "counting/manyobj.h"|shapes/listshapes.h:1: #include "counting/manyobj.h" reaches counting/manyobj.h, in counting/, which shapes/ may not use'
    'common/outputcheck.h|#include <shapes/shape.h>|common/outputcheck.h:1: #include <shapes/shape.h> reaches shapes/shape.h, in shapes/, which common/ may not use'
    'complex/sample/complex.cpp|  #  include "singleton/singleton.h"|complex/sample/complex.cpp:1: #  include "singleton/singleton.h" reaches singleton/singleton.h'
    'shapes/new.h|#include "tests/unit/flush_recorder.h"|shapes/new.h:1: #include "tests/unit/flush_recorder.h" reaches tests/unit/flush_recorder.h'
    'shapes/main.cpp|#include "circle.h"|pass'
    'complex/sample/complex.cpp|#include "common/outputcheck.h"|pass'
    'singleton/main.cpp|#include <cstdio>|pass'
)
for case in "${cases[@]}"; do
    IFS='|' read -r file include want <<<"$case"
    "$git" -C "$tree" checkout -q -- .
    "$git" -C "$tree" clean -fdq
    if [ -f "$tree/$file" ]; then
        printf '%s\n' "$include" | cat - "$tree/$file" >"$scratch/with-include"
        mv "$scratch/with-include" "$tree/$file"
    else
        printf '%s\n' "$include" >"$tree/$file"
    fi
    status=0
    "$tree/tools/include_walls.sh" >"$scratch/out" 2>&1 || status=$?
    if [ "$want" = pass ]; then
        [ "$status" -eq 0 ] || fail "$(printf 'the walls check rejects %s in %s, which that room may use:\n%s' \
            "$include" "$file" "$(cat "$scratch/out")")"
    elif [ "$status" -eq 0 ]; then
        fail "the walls check lets $file include $include"
    elif ! grep -qF -- "$want" "$scratch/out"; then
        fail "$(printf 'the walls check fails on %s in %s without saying:\n  %s\nIt says:\n%s' \
            "$include" "$file" "$want" "$(cat "$scratch/out")")"
    fi
done

finish_checks "the walls check passes the product folders, and names each include that crosses a wall"
