#!/usr/bin/env bash
# Checks the build against what the preset that configured it states in CMakePresets.json: its
# compiler (an id, with a major version where the preset names one, or "any"), the C++ standard,
# warnings as errors on every compile line, AddressSanitizer and UndefinedBehaviorSanitizer in
# every program or in none, and the processor it builds for: the target that a cross preset names
# (a GNU triple, whose first word names the processor), or this machine's where it names none.
# Each statement is given as FIELD=VALUE, empty where the preset states nothing, which fails for
# the first four: every preset states them. The probe runs through a cross build's emulator. A
# preset that CMakePresets.json does not hold, a user's own, is given as unknown, and the check
# is skipped.
# Usage: check_preset.sh PRESET compiler=C standard=S warningsAsErrors=ON|OFF sanitizers=ON|OFF
#        target=[TRIPLE] FACTS_PROBE COMPILE_COMMANDS PROGRAM...
#        check_preset.sh PRESET unknown ...
set -euo pipefail
preset=$1
shift
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
if [ "$1" = unknown ]; then
    echo "SKIP: the preset $preset is none of CMakePresets.json's, so nothing is stated of this build"
    exit "$skipped_status"
fi
declare -A stated
for field in compiler standard warningsAsErrors sanitizers; do
    [[ $1 == "$field="* ]] || { echo "FAIL: usage: expected $field=VALUE, got '$1'"; exit 1; }
    stated[$field]=${1#*=}
    shift
    [ -n "${stated[$field]}" ] || fail "the preset $preset states no $field (vendor.objectdemos.$field)"
done
[[ $1 == target=* ]] || { echo "FAIL: usage: expected target=[TRIPLE], got '$1'"; exit 1; }
stated[target]=${1#*=}
probe=$2 compile_commands=$3
shift 3

facts=$(run_built "$probe")
compiler=$(sed -n 's/^compiler //p' <<<"$facts")
cplusplus=$(sed -n 's/^standard //p' <<<"$facts")
machine=$(sed -n 's/^machine //p' <<<"$facts")

if [ -n "${stated[target]}" ]; then
    want=${stated[target]%%-*} whose="the preset $preset states the target ${stated[target]}"
else
    want=$(uname -m) whose="the preset $preset states no target, and this machine is $want"
fi
[ "$machine" = "$want" ] || fail "the build's programs are for ${machine:-no known processor}, but $whose"

want=${stated[compiler]}
if [ -n "$want" ] && [ "$want" != any ]; then
    # "GNU" asks for any version of GNU, "GNU 11" for version 11.
    if [ "$compiler" != "$want" ] && [[ $compiler != "$want "* ]]; then
        fail "the build's compiler is $compiler, but the preset $preset states $want"
    fi
fi

standard=older
if [ "$cplusplus" -ge 202100 ]; then
    standard=23
elif [ "$cplusplus" -ge 202002 ]; then
    standard=20
elif [ "$cplusplus" -ge 201703 ]; then
    standard=17
fi
want=${stated[standard]}
if [ -n "$want" ] && [ "$standard" != "$want" ]; then
    fail "the build compiles C++$standard (__cplusplus is $cplusplus), but the preset $preset states C++$want"
fi

want=${stated[warningsAsErrors]}
if [ -n "$want" ]; then
    if [ ! -f "$compile_commands" ]; then
        fail "the build writes no $compile_commands, which shows its compile lines"
    else
        lines=$("${OBJECTDEMOS_PYTHON:?no python given}" "$checks_py" commands "$compile_commands")
        [ -n "$lines" ] || fail "$compile_commands holds no compile line"
        if [ "$want" = ON ]; then
            line=$(grep -vE -- '-Werror( |$)' <<<"$lines" | head -n 1 || true)
            [ -z "$line" ] || fail "a compile line lacks -Werror, but the preset $preset states warnings as errors: $line"
        else
            line=$(grep -E -- '-Werror( |$)' <<<"$lines" | head -n 1 || true)
            [ -z "$line" ] || fail "a compile line has -Werror, but the preset $preset states warnings are no errors: $line"
        fi
    fi
fi

want=${stated[sanitizers]}
[ -z "$want" ] || check_sanitizers_carried "$want" "the preset $preset" "$@"
finish_checks "the build is what the preset $preset states: compiler ${stated[compiler]}, C++${stated[standard]}," \
    "warnings as errors ${stated[warningsAsErrors]}, sanitizers ${stated[sanitizers]}, for $machine"
