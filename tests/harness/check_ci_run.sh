#!/usr/bin/env bash
# Checks that .ci/run, which decides whether a change may land, fails where it must, without a real
# CI run: the script itself, tools/presets.py and tools/install-requirements.sh, copied into a
# scratch git tree of a small project whose workflow presets are named as CI's (ci in the checkout,
# asan in a clone of it at a path with a blank and a letter outside ASCII), with stand-ins for the
# static checks, apt-get and locale. Each case of the table sets the environment that makes one
# thing go wrong (a test of one preset that fails or skips, the asan tree's docs target writing into
# its checkout, the static checks finding something) or leaves a change uncommitted in the checkout,
# and .ci/run must pass, or fail, saying what the case names.
# Usage: check_ci_run.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
python=${OBJECTDEMOS_PYTHON:?no python given}
git=${OBJECTDEMOS_GIT:-git}

# The stand-ins, first on PATH: the build's cmake and ctest, a locale list that has the locale that
# tools/install-requirements.sh would generate, and an apt-get that fails loudly, since nothing is
# to be installed here.
bin=$scratch/bin
mkdir -p "$bin"
stand_in() {
    printf '#!/bin/sh\n%s\n' "$2" >"$bin/$1"
    chmod +x "$bin/$1"
}
stand_in cmake "exec '${OBJECTDEMOS_CMAKE:?no cmake given}' \"\$@\""
stand_in ctest "exec '${OBJECTDEMOS_CTEST:?no ctest given}' \"\$@\""
stand_in git "exec '$(command -v "$git")' \"\$@\""
stand_in locale "printf 'C\nC.utf8\nfr_FR.utf8\nPOSIX\n'"
stand_in apt-get 'echo "apt-get $*: the test of .ci/run installs nothing" >&2; exit 1'
export PATH="$bin:$PATH"
# git reads no configuration of the user's or the system's, and commits as this test.
export HOME=$scratch/home GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=check GIT_AUTHOR_EMAIL=check@example.invalid
export GIT_COMMITTER_NAME=check GIT_COMMITTER_EMAIL=check@example.invalid
mkdir -p "$HOME"

tree="$scratch/ci tree"
mkdir -p "$tree/.ci" "$tree/tools"
cp "$source_dir/.ci/run" "$tree/.ci/run"
cp "$source_dir/tools/presets.py" "$tree/tools/presets.py"
cp "$source_dir/tools/install-requirements.sh" "$tree/tools/install-requirements.sh"
printf '# What the small project needs: a shell.\nsh:dash\n' >"$tree/tools/requirements.txt"
printf 'build/\n' >"$tree/.gitignore"
printf 'as committed\n' >"$tree/tracked.txt"
cat >"$tree/tools/lint.sh" <<'SCRIPT'
#!/bin/sh
echo "the static checks of $1"
[ -z "${CI_RUN_LINT_FAILS:-}" ] || { echo "FAIL: the static checks found something"; exit 1; }
SCRIPT
chmod +x "$tree/tools/lint.sh"
cat >"$tree/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(tiny NONE)
enable_testing()
set(PRESET "" CACHE STRING "The preset that configured this tree")
add_test(NAME everywhere COMMAND ${CMAKE_COMMAND} -E true)
add_test(NAME sometimes COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/sometimes.sh ${PRESET})
set_tests_properties(sometimes PROPERTIES SKIP_RETURN_CODE 77)
add_custom_target(docs COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/docs.sh)
CMAKE
cat >"$tree/sometimes.sh" <<'SCRIPT'
# Skips in the preset that CI_RUN_SKIP names, and fails in the one that CI_RUN_FAIL names.
[ "${CI_RUN_SKIP:-}" != "$1" ] || { echo "SKIP: not in $1"; exit 77; }
[ "${CI_RUN_FAIL:-}" != "$1" ] || { echo "FAIL: broken in $1"; exit 1; }
SCRIPT
cat >"$tree/docs.sh" <<'SCRIPT'
# Writes into the checkout that it was built from where CI_RUN_DOCS_WRITE says so.
[ -z "${CI_RUN_DOCS_WRITE:-}" ] || echo "measured anew" >>"$(dirname "$0")/tracked.txt"
SCRIPT
# The presets, in the build's generator and configuration, with the workflows named as CI's.
"$python" - "$tree/CMakePresets.json" <<'PYTHON'
import json, os, sys
base = {"name": "base", "hidden": True, "generator": os.environ["OBJECTDEMOS_GENERATOR"],
        "binaryDir": "${sourceDir}/build/${presetName}", "cacheVariables": {"PRESET": "${presetName}"}}
if os.environ.get("OBJECTDEMOS_MAKE_PROGRAM"):
    base["cacheVariables"]["CMAKE_MAKE_PROGRAM"] = os.environ["OBJECTDEMOS_MAKE_PROGRAM"]
tests = {"name": "base", "hidden": True, "output": {"outputOnFailure": True, "outputJUnitFile": "Testing/results.xml"}}
if os.environ.get("OBJECTDEMOS_CONFIG"):
    tests["configuration"] = os.environ["OBJECTDEMOS_CONFIG"]
steps = lambda name: [{"type": "configure", "name": name}, {"type": "test", "name": name}]
presets = {
    "version": 6,
    "configurePresets": [base] + [{"name": name, "inherits": "base"} for name in ("ci", "asan")],
    "testPresets": [tests] + [{"name": name, "inherits": "base", "configurePreset": name} for name in ("ci", "asan")],
    "workflowPresets": [
        {"name": "ci", "steps": steps("ci")},
        {"name": "asan", "vendor": {"objectdemos": {"cloneAt": "build/clone \u00fc/asan"}}, "steps": steps("asan")},
    ],
}
json.dump(presets, open(sys.argv[1], "w", encoding="utf-8"), indent=2)
PYTHON
"$git" -C "$tree" init -q
"$git" -C "$tree" add -A
"$git" -C "$tree" commit -qm "The small project"

# Each case: what goes wrong, the environment that makes it go wrong (- for none, or "uncommitted"
# for a change of a tracked file left in the checkout), and pass or a part of what .ci/run must say
# when it fails.
cases=(
    "nothing|-|pass"
    "a test of the asan workflow fails|CI_RUN_FAIL=asan|FAIL: broken in asan"
    "a test that the ci workflow skips unexpectedly|CI_RUN_SKIP=ci|FAIL: ci: sometimes was skipped, which the preset does not expect"
    "the asan tree's docs target writes into its clone|CI_RUN_DOCS_WRITE=yes|FAIL: the docs target of the asan tree changed its checkout"
    "a change left uncommitted in the checkout, which the clone does not have|uncommitted|pass"
    "the static checks find something|CI_RUN_LINT_FAILS=yes|FAIL: the static checks found something"
)
for case in "${cases[@]}"; do
    IFS='|' read -r what setting want <<<"$case"
    settings=()
    if [ "$setting" = uncommitted ]; then
        echo "changed, not committed" >>"$tree/tracked.txt"
    elif [ "$setting" != - ]; then
        settings=("$setting")
    fi
    status=0
    env "${settings[@]}" bash "$tree/.ci/run" >"$scratch/out" 2>&1 || status=$?
    if [ "$want" = pass ]; then
        if [ "$status" -ne 0 ] || ! grep -qx 'the static checks of build/clang' "$scratch/out"; then
            fail "$(printf '%s: .ci/run ended with status %s, without passing through the static checks:\n%s' \
                "$what" "$status" "$(cat "$scratch/out")")"
        fi
    elif [ "$status" -eq 0 ]; then
        fail "$(printf '%s: .ci/run passed, and should fail saying: %s; it said:\n%s' "$what" "$want" "$(cat "$scratch/out")")"
    elif ! grep -qF -- "$want" "$scratch/out"; then
        fail "$(printf '%s: .ci/run failed without saying: %s; it said:\n%s' "$what" "$want" "$(cat "$scratch/out")")"
    fi
    "$git" -C "$tree" checkout -q -- .
done
finish_checks ".ci/run passes the small project, and fails each fault, naming it"
