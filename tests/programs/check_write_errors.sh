#!/usr/bin/env bash
# Checks that a program reports output it could not write: with standard output on /dev/full
# and closed, and, given a byte limit, with a file that only the writes at exit overrun, it must
# print "NAME: write error: REASON" on standard error and exit with status 1. On a pipe whose
# reader has gone it must die of SIGPIPE as any program does.
# Usage: check_write_errors.sh PROGRAM NAME EXPECTED_OUTPUT [EXIT_ONLY_LIMIT]
set -euo pipefail
program=$1 name=$2 expected=$3 limit=${4:-}
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

# Compares a run's status and standard error with what is expected.
expect() {
    local what=$1 status=$2 want_status=$3 want_err=$4
    [ "$status" -eq "$want_status" ] || fail "$what: exit status $status, expected $want_status"
    local err
    err=$(cat "$scratch/err")
    [ "$err" = "$want_err" ] || fail "$what: standard error was '$err', expected '$want_err'"
}

status=0
run_built "$program" >/dev/full 2>"$scratch/err" || status=$?
expect "stdout on /dev/full" "$status" 1 "$name: write error: No space left on device"

status=0
run_built "$program" >&- 2>"$scratch/err" || status=$?
expect "stdout closed" "$status" 1 "$name: write error: Bad file descriptor"

if [ -n "$limit" ]; then
    status=0
    prlimit --fsize="$limit" -- bash -c 'trap "" XFSZ; out=$1; shift; exec "$@" >"$out"' bash "$scratch/out" \
        "${emulator_words[@]}" "$program" 2>"$scratch/err" || status=$?
    expect "stdout on a file limited to $limit bytes" "$status" 1 "$name: write error: File too large"
    cmp -s -n "$limit" "$expected" "$scratch/out" || fail "the first $limit bytes differ from $expected"
    [ "$(stat -c %s "$scratch/out")" -eq "$limit" ] || fail "the file does not hold the first $limit bytes"
fi

# A pipe with no reader left: the write end stays open here, the only read end is closed.
mkfifo "$scratch/fifo"
exec 3<>"$scratch/fifo" 4>"$scratch/fifo" 3<&-
status=0
env --default-signal=PIPE "${emulator_words[@]}" "$program" >&4 2>"$scratch/err" || status=$?
exec 4>&-
expect "stdout on a pipe without a reader" "$status" 141 ""

finish_checks "write errors reported as expected by $program"
