#!/usr/bin/env bash
# Configures this source tree as a user whose cache still holds OBJECTDEMOS_WARNINGS_AS_ERRORS=ON,
# the project's former switch: the configure must say what replaced it and compile every file with
# warnings as errors; CMAKE_COMPILE_WARNING_AS_ERROR=OFF, given as well, must win over it.
# Usage: check_former_options.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
build=$scratch/build

# Fails the check unless every compile line of the scratch build has (+) or lacks (-) -Werror.
# Usage: check_werror +|- WHEN
check_werror() {
    local lines
    lines=$("${OBJECTDEMOS_PYTHON:?no python given}" "$checks_py" commands "$build/compile_commands.json")
    [ -n "$lines" ] || { fail "$2: compile_commands.json holds no compile line"; return; }
    if [ "$1" = + ] && grep -vE -- '-Werror( |$)' <<<"$lines"; then
        fail "$2: a compile line lacks -Werror (above)"
    elif [ "$1" = - ] && grep -E -- '-Werror( |$)' <<<"$lines"; then
        fail "$2: a compile line has -Werror (above)"
    fi
}

configure_scratch "$source_dir" "$build" -DOBJECTDEMOS_WARNINGS_AS_ERRORS=ON -DOBJECTDEMOS_BUILD_TESTS=OFF \
    -DOBJECTDEMOS_BUILD_BENCHMARKS=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
tr -s ' \n' ' ' <"$scratch/log" | grep -q 'OBJECTDEMOS_WARNINGS_AS_ERRORS is replaced by CMake.s own CMAKE_COMPILE_WARNING_AS_ERROR' ||
    fail "the configure does not say what replaced OBJECTDEMOS_WARNINGS_AS_ERRORS"
check_werror + "with OBJECTDEMOS_WARNINGS_AS_ERRORS=ON"

configure_scratch "$source_dir" "$build" -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF
check_werror - "with CMAKE_COMPILE_WARNING_AS_ERROR=OFF as well"
finish_checks "the former OBJECTDEMOS_WARNINGS_AS_ERRORS still makes warnings errors, and CMake's own switch wins"
