#!/usr/bin/env bash
# Configures this source tree with an emulator, as a cross build sets one, and builds run-demos:
# each of the four programs must run through the emulator, which records what it runs.
# Usage: check_run_demos_emulator.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

emulator=$scratch/emulator
cat >"$emulator" <<'SCRIPT'
#!/bin/sh
# Records the name of the program it is asked to run, then runs it.
basename "$1" >>"${0%/*}/ran"
exec "$@"
SCRIPT
chmod +x "$emulator"
build=$scratch/build
build_and_test "$source_dir" "$build" --target run-demos -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" \
    -DOBJECTDEMOS_BUILD_TESTS=OFF -DOBJECTDEMOS_BUILD_BENCHMARKS=OFF
ran=$(cat "$scratch/ran" 2>/dev/null || true)
want='shapes-demo
counter-demo
singleton-demo
complex-demo'
[ "$ran" = "$want" ] || fail "$(printf 'the emulator ran, in order:\n%s\nexpected:\n%s' "$ran" "$want")"
grep -qF 'Singleton constructor called' "$scratch/log" || fail "run-demos printed no output of singleton-demo"
finish_checks "run-demos runs the four programs through the emulator"
