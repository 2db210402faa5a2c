#!/usr/bin/env bash
# Checks that tools/presets.py, whose checks end every CI run, fails on the faults it is there to
# catch. A small project of its own, with two workflow presets that CI runs and one that it
# leaves out, is configured and tested in the scratch folder; then each case of the table changes
# the presets, runs its tests again where it must, and the check named must pass, or fail with the
# message given: a skip that its preset does not expect, or expects for another reason; a skip that
# it expects and that did not happen, or of a test that it does not run; a filter that leaves a test
# to no preset; a workflow preset that did not run in this run.
# Usage: check_presets_tool.sh PRESETS_PY
set -euo pipefail
tool=$1
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
python=${OBJECTDEMOS_PYTHON:?no python given}

project=$scratch/project
mkdir -p "$project"
cat >"$project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(tiny NONE)
enable_testing()
foreach(name IN ITEMS everywhere only-a only-b)
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E true)
endforeach()
add_test(NAME needs-widget COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/needs_widget.sh)
set_tests_properties(needs-widget PROPERTIES SKIP_RETURN_CODE 77)
CMAKE
cat >"$project/needs_widget.sh" <<'SCRIPT'
[ -n "${WIDGET:-}" ] || { echo "SKIP: no widget here"; exit 77; }
SCRIPT
# The presets of the project, in the build's generator and configuration: the workflow a skips
# needs-widget, as its test preset expects, b runs it, and c is left out of CI.
"$python" - "$project/CMakePresets.json" <<'PYTHON'
import json, os, sys
base = {"name": "base", "hidden": True, "generator": os.environ["OBJECTDEMOS_GENERATOR"],
        "binaryDir": "${sourceDir}/build/${presetName}"}
if os.environ.get("OBJECTDEMOS_MAKE_PROGRAM"):
    base["cacheVariables"] = {"CMAKE_MAKE_PROGRAM": os.environ["OBJECTDEMOS_MAKE_PROGRAM"]}
tests = {"name": "base", "hidden": True, "output": {"outputJUnitFile": "results.xml"}}
if os.environ.get("OBJECTDEMOS_CONFIG"):
    tests["configuration"] = os.environ["OBJECTDEMOS_CONFIG"]
workflow = lambda name, **more: {"name": name, **more, "steps": [{"type": "configure", "name": name}]
                                 + ([{"type": "test", "name": name}] if name != "c" else [])}
presets = {
    "version": 6,
    "configurePresets": [base] + [{"name": name, "inherits": "base"} for name in "abc"],
    "testPresets": [tests,
        {"name": "a", "inherits": "base", "configurePreset": "a", "filter": {"exclude": {"name": "^only-b$"}},
         "vendor": {"objectdemos": {"expectedSkips": {"needs-widget": "no widget here"}}}},
        {"name": "b", "inherits": "base", "configurePreset": "b", "filter": {"exclude": {"name": "^only-a$"}},
         "environment": {"WIDGET": "here"}}],
    "workflowPresets": [workflow("a"), workflow("b"),
                        workflow("c", vendor={"objectdemos": {"leftOutOfCI": "it only configures"}})],
}
json.dump(presets, open(sys.argv[1], "w"), indent=2)
PYTHON
cp "$project/CMakePresets.json" "$scratch/good.json"

stamp=$scratch/stamp
touch "$stamp"
for workflow in a b; do
    (cd "$project" && cmake --workflow --preset "$workflow") >"$scratch/log" 2>&1 ||
        { cat "$scratch/log"; echo "FAIL: the workflow preset $workflow of the small project failed"; exit 1; }
done

# Changes the small project's presets by the Python statement given, run on the good ones as p:
# t and w map the names of its test and workflow presets to them.
edit_presets() {
    "$python" - "$scratch/good.json" "$project/CMakePresets.json" "$1" <<'PYTHON'
import json, sys
p = json.load(open(sys.argv[1]))
t = {preset["name"]: preset for preset in p["testPresets"]}
w = {preset["name"]: preset for preset in p["workflowPresets"]}
exec(sys.argv[3])
json.dump(p, open(sys.argv[2], "w"), indent=2)
PYTHON
}
# Runs the tests of the small project's test presets given (a comma-separated list, or -) again.
retest() {
    local preset
    [ "$1" = - ] && return
    for preset in ${1//,/ }; do
        (cd "$project" && ctest --preset "$preset") >"$scratch/log" 2>&1 || true
    done
}

# Each entry: what it shows; the change of the presets (Python, "pass" for none); the test presets
# to test again after it; the check (presets.py's command and arguments, STAMP standing for the
# file made before the workflows ran); and the result, pass or a part of the failure's message.
cases=(
    "the good presets|pass|-|workflows|pass"
    "an expected skip|pass|-|check-skips a|pass"
    "a workflow of no skip|pass|-|check-skips b|pass"
    "every workflow run and every test run|pass|-|check-ci STAMP|pass"
    "an unexpected skip|del t['a']['vendor']|-|check-skips a|a: needs-widget was skipped, which the preset does not expect: SKIP: no widget here"
    "an expected skip that did not happen|t['a']['environment'] = {'WIDGET': 'here'}|a|check-skips a|a: the preset expects needs-widget to be skipped (no widget here), and it ran"
    "an expected skip of a test that the preset does not run|t['a']['vendor']['objectdemos']['expectedSkips']['gone'] = 'not here'|-|check-skips a|a: the preset expects gone to be skipped (not here), and it ran no such test"
    "a skip for another reason|t['a']['vendor']['objectdemos']['expectedSkips']['needs-widget'] = 'no gadget here'|-|check-skips a|a: needs-widget was skipped for another reason than the one the preset expects (no gadget here)"
    "an exclusion that matches more than it means|t['b']['filter']['exclude']['name'] = '^only-'|b|check-ci STAMP|the registered test only-b runs in no preset of CI (left out by a's filter; left out by b's filter)"
    "a test that every preset skips|del t['b']['environment']|b|check-ci STAMP|the registered test needs-widget runs in no preset of CI (skipped in a: SKIP: no widget here; skipped in b: SKIP: no widget here)"
    "a workflow left out without a reason|del w['c']['vendor']|-|check-ci STAMP|.ci/run did not run the workflow preset c"
    "every workflow left out|[x.update(vendor={'objectdemos': {'leftOutOfCI': 'none'}}) for x in w.values()]|-|check-ci STAMP|every workflow preset is left out of CI"
)
for case in "${cases[@]}"; do
    IFS='|' read -r what change again check want <<<"$case"
    edit_presets "$change"
    retest "$again"
    # The stamp's path goes in after the words are split, so that a path with a blank stays one.
    read -ra command <<<"$check"
    command=("${command[@]//STAMP/$stamp}")
    status=0
    (cd "$project" && "$python" "$tool" --source . "${command[@]}") >"$scratch/out" 2>&1 || status=$?
    if [ "$want" = pass ]; then
        [ "$status" -eq 0 ] || fail "$what: presets.py $check failed: $(cat "$scratch/out")"
    elif [ "$status" -eq 0 ]; then
        fail "$what: presets.py $check passed, and should fail with: $want"
    elif ! grep -qF -- "FAIL: $want" "$scratch/out"; then
        fail "$what: presets.py $check failed without saying: $want; it said: $(cat "$scratch/out")"
    fi
    cp "$scratch/good.json" "$project/CMakePresets.json"
    retest "$again"
done

# The workflow left out is left out of the list that .ci/run runs.
listed=$(cd "$project" && "$python" "$tool" --source . workflows | tr '\n' ' ')
[ "$listed" = "a b " ] || fail "presets.py workflows lists '$listed', not the workflows a and b"

# A workflow that did not run since the stamp: only a runs after a new one.
touch "$stamp"
(cd "$project" && cmake --workflow --preset a) >"$scratch/log" 2>&1 || { cat "$scratch/log"; exit 1; }
status=0
(cd "$project" && "$python" "$tool" --source . check-ci "$stamp") >"$scratch/out" 2>&1 || status=$?
if [ "$status" -eq 0 ] || ! grep -qF "FAIL: .ci/run did not run the workflow preset b" "$scratch/out"; then
    fail "a workflow that did not run in this run: presets.py check-ci said: $(cat "$scratch/out")"
fi
finish_checks "presets.py passes the good presets and fails each fault, naming it"
