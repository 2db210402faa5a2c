#!/usr/bin/env bash
# Installs the component ObjectDemos_Trace alone, as a packager does, and checks what it holds:
# objectdemos-trace in the bindir, runnable, and the licence; that the installed tool traces a
# program; and that the CMake package of a whole install names the tool, and of the Development
# component alone names none.
# Usage: check_installed.sh PROGRAM EXPECTED_OUTPUT
set -euo pipefail
program=$1 expected=$2
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
require_ptrace "the installed trace tool"
# LeakSanitizer cannot work under ptrace, which the tool's gdb uses.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
install_build ObjectDemos_Trace
bindir=${OBJECTDEMOS_BINDIR:?no bindir given}
files=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
want=$(printf '%s\n' "$bindir/objectdemos-trace" "share/doc/objectdemos/LICENSE" | LC_ALL=C sort)
[ "$files" = "$want" ] || fail "$(printf 'the Trace component holds:\n%s\nnot:\n%s' "$files" "$want")"
[ -x "$prefix/$bindir/objectdemos-trace" ] || fail "the installed objectdemos-trace cannot be run"

status=0
HOME=$scratch "$prefix/$bindir/objectdemos-trace" "$program" >"$scratch/out" 2>"$scratch/err" || status=$?
[ "$status" -eq 0 ] || fail "$(printf 'the installed tool exited with %s:\n%s' "$status" "$(cat "$scratch/err")")"
cmp -s "$expected" "$scratch/out" || fail "the installed tool does not pass the program's output through"
grep -q '^\[trace\] destroy ' "$scratch/err" || fail "$(printf 'the installed tool reports no destruction:\n%s' "$(cat "$scratch/err")")"

# The package's own word for where the tool is.
mkdir -p "$scratch/lookup"
cat >"$scratch/lookup/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
# A language, so that the search knows the multiarch library folders (lib/x86_64-linux-gnu).
project(TraceLookup LANGUAGES CXX)
find_package(ObjectDemos 1 CONFIG REQUIRED)
message(STATUS "trace command: [${ObjectDemos_TRACE_COMMAND}]")
CMAKE
for component in ObjectDemos_Development ""; do
    rm -rf "$prefix"
    cmake --install "$OBJECTDEMOS_BUILD_DIR" --prefix "$prefix" ${OBJECTDEMOS_CONFIG:+--config "$OBJECTDEMOS_CONFIG"} \
        ${component:+--component "$component"} >"$scratch/log" 2>&1 || { cat "$scratch/log"; exit 1; }
    rm -rf "$scratch/lookup-build"
    cmake -S "$scratch/lookup" -B "$scratch/lookup-build" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_CXX_COMPILER="${OBJECTDEMOS_CXX:?no compiler given}" >"$scratch/log" 2>&1 ||
        { cat "$scratch/log"; fail "the package of ${component:-a whole install} is not found (above)"; continue; }
    said=$(sed -n 's/^-- trace command: //p' "$scratch/log")
    want="[$prefix/$bindir/objectdemos-trace]"
    [ -n "$component" ] && want="[]"
    [ "$said" = "$want" ] || fail "the package of ${component:-a whole install} names the tool as $said, not $want"
done
finish_checks "the Trace component installs a tool that traces, and the package names it"
