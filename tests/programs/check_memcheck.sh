#!/usr/bin/env bash
# Runs a program under valgrind's memcheck, which must find no error and no leak of any kind.
# Usage: check_memcheck.sh VALGRIND PROGRAM
set -euo pipefail
valgrind=$1 program=$2
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
status=0
"$valgrind" --error-exitcode=99 --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all -q \
    "$program" >"$scratch/out" || status=$?
[ "$status" -eq 0 ] || fail "memcheck reports errors or leaks of $program (above), exit status $status"
finish_checks "memcheck finds no error and no leak in $program"
