#!/usr/bin/env bash
# Checks that a program whose output stream fails without a system error says so: it must print
# what it wrote before the failure, then "NAME: write error: the output stream failed" on
# standard error, and exit with status 1.
# Usage: check_stream_failure.sh PROGRAM NAME EXPECTED_OUTPUT
set -euo pipefail
program=$1 name=$2 expected=$3
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

status=0
run_built "$program" >"$scratch/out" 2>"$scratch/err" || status=$?
[ "$status" -eq 1 ] || fail "exit status $status, expected 1"
err=$(cat "$scratch/err")
want="$name: write error: the output stream failed"
[ "$err" = "$want" ] || fail "standard error was '$err', expected '$want'"
check_text "the output before the failure" "$expected" "" "$scratch/out" ""
finish_checks "$program reports its failed output stream"
