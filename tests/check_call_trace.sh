#!/usr/bin/env bash
# Runs a program whose Complex reports its calls on standard error, and compares that report
# and the program's standard output with what is expected.
# Usage: check_call_trace.sh PROGRAM EXPECTED_TRACE EXPECTED_OUTPUT
set -euo pipefail
program=$1 expected_trace=$2 expected_output=$3
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

# Runs the program with its report of the calls kept apart from its output.
run_traced() {
    "$program" 2>"$scratch/trace"
}

check_prints "$expected_output" "$(basename "$program")" run_traced
diff "$expected_trace" "$scratch/trace" || fail "the calls differ from $expected_trace (diff above)"
finish_checks "calls, flushes and output as expected"
