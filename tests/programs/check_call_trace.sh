#!/usr/bin/env bash
# Runs a program whose Complex reports its calls on standard error, and compares that report
# and the program's standard output with what is expected.
# Usage: check_call_trace.sh PROGRAM EXPECTED_TRACE EXPECTED_OUTPUT
set -euo pipefail
program=$1 expected_trace=$2 expected_output=$3
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
status=0
run_built "$program" >"$scratch/out" 2>"$scratch/trace" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status, expected 0"
diff "$expected_trace" "$scratch/trace" || fail "the calls differ from $expected_trace (diff above)"
check_text "the program" "$expected_output" "" "$scratch/out" ""
finish_checks "calls and output as expected"
