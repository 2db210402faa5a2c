#!/usr/bin/env bash
# Checks that tools/include_walls.sh holds the walls of the product folders, on a scratch git tree of
# the product folders as they are and the list of rooms, cmake/Rooms.cmake, with a header each of
# tests/ and support/ beside them: with the includes of the table below that their rooms may use, it
# must pass; with each one that crosses a wall, put in alone, it must fail and name it with its file
# and line. With complex/'s use of common/ taken out of the list of rooms, the include of common/'s
# header in complex/comp_main.cpp crosses a wall; with no list of rooms that CMake can run, the check
# fails, saying so.
# Usage: check_include_walls.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
git=${OBJECTDEMOS_GIT:?no git given}

# The scratch tree, every file added to git.
tree=$scratch/tree
mkdir -p "$tree/tools" "$tree/cmake" "$tree/tests/unit" "$tree/support"
cp -R "$source_dir"/{shapes,counting,singleton,complex,common} "$tree/"
cp "$source_dir/tools/include_walls.sh" "$tree/tools/"
cp "$source_dir/cmake/Rooms.cmake" "$tree/cmake/"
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
# FILE:LINE:, or "pass" where the room may use what it includes. The passes go in at once; each
# crossing goes in alone, and must fail the check by itself.
cases=(
    'shapes/main.cpp|#include "tests/unit/flush_recorder.h"|#include "tests/unit/flush_recorder.h" reaches tests/unit/flush_recorder.h, in tests/, which shapes/ may not use'
    'shapes/main.cpp|#include <support/free_store.h>|#include <support/free_store.h> reaches support/free_store.h, in support/, which shapes/ may not use'
    'shapes/main.cpp|#include "../support/free_store.h"|#include "../support/free_store.h" reaches support/free_store.h, in support/, which shapes/ may not use'
    'shapes/main.cpp|#include <gtest/gtest.h>|#include <gtest/gtest.h> is no header of the project nor of the standard library'
    'shapes/main.cpp|#include FREE_STORE_HEADER|an include this check cannot read: #include FREE_STORE_HEADER'
    'shapes/include/shapes/listshapes.h|#include "counting/manyobj.h"|#include "counting/manyobj.h" reaches counting/manyobj.h, in counting/, which shapes/ may not use'
    'common/include/common/outputcheck.h|#include <shapes/shape.h>|#include <shapes/shape.h> reaches shapes/include/shapes/shape.h, in shapes/, which common/ may not use'
    'complex/sample/complex.cpp|  #  include "singleton/singleton.h"|#  include "singleton/singleton.h" reaches singleton/singleton.h, in singleton/, which complex/ may not use'
    'shapes/new.h|#include "tests/unit/flush_recorder.h"|#include "tests/unit/flush_recorder.h" reaches tests/unit/flush_recorder.h, in tests/, which shapes/ may not use'
    'shapes/main.cpp|#include "circle.h"|pass'
    'complex/sample/complex.cpp|#include "common/outputcheck.h"|pass'
    'complex/comp_main.cpp|#include "sample/../include/complex/complex.h"|pass'
    'singleton/main.cpp|#include <cstdio>|pass'
)

# Puts the cases given into a fresh copy of the tree, each file's includes in the order given, and
# runs the check into $scratch/out; sets status to its exit status and wants to the lines that it
# must print, one for each include put in. Usage: run_cases CASE...
run_cases() {
    local case file include want
    local -A block=() count=()
    "$git" -C "$tree" checkout -q -- .
    "$git" -C "$tree" clean -fdq
    wants=()
    for case in "$@"; do
        IFS='|' read -r file include want <<<"$case"
        block[$file]+=$include$'\n'
        count[$file]=$((${count[$file]:-0} + 1))
        wants+=("$file:${count[$file]}: $want")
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

passes=() crossings=()
for case in "${cases[@]}"; do
    if [ "${case##*|}" = pass ]; then
        passes+=("$case")
    else
        crossings+=("$case")
    fi
done
run_cases "${passes[@]}"
if [ "$status" -ne 0 ]; then
    fail "$(printf 'the walls check rejects includes that their rooms may use:\n%s' "$(cat "$scratch/out")")"
fi
for case in "${crossings[@]}"; do
    IFS='|' read -r file include _ <<<"$case"
    run_cases "$case"
    if [ "$status" -eq 0 ]; then
        fail "$(printf 'the walls check lets %s in %s cross its wall; it says:\n%s' "$include" "$file" "$(cat "$scratch/out")")"
    elif ! grep -qxF -- "${wants[0]}" "$scratch/out"; then
        fail "$(printf 'the walls check does not name %s as it must: %s; it says:\n%s' "$include" "${wants[0]}" "$(cat "$scratch/out")")"
    fi
done

# The rooms as the list says them, not as the script would know them.
run_cases
sed -i 's/ complex:common\([ )]\)/ complex\1/' "$tree/cmake/Rooms.cmake"
grep -qE '[ (]complex[ )]' "$tree/cmake/Rooms.cmake" ||
    fail "complex/'s use of common/ cannot be taken out of cmake/Rooms.cmake; it says: $(grep -n complex "$tree/cmake/Rooms.cmake")"
status=0
"$tree/tools/include_walls.sh" >"$scratch/out" 2>&1 || status=$?
want='complex/comp_main.cpp:1: #include "common/outputcheck.h" reaches common/include/common/outputcheck.h, in common/, which complex/ may not use'
if [ "$status" -eq 0 ] || ! grep -qxF -- "$want" "$scratch/out"; then
    fail "$(printf 'the walls check does not take the rooms from cmake/Rooms.cmake: without complex/ using common/ it must say %s; it says:\n%s' "$want" "$(cat "$scratch/out")")"
fi
printf 'message(FATAL_ERROR "no rooms")\n' >"$tree/cmake/Rooms.cmake"
status=0
"$tree/tools/include_walls.sh" >"$scratch/out" 2>&1 || status=$?
if [ "$status" -eq 0 ] || ! grep -q '^FAIL: .*/cmake/Rooms.cmake, which lists the rooms, cannot be run by ' "$scratch/out"; then
    fail "$(printf 'the walls check does not fail on a list of rooms that CMake cannot run; it says:\n%s' "$(cat "$scratch/out")")"
fi

finish_checks "the walls check passes the product folders, and names each include that crosses a wall of the rooms that cmake/Rooms.cmake lists"
