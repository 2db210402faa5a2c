#!/usr/bin/env bash
# Runs a program whose Complex reports its calls on standard error, and compares that report
# and the program's standard output with what is expected.
# Usage: check_call_trace.sh PROGRAM EXPECTED_TRACE EXPECTED_OUTPUT
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
"$1" >"$scratch/out" 2>"$scratch/trace" || status=$?
fail=0
[ "$status" -eq 0 ] || { echo "exit status $status, expected 0"; fail=1; }
diff "$2" "$scratch/trace" || { echo "the calls differ from $2 (diff above)"; fail=1; }
diff "$3" "$scratch/out" || { echo "the output differs from $3 (diff above)"; fail=1; }
[ "$fail" -eq 0 ] && echo "calls, flushes and output as expected"
exit "$fail"
