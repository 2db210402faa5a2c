#!/usr/bin/env bash
# Configures this source tree at the top level, tests and guide included, with
# --warn-uninitialized: no file of the project may give any warning. The configure is also a
# user's who asks for no compilation database (-DCMAKE_EXPORT_COMPILE_COMMANDS=OFF), which the
# project must not write all the same, and it must use the build's compiler, which the scratch
# configures are given.
# Usage: check_configure_warnings.sh SOURCE_DIR [ARGS...]
set -euo pipefail
source_dir=$1
shift
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

build=$scratch/build
configure_scratch "$source_dir" "$build" --warn-uninitialized -DCMAKE_EXPORT_COMPILE_COMMANDS=OFF "$@"
# CMake names a file of the project by its path relative to the source tree, others in full.
if grep -E -A3 "^CMake Warning.* at ([^/]|$source_dir/)" "$scratch/log"; then
    fail "the configure warns (above)"
fi
[ ! -e "$build/compile_commands.json" ] ||
    fail "the user asked for no compilation database (-DCMAKE_EXPORT_COMPILE_COMMANDS=OFF), and the project wrote one"
compiler=$(sed -nE 's/^CMAKE_CXX_COMPILER:[^=]*=//p' "$build/CMakeCache.txt")
[ "$(realpath -- "$compiler")" = "$(realpath -- "$OBJECTDEMOS_CXX")" ] ||
    fail "the scratch configure uses the compiler $compiler, not the build's $OBJECTDEMOS_CXX"
finish_checks "a configure with --warn-uninitialized gives no warning of the project's, keeps the user's" \
    "choice of no compilation database and uses the build's compiler"
