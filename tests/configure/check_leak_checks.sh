#!/usr/bin/env bash
# Decides, once for a test run of a sanitized build, whether LeakSanitizer can look for leaks here,
# and writes the answer into OPTIONS_FILE, the sanitizer options file that every other test
# includes: LeakSanitizer stops the program at its exit with ptrace, and where ptrace is refused
# it ends every sanitized program with a fatal error instead. Where strace can trace a program,
# the file holds no option; where it cannot, detect_leaks=0, and this test says why and is skipped.
# Usage: check_leak_checks.sh OPTIONS_FILE
set -euo pipefail
options=$1
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

why=$(ptrace_refusal)
# Replaced whole, by a rename, so that a run that reads it meanwhile reads one answer or the other.
answer=$(mktemp "$options.XXXXXX")
[ -z "$why" ] || echo detect_leaks=0 >"$answer"
mv -f "$answer" "$options"
if [ -n "$why" ]; then
    echo "SKIP: LeakSanitizer needs ptrace at a program's exit, which is not allowed here (strace says: $why);" \
        "leak checks are off for every test of this run"
    exit "$skipped_status"
fi
echo "ptrace is allowed here: LeakSanitizer looks for leaks at the exit of every sanitized program"
