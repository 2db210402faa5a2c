#!/usr/bin/env bash
# Configures, builds and tests, through ctest --build-and-test, a parent project that brings
# ObjectDemos in as a part, through add_subdirectory or FetchContent, and checks that the part adds
# nothing of its own to the parent's tests, install and cache: no test, no installed file, no build
# type, no test tool looked up; that it compiles with no -Werror, which only the parent may ask for;
# and that a parent which turns the part's tests on gives them the install of a component that
# they read, and still installs no file of the part itself.
# Usage: check_subproject.sh SOURCE_DIR add_subdirectory|FetchContent
set -euo pipefail
source_dir=$1 way=$2
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
build=$scratch/build
# The parent builds its own programs, which need no more of the part than its two modules, in the
# C++14 it asks for, which the part's targets raise to C++17; and its own test, which walks the
# part's list, must pass.
build_and_test "$source_dir/tests/packaging/parent" "$build" --target list-walker --target complex-app \
    -DOBJECTDEMOS_SOURCE_DIR="$source_dir" -DOBJECTDEMOS_WAY="$way" -DCMAKE_CXX_STANDARD=14 \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON --test-command ctest ${OBJECTDEMOS_CONFIG:+-C "$OBJECTDEMOS_CONFIG"} --output-on-failure
if ! grep -q '"command": ' "$build/compile_commands.json"; then
    fail "the parent's compile_commands.json holds no compile line"
elif grep -E '"command": .* -Werror( |")' "$build/compile_commands.json"; then
    fail "the part compiles with -Werror in the parent's build (above)"
fi

tests=$(cd "$build" && ctest -N ${OBJECTDEMOS_CONFIG:+-C "$OBJECTDEMOS_CONFIG"} | sed -nE 's/^ *Test +#[0-9]+: //p')
[ "$tests" = "parent.list-walker" ] || fail "$(printf 'the parent lists tests besides its own:\n%s' "$tests")"
check_prints "$source_dir/tests/programs/expected/complex-demo.txt" complex-app "$build/bin/complex-app"

# An install rule of the part would name files that the parent did not build, and fail.
if ! cmake --install "$build" --prefix "$scratch/installed" ${OBJECTDEMOS_CONFIG:+--config "$OBJECTDEMOS_CONFIG"} \
    >"$scratch/log" 2>&1; then
    cat "$scratch/log"
    fail "the parent's install fails on files of the part (above)"
elif [ -d "$scratch/installed" ] && [ -n "$(find "$scratch/installed" -type f)" ]; then
    find "$scratch/installed" -type f
    fail "the parent's install brings files of the part (above)"
fi

# The parent's build type is the one ctest gave it: none, or where the generator has several
# configurations, the one it builds.
build_type=$(sed -nE 's/^CMAKE_BUILD_TYPE:[^=]*=//p' "$build/CMakeCache.txt")
given=
[ "$OBJECTDEMOS_MULTI_CONFIG" != ON ] || given=$OBJECTDEMOS_CONFIG
[ "$build_type" = "$given" ] || fail "the part set the parent's build type to '$build_type'"
if grep -E '^(GTest_DIR|benchmark_DIR|OBJECTDEMOS_(STRACE|VALGRIND|PRLIMIT))[:=]' "$build/CMakeCache.txt"; then
    fail "the part looked for test tools in the parent (above)"
fi

# A parent that turns the part's tests on gives them the install rules that they read, for an
# install of one component alone; the parent's own install still brings no file of the part. The
# way the part comes in makes no difference to its install rules, so one way checks it.
if [ "$way" != add_subdirectory ]; then
    :
elif ! cmake "$build" -DOBJECTDEMOS_BUILD_TESTS=ON >"$scratch/log" 2>&1; then
    cat "$scratch/log"
    fail "the parent cannot turn the part's tests on (above)"
else
    rm -rf "$scratch/installed"
    cmake --install "$build" --prefix "$scratch/installed" ${OBJECTDEMOS_CONFIG:+--config "$OBJECTDEMOS_CONFIG"} \
        >"$scratch/log" 2>&1 || { cat "$scratch/log"; fail "with the part's tests on, the parent's install fails (above)"; }
    if [ -d "$scratch/installed" ] && [ -n "$(find "$scratch/installed" -type f)" ]; then
        find "$scratch/installed" -type f
        fail "with the part's tests on, the parent's install brings files of the part (above)"
    fi
    cmake --install "$build" --prefix "$scratch/component" --component ObjectDemos_Development \
        ${OBJECTDEMOS_CONFIG:+--config "$OBJECTDEMOS_CONFIG"} >"$scratch/log" 2>&1 ||
        { cat "$scratch/log"; fail "with the part's tests on, its Development component cannot be installed (above)"; }
    for file in share/ObjectDemos/shape-list.lsan.supp lib/shape-list.o lib/complex-demo.o \
        lib/cmake/ObjectDemos/ObjectDemosConfig.cmake; do
        [ -f "$scratch/component/$file" ] || fail "with the part's tests on, its Development component lacks $file"
    done
fi
finish_checks "a parent builds ObjectDemos through $way and keeps its tests and cache its own$([ "$way" != add_subdirectory ] ||
    echo ", and gives the part's tests what they read")"
