#!/usr/bin/env bash
# Checks that the checks themselves fail on the faults they are there to catch: check_prints (the
# helper that runs a linked program), check_program.sh and check_flushes.sh are given small
# programs that print the expected two lines, or fail in one way each, and must pass or fail as
# the table says; a failing output check must show its one diff; show_text, which shows a failing
# output, must mark the end of each write at its very byte; and check_sanitizers_carried must pass
# an object with both sanitizers or with none, as wanted, and fail one with only one of them.
# Usage: check_harness.sh
set -euo pipefail
tests=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=../checks.sh
source "$tests/checks.sh"

printf 'first\nsecond\n' >"$scratch/expected"
# Each line flushed by a write of its own.
printf '1\n1\n' >"$scratch/writes"
# Writes a program of the given shell body.
program() {
    printf '#!/bin/sh\n%s\n' "$2" >"$scratch/$1"
    chmod +x "$scratch/$1"
}
# Each printf of the shell is one write(2).
program right 'printf "first\n"; printf "second\n"'
program failing 'printf "first\n"; printf "second\n"; exit 3'
program wrong 'printf "first\n"; printf "Second\n"'
program noisy 'printf "first\n"; printf "second\n"; echo warning >&2'
program unflushed 'printf "first\nsecond\n"'

# Succeeds when check_prints, from a fresh tally, counts a failure for the program given.
prints_fails() {
    (
        failures=0
        check_prints "$scratch/expected" "$1" "$scratch/$1" >/dev/null
        [ "$failures" -ne 0 ]
    )
}
# Each entry: the helper, the program, and whether the helper must pass or fail.
cases=(
    "check_prints:right:pass" "check_prints:failing:fail" "check_prints:wrong:fail"
    "check_program.sh:right:pass" "check_program.sh:failing:fail" "check_program.sh:wrong:fail"
    "check_program.sh:noisy:fail"
    "check_flushes.sh:right:pass" "check_flushes.sh:unflushed:fail" "check_flushes.sh:wrong:fail"
)
for case in "${cases[@]}"; do
    IFS=: read -r helper name want <<<"$case"
    status=0
    case $helper in
        check_prints) prints_fails "$name" || status=1 ;;
        check_program.sh) "$tests/programs/check_program.sh" "$scratch/$name" "$scratch/expected" >"$scratch/log" 2>&1 || status=$? ;;
        check_flushes.sh) "$tests/programs/check_flushes.sh" "$scratch/$name" "$scratch/expected" "$scratch/writes" >"$scratch/log" 2>&1 || status=$? ;;
    esac
    if [ "$status" -eq "$skipped_status" ]; then
        echo "not checked here, $helper skips: $(cat "$scratch/log")"
        continue
    fi
    [ "$helper" != check_prints ] || status=$((1 - status))
    got=pass
    [ "$status" -eq 0 ] || got=fail
    if [ "$got" != "$want" ]; then
        fail "$helper with the $name program: ${got}ed, should ${want}"
        [ "$helper" = check_prints ] || cat "$scratch/log"
    fi
done

# The wrong second line, in one diff of the shown lines, and once only for both runs.
"$tests/programs/check_program.sh" "$scratch/wrong" "$scratch/expected" >"$scratch/log" 2>&1 || true
want_diff='2c2
< second$
---
> Second$
FAIL: stdout to a pipe: the same output as above'
if [[ "$(<"$scratch/log")" != *"$want_diff"* ]]; then
    fail "$(printf 'check_program.sh does not show one diff of the wrong line:\n%s' "$(cat "$scratch/log")")"
fi

# How show_text shows the two lines for each set of write(2) sizes: "<flush>" right after the last
# byte of each write, "$" at each line's end. Each entry: the sizes, and the lines shown, | between.
shown_cases=(
    ":first\$|second\$"
    "6 7:first\$ <flush>|second\$ <flush>"
    "13:first\$|second\$ <flush>"
    "3 10:fir <flush>|st\$|second\$ <flush>"
    "5 1 7:first <flush>|\$ <flush>|second\$ <flush>"
)
for case in "${shown_cases[@]}"; do
    sizes=${case%%:*} want=${case#*:}
    # shellcheck disable=SC2086 # the sizes are words
    shown=$(show_text "$scratch/expected" $sizes | paste -sd'|')
    [ "$shown" = "$want" ] || fail "show_text with the writes '$sizes' shows '$shown', expected '$want'"
done
# check_sanitizers_carried on objects that the build's compiler makes with each set of sanitizers.
# Each entry: the flags, the setting of the sanitizers wanted, and whether the helper must pass.
cat >"$scratch/probe.cpp" <<'EOF'
// Reads through a pointer, which AddressSanitizer checks, and adds two ints, which
// UndefinedBehaviorSanitizer checks.
int add(const int* a, int b) {
    return *a + b;
}
EOF
sanitizer_cases=(
    "-fsanitize=address -fsanitize=undefined:ON:pass"
    ":OFF:pass"
    "-fsanitize=address:ON:fail"
    "-fsanitize=undefined:ON:fail"
    ":ON:fail"
    "-fsanitize=address:OFF:fail"
)
for case in "${sanitizer_cases[@]}"; do
    IFS=: read -r flags want expected <<<"$case"
    object=$scratch/probe-${flags//[^a-z]/}.o
    # shellcheck disable=SC2086 # the flags are words
    if ! "${OBJECTDEMOS_CXX:?no compiler given}" $flags -c "$scratch/probe.cpp" -o "$object" >"$scratch/log" 2>&1; then
        echo "not checked here, $OBJECTDEMOS_CXX cannot compile with '$flags': $(cat "$scratch/log")"
        continue
    fi
    got=$(
        failures=0
        check_sanitizers_carried "$want" "the case" "$object" >/dev/null
        [ "$failures" -eq 0 ] && echo pass || echo fail
    )
    [ "$got" = "$expected" ] ||
        fail "check_sanitizers_carried $want with an object built with '${flags:-no sanitizer}': ${got}ed, should ${expected}"
done
finish_checks "the checks pass the right program and fail each fault, show where each write ends, and tell the sanitizers a program carries"
