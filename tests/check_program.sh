#!/usr/bin/env bash
# Runs a program end to end and checks its standard output byte for byte, its exit status,
# its silence on standard error, and the points at which it flushes its output.
#
# Usage: check_program.sh PROGRAM EXPECTED_OUTPUT WRITES
#   WRITES lists, comma-separated, how many lines of the expected output each write(2) to
#   standard output carries, in order: "1,1,1" for three lines flushed one by one, "3" for
#   three lines written together at exit.
set -euo pipefail
program=$1 expected=$2 writes=$3
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

# Checks one captured run: its status, stderr and stdout.
check_run() {
    local what=$1 status=$2
    [ "$status" -eq 0 ] || fail "$what: exit status $status, expected 0"
    if [ -s "$scratch/err" ]; then
        fail "$what: wrote to standard error:"
        cat "$scratch/err"
    fi
    if ! cmp -s "$expected" "$scratch/out"; then
        fail "$what: standard output differs from $expected:"
        diff <(od -c "$expected") <(od -c "$scratch/out") || true
    fi
}

# Arguments, standard input and the environment make no difference; stdout is a file.
status=0
env -i PATH=/usr/bin:/bin HOME=/nonexistent LANG=de_DE.UTF-8 COLUMNS=3 OBJECTDEMOS=1 \
    ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} \
    "$program" --help -x 42 "two words" <"$expected" >"$scratch/out" 2>"$scratch/err" || status=$?
check_run "stdout to a file, with arguments" "$status"

# Standard output on a pipe; under pipefail the status is the program's unless cat fails.
status=0
"$program" 2>"$scratch/err" </dev/null | cat >"$scratch/out" || status=$?
check_run "stdout to a pipe" "$status"

# Sets want to the lengths in bytes, whatever the locale, that the write(2) calls on standard
# output must have, in order.
expected_writes() {
    local LC_ALL=C
    local -a lines groups
    local next=0 count bytes i
    want=()
    mapfile -t lines <"$expected"
    IFS=, read -ra groups <<<"$writes"
    for count in "${groups[@]}"; do
        bytes=0
        for ((i = 0; i < count; i++)); do
            bytes=$((bytes + ${#lines[next]} + 1))
            next=$((next + 1))
        done
        want+=("$bytes")
    done
    [ "$next" -eq "${#lines[@]}" ] || fail "WRITES covers $next lines, the expected output has ${#lines[@]}"
}
expected_writes

# LeakSanitizer cannot work under ptrace; the runs above have checked for leaks already.
traced() {
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
        strace -qq -e trace=write -e signal=none -o "$scratch/trace" "$program" 2>"$scratch/err" </dev/null
}
for target in file pipe; do
    status=0
    if [ "$target" = file ]; then
        traced >"$scratch/out" || status=$?
    else
        traced | cat >"$scratch/out" || status=$?
    fi
    check_run "traced, stdout to a $target" "$status"
    got=()
    mapfile -t got < <(sed -nE 's/^write\(1, .*, ([0-9]+)\) += [0-9]+$/\1/p' "$scratch/trace")
    if [ "${got[*]}" != "${want[*]}" ]; then
        fail "stdout to a $target: write(2) sizes were (${got[*]}), expected (${want[*]})"
        cat "$scratch/trace"
    fi
done

finish_checks "all checks passed for $program"
