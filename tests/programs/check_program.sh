#!/usr/bin/env bash
# Runs a program end to end and checks its standard output byte for byte, its exit status and its
# silence on standard error, with standard output on a file and on a pipe.
# Usage: check_program.sh PROGRAM EXPECTED_OUTPUT
set -euo pipefail
program=$1 expected=$2
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

# Checks one captured run: its status, stderr and stdout.
check_run() {
    local what=$1 status=$2
    [ "$status" -eq 0 ] || fail "$what: exit status $status, expected 0"
    if [ -s "$scratch/err" ]; then
        fail "$what: wrote to standard error:"
        cat "$scratch/err"
    fi
    check_text "$what" "$expected" "" "$scratch/out" ""
}

# Arguments, standard input and the environment make no difference; stdout is a file. The
# sanitizers' options are kept, each whole, whatever paths in quotes they hold, and so is a cross
# build's emulator, which runs the program.
sanitizer_options=()
for variable in ASAN_OPTIONS LSAN_OPTIONS; do
    [ -z "${!variable:-}" ] || sanitizer_options+=("$variable=${!variable}")
done
status=0
env -i PATH=/usr/bin:/bin HOME=/nonexistent LANG=de_DE.UTF-8 COLUMNS=3 OBJECTDEMOS=1 "${sanitizer_options[@]}" \
    "${emulator_words[@]}" "$program" --help -x 42 "two words" <"$expected" >"$scratch/out" 2>"$scratch/err" || status=$?
check_run "stdout to a file, with arguments" "$status"

# Standard output on a pipe; under pipefail the status is the program's unless cat fails.
status=0
run_built "$program" 2>"$scratch/err" </dev/null | cat >"$scratch/out" || status=$?
check_run "stdout to a pipe" "$status"

finish_checks "output, status and standard error as expected from $program"
