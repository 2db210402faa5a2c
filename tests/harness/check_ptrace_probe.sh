#!/usr/bin/env bash
# Checks the one answer that the checks give to whether ptrace is allowed here, ptrace_refusal of
# checks.sh, against a real refusal: run under DENY_PTRACE, which refuses ptrace through a seccomp
# filter, it must give a reason, and require_ptrace must end its script as skipped; where strace
# really traces a program here, it must give none. Given a sanitized PROGRAM, its expected output
# and the leak-check script of the tests, it checks what the answer does there: under the refusal
# the program ends in LeakSanitizer's fatal error while leak checks are on, and the leak-check
# script turns them off, skipped, so that the program then passes; where ptrace is allowed, the
# script leaves them on.
# Usage: check_ptrace_probe.sh DENY_PTRACE [LEAK_CHECK_SCRIPT PROGRAM EXPECTED_OUTPUT]
set -euo pipefail
deny=$1
tests=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=../checks.sh
source "$tests/checks.sh"

# Runs the helper of checks.sh given, with its arguments, in a script of its own, as a check does.
helper() {
    # shellcheck disable=SC2016 # expanded by the inner shell
    bash -c 'source "$0/checks.sh" && "$@"' "$tests" "$@"
}

status=0
why=$("$deny" bash -c 'source "$0/checks.sh" && ptrace_refusal' "$tests") || status=$?
[ "$status" -eq 0 ] || fail "ptrace_refusal failed where ptrace is refused, with status $status"
[ -n "$why" ] || fail "where a seccomp filter refuses ptrace, ptrace_refusal says it is allowed"

status=0
out=$("$deny" bash -c 'source "$0/checks.sh" && require_ptrace "the check of the probe"' "$tests") || status=$?
[ "$status" -eq "$skipped_status" ] ||
    fail "where ptrace is refused, require_ptrace ends its script with status $status, not as skipped ($skipped_status)"
[[ $out == "SKIP: the check of the probe needs ptrace"* ]] || fail "require_ptrace does not say why it skips: $out"

# Whether strace really traces here, seen in the trace it writes and not in its status.
allowed=no
strace -qq -e trace=execve -o "$scratch/trace" true 2>/dev/null || true
! grep -q '^execve(' "$scratch/trace" 2>/dev/null || allowed=yes
if [ "$allowed" = yes ]; then
    why=$(helper ptrace_refusal)
    [ -z "$why" ] || fail "strace traces a program here, and ptrace_refusal says it cannot: $why"
else
    echo "NOTE: strace cannot trace here, so only the refusal is checked"
fi

if [ "$#" -gt 1 ]; then
    leak_checks=$2 program=$3 expected=$4
    status=0
    "$deny" env ASAN_OPTIONS=detect_leaks=1 "$program" >"$scratch/out" 2>"$scratch/err" || status=$?
    if [ "$status" -eq 0 ] || ! grep -q 'LeakSanitizer has encountered a fatal error' "$scratch/err"; then
        fail "$(printf 'under the refusal, with leak checks on, %s did not end in LeakSanitizer'"'"'s fatal error (status %s):\n%s' \
            "$(basename "$program")" "$status" "$(cat "$scratch/err")")"
    fi
    status=0
    "$deny" "$leak_checks" "$scratch/refused.options" >"$scratch/log" 2>&1 || status=$?
    [ "$status" -eq "$skipped_status" ] || fail "under the refusal, the leak-check script ended with status $status, not as skipped"
    grep -q 'LeakSanitizer needs ptrace' "$scratch/log" || fail "the leak-check script does not say why: $(cat "$scratch/log")"
    [ "$(cat "$scratch/refused.options" 2>/dev/null)" = detect_leaks=0 ] ||
        fail "under the refusal, the leak-check script does not turn leak checks off"
    status=0
    "$deny" env ASAN_OPTIONS="include_if_exists='$scratch/refused.options'" "$program" >"$scratch/out" 2>"$scratch/err" ||
        status=$?
    [ "$status" -eq 0 ] || fail "under the refusal, with the leak-check script's answer, $(basename "$program") exited with status $status"
    [ ! -s "$scratch/err" ] || fail "$(printf 'under the refusal, with the answer, standard error:\n%s' "$(cat "$scratch/err")")"
    cmp -s "$expected" "$scratch/out" || fail "under the refusal, with the answer, $(basename "$program") printed other lines"
    if [ "$allowed" = yes ]; then
        "$leak_checks" "$scratch/allowed.options" >"$scratch/log" 2>&1 || fail "$(printf 'the leak-check script failed:\n%s' "$(cat "$scratch/log")")"
        [ ! -s "$scratch/allowed.options" ] || fail "where ptrace is allowed, the leak-check script turns leak checks off"
    fi
fi
finish_checks "ptrace_refusal gives the reason under a seccomp filter that refuses ptrace$([ "$allowed" = no ] ||
    echo ", and none where strace traces")$([ "$#" -le 1 ] || echo ", and leak checks follow its answer")"
