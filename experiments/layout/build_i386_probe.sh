#!/usr/bin/env bash
# Builds the layout probe for i386 with -m32. Where the compiler cannot, the build goes on: the
# reason is written beside the program's name, and the experiment reports itself skipped with it.
#
# Usage: build_i386_probe.sh COMPILER PROBE_SOURCE OUTPUT [INCLUDE_DIR...]
set -uo pipefail
compiler=$1 source=$2 output=$3
shift 3
includes=()
for folder in "$@"; do
    includes+=("-I$folder")
done
rm -f "$output" "$output.unavailable"
if ! command -v "$compiler" >/dev/null 2>&1; then
    echo "no compiler $compiler for the i386 build" >"$output.unavailable"
    exit 0
fi
if ! log=$(LC_ALL=C "$compiler" -m32 -std=c++17 "${includes[@]}" "$source" -o "$output" 2>&1); then
    rm -f "$output"
    first_error=$(grep -m1 -E 'error|cannot find' <<<"$log" || head -n1 <<<"$log")
    # The 32-bit libraries are those of a GCC: g++'s own, or the installation that clang++ selects.
    gcc=$(LC_ALL=C "$compiler" -v 2>&1 | sed -n 's|^Selected GCC installation: .*/||p')
    [ -n "$gcc" ] || gcc=$("$compiler" -dumpversion 2>/dev/null | cut -d. -f1)
    echo "$compiler cannot build for i386 with -m32 (on Debian, lib32stdc++-${gcc:-VERSION}-dev and libc6-dev-i386" \
        "bring what it needs): $first_error" >"$output.unavailable"
    exit 0
fi
# A program that links but cannot run here says so too.
if ! "$output" >/dev/null 2>&1; then
    rm -f "$output"
    echo "the i386 program built by $compiler -m32 does not run on this machine" >"$output.unavailable"
fi
exit 0
