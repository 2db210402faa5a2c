#!/usr/bin/env bash
# Checks that test runs at once on one build tree never break each other's tests that build a
# project of their own (objectdemos_add_build_and_test), and that each such test keeps the folders
# of its last three runs and no more: on the project of runs/, whose test fails where a file of its
# run is another test run's. A first run alone leaves its files in its folder; while a stand-in
# (runs/hold.cmake) holds that folder's lock, as a run still going on does, two runs at once, which
# meet in the middle of their tests, both pass, and three runs one after the other leave the held
# folder and the last three; once it is let go, the next run removes it. A test whose BEFORE step
# or command fails fails.
# Usage: check_concurrent_runs.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
tests=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=../checks.sh
source "$tests/checks.sh"

project=$tests/harness/runs
build=$scratch/build
configure_scratch "$project" "$build" -DOBJECTDEMOS_SOURCE_DIR="$source_dir"
config=()
[ "${OBJECTDEMOS_MULTI_CONFIG:?no kind of generator given}" != ON ] || config=(-C "${OBJECTDEMOS_CONFIG:?no configuration given}")
runs=$build/scratch/runs.handed

# Starts a test run of the project in the background, named NAME, which meets SIZE runs; its output
# goes to the file NAME.log. Usage: start_run NAME SIZE
start_run() {
    mkdir -p "$scratch/meeting-$2"
    OBJECTDEMOS_RUN_NAME=$1 OBJECTDEMOS_MEETING=$scratch/meeting-$2 OBJECTDEMOS_MEETING_SIZE=$2 \
        ctest --test-dir "$build" "${config[@]}" -R '^runs\.handed$' --output-on-failure >"$scratch/$1.log" 2>&1 &
}
# Waits for the run in the background whose process is PID, and fails, showing its output, where the
# run NAME failed. Usage: wait_run PID NAME
wait_run() {
    if ! wait "$1"; then
        cat "$scratch/$2.log"
        fail "the test run $2 failed (above)"
    fi
}
# Runs a test run NAME alone, and fails where it fails.
run_alone() {
    start_run "$1" 1
    wait_run $! "$1"
}
# Fails unless the run folders are the ones given, in order, saying WHEN.
expect_runs() {
    local when=$1 got
    shift
    got=$(cd "$runs" && find . -mindepth 1 -maxdepth 1 -type d -name 'run-*' -printf '%f\n' | sort -V | paste -sd ' ')
    [ "$got" = "$*" ] || fail "$when, the test's folder holds the runs '$got', not '$*'"
}

run_alone first
expect_runs "After one run" run-1
stamp=$runs/run-1/build/stamp
[ "$(cat "$stamp" 2>/dev/null)" = first ] || fail "the first run left no $stamp of its own"

cmake -DRUN="$runs/run-1" -DREADY="$scratch/held" -DRELEASE="$scratch/release" -P "$project/hold.cmake" &
holder=$!
while [ ! -e "$scratch/held" ]; do
    kill -0 "$holder" 2>/dev/null || { fail "the stand-in could not hold the first run's folder"; break; }
    sleep 0.1
done

start_run a 2
a=$!
start_run b 2
b=$!
wait_run "$a" a
wait_run "$b" b
for name in s1 s2 s3; do
    run_alone "$name"
done
expect_runs "While the first run's folder is held, after five runs more" run-1 run-4 run-5 run-6

touch "$scratch/release"
wait "$holder" || fail "the stand-in that held the first run's folder failed"
run_alone last
expect_runs "Once the first run's folder is let go, after one run more" run-5 run-6 run-7
stamp=$runs/run-7/build/stamp
[ "$(cat "$stamp" 2>/dev/null)" = last ] || fail "the last run left no $stamp of its own"

# A test whose BEFORE step or command fails fails.
if ctest --test-dir "$build" "${config[@]}" -R '^runs\.failing' >"$scratch/failing.log" 2>&1; then
    fail "a test run passed the tests whose BEFORE step and command fail"
fi
for name in runs.failing-before runs.failing; do
    grep -qF " - $name (Failed)" "$scratch/failing.log" || { cat "$scratch/failing.log"; fail "$name did not fail"; }
done

finish_checks "two test runs at once each used a folder of their own, and each run kept the folders of the last three and of a run going on"
