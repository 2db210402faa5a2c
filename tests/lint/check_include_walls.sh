#!/usr/bin/env bash
# Checks that tools/include_walls.sh holds the walls of the product folders, on a scratch git tree of
# the product folders as they are, with a header each of tests/ and support/ beside them: with the
# includes of the table below that their rooms may use, it must pass; with those that cross a wall,
# all put in at once, it must fail and name each one with its file and line.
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

# Each case: the file that gets the include in its first lines (a file that is not there is made,
# and left out of git), the include, and the line that the check must print for it after
# FILE:LINE:, or "pass" where the room may use what it includes. The crossings go in at once, and so do the passes.
cases=(
    'shapes/main.cpp|#include "tests/unit/flush_recorder.h"|#include "tests/unit/flush_recorder.h" reaches tests/unit/flush_recorder.h, in tests/, which shapes/ may not use'
    'shapes/main.cpp|#include <support/free_store.h>|#include <support/free_store.h> reaches support/free_store.h, in support/, which shapes/ may not use'
    'shapes/main.cpp|#include "../support/free_store.h"|#include "../support/free_store.h" reaches support/free_store.h, in support/, which shapes/ may not use'
    'shapes/main.cpp|#include <gtest/gtest.h>|#include <gtest/gtest.h> is no header of the project nor of the standard library'
    'shapes/main.cpp|#include FREE_STORE_HEADER|an include this check cannot read: #include FREE_STORE_HEADER'
    'shapes/listshapes.h|#include "counting/manyobj.h"|#include "counting/manyobj.h" reaches counting/manyobj.h, in counting/, which shapes/ may not use'
    'common/outputcheck.h|#include <shapes/shape.h>|#include <shapes/shape.h> reaches shapes/shape.h, in shapes/, which common/ may not use'
    'complex/sample/complex.cpp|  #  include "singleton/singleton.h"|#  include "singleton/singleton.h" reaches singleton/singleton.h, in singleton/, which complex/ may not use'
    'shapes/new.h|#include "tests/unit/flush_recorder.h"|#include "tests/unit/flush_recorder.h" reaches tests/unit/flush_recorder.h, in tests/, which shapes/ may not use'
    'shapes/main.cpp|#include "circle.h"|pass'
    'complex/sample/complex.cpp|#include "common/outputcheck.h"|pass'
    'complex/comp_main.cpp|#include "sample/../complex.h"|pass'
    'singleton/main.cpp|#include <cstdio>|pass'
)

# Puts the cases of the kind given (crossings or passes) into a fresh copy of the tree, each
# file's includes in the order of the table, and runs the check into $scratch/out; sets status
# to its exit status and wants to the lines that it must print, one for each include put in.
run_cases() {
    local kind=$1 case file include want
    local -A block=() count=()
    "$git" -C "$tree" checkout -q -- .
    "$git" -C "$tree" clean -fdq
    wants=()
    for case in "${cases[@]}"; do
        IFS='|' read -r file include want <<<"$case"
        if { [ "$want" = pass ] && [ "$kind" = passes ]; } || { [ "$want" != pass ] && [ "$kind" = crossings ]; }; then
            block[$file]+=$include$'\n'
            count[$file]=$((${count[$file]:-0} + 1))
            wants+=("$file:${count[$file]}: $want|$include")
        fi
    done
    for file in "${!block[@]}"; do
        if [ -f "$tree/$file" ]; then
            printf '%s' "${block[$file]}" | cat - "$tree/$file" >"$scratch/with-includes"
            mv "$scratch/with-includes" "$tree/$file"
        else
            printf '%s' "${block[$file]}" >"$tree/$file"
        fi
    done
    status=0
    "$tree/tools/include_walls.sh" >"$scratch/out" 2>&1 || status=$?
}

run_cases passes
if [ "$status" -ne 0 ]; then
    fail "$(printf 'the walls check rejects includes that their rooms may use:\n%s' "$(cat "$scratch/out")")"
fi
run_cases crossings
[ "$status" -ne 0 ] || fail "the walls check lets every include of the table cross its wall"
for entry in "${wants[@]}"; do
    want=${entry%|*} include=${entry##*|}
    grep -qxF -- "$want" "$scratch/out" ||
        fail "the walls check does not name $include as it must: $want"
done
if [ "$failures" -ne 0 ]; then
    echo "It says:"
    cat "$scratch/out"
fi

finish_checks "the walls check passes the product folders, and names each include that crosses a wall"
