#!/usr/bin/env bash
# Checks that the programs carry AddressSanitizer and UndefinedBehaviorSanitizer exactly when the
# build asks for them (OBJECTDEMOS_SANITIZE), as nm shows their instrumentation; and, where they
# are there, that a program with undefined behaviour reports it and ends at once, with no recovery.
# Usage: check_sanitizers.sh PROBE PROGRAM...
set -euo pipefail
probe=$1
shift
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

wanted=OFF
[ "${OBJECTDEMOS_SANITIZE:-OFF}" != ON ] || wanted=ON

check_sanitizers_carried "$wanted" "this build" "$@"

if [ "$wanted" = ON ]; then
    status=0
    "$probe" >"$scratch/out" 2>"$scratch/err" || status=$?
    [ "$status" -ne 0 ] || fail "the probe's signed overflow did not end it: exit status 0"
    grep -q 'runtime error: signed integer overflow' "$scratch/err" ||
        fail "$(printf 'the probe'"'"'s signed overflow was not reported; standard error:\n%s' "$(cat "$scratch/err")")"
    if [ -s "$scratch/out" ]; then
        fail "the probe went on after its signed overflow: $(cat "$scratch/out")"
    fi
fi
finish_checks "sanitizers $([ "$wanted" = ON ] && echo "in every program, and undefined behaviour ends a program" ||
    echo "in no program, as the build asks")"
