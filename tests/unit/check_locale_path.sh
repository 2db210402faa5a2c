#!/usr/bin/env bash
# Runs the sample Complex's locale test of COMPLEX_TEST with LOCPATH naming a folder of its own
# that holds fr_FR.UTF-8, compiled there by localedef, as a user who keeps locales apart sets it:
# the test must run, not skip, and pass, leak checks included.
# Usage: check_locale_path.sh COMPLEX_TEST
set -euo pipefail
complex_test=$1
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

mkdir "$scratch/locales"
if ! localedef -i fr_FR -f UTF-8 "$scratch/locales/fr_FR.UTF-8" >"$scratch/log" 2>&1; then
    echo "SKIP: localedef cannot compile fr_FR.UTF-8 here: $(tr '\n' ' ' <"$scratch/log")"
    exit "$skipped_status"
fi
status=0
LOCPATH=$scratch/locales "$complex_test" --gtest_filter='SampleComplex.PrintsInTheStreamsLocale*' \
    >"$scratch/out" 2>&1 || status=$?
if [ "$status" -ne 0 ] || ! grep -qF '[  PASSED  ] 1 test.' "$scratch/out" || grep -qF '[  SKIPPED ]' "$scratch/out"; then
    cat "$scratch/out"
    fail "with LOCPATH set, the locale test did not run and pass (status $status, above)"
fi
finish_checks "the locale test passes with LOCPATH naming a folder of its own"
