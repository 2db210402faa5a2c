#!/usr/bin/env bash
# Runs a program under strace, or a cross build's program under its emulator's own trace of its
# system calls, and checks where it flushes its standard output: the write(2) calls on it, with
# standard output on a file and on a pipe, must carry the expected output in the expected groups of
# lines. Skipped, with the reason, where strace is needed and ptrace is not allowed.
#
# Usage: check_flushes.sh PROGRAM EXPECTED_OUTPUT EXPECTED_WRITES
#   EXPECTED_WRITES holds, one a line, how many lines of the expected output each write(2) to
#   standard output carries, in order: 1, 1 and 1 for three lines flushed one by one, 3 for three
#   lines written together at exit. The approve target records it from a real run.
set -euo pipefail
program=$1 expected=$2 writes=$3
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
require_ptrace "counting the write(2) calls of $(basename "$program")"

# Sets want to the lengths in bytes, whatever the locale, that the write(2) calls on standard
# output must have, in order.
expected_writes() {
    local LC_ALL=C
    local -a lines groups
    local next=0 count bytes i
    want=()
    mapfile -t lines <"$expected"
    mapfile -t groups <"$writes"
    for count in "${groups[@]}"; do
        bytes=0
        for ((i = 0; i < count; i++)); do
            bytes=$((bytes + ${#lines[next]} + 1))
            next=$((next + 1))
        done
        want+=("$bytes")
    done
    [ "$next" -eq "${#lines[@]}" ] || fail "$writes covers $next lines, the expected output has ${#lines[@]}"
}
expected_writes

traced() {
    traced_writes "$scratch/writes" "$program" 2>"$scratch/err" </dev/null
}
for target in file pipe; do
    what="stdout to a $target"
    status=0
    if [ "$target" = file ]; then
        traced >"$scratch/out" || status=$?
    else
        traced | cat >"$scratch/out" || status=$?
    fi
    [ "$status" -eq 0 ] || fail "$what: exit status $status, expected 0"
    if [ -s "$scratch/err" ]; then
        fail "$what: wrote to standard error:"
        cat "$scratch/err"
    fi
    got=$(paste -sd' ' "$scratch/writes")
    check_text "$what" "$expected" "${want[*]}" "$scratch/out" "$got"
done

finish_checks "$(basename "$program") flushes its output as expected"
