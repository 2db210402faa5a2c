#!/usr/bin/env bash
# Checks that every program of OBJECTDEMOS_PROGRAMS has what the others have, naming what one
# lacks: its expected output and its end-to-end tests (tests/programs/), its page of the guide and
# the page's test (docs/, tests/docs/), and its place in the Runtime component's install. That it
# is run (run-demos), and sanitized where the build is (the sanitizers test), follows from the list.
# Usage: check_programs.sh SOURCE_DIR BINDIR PROGRAM...
set -euo pipefail
source_dir=$1 bindir=$2
shift 2
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
[ "$#" -ne 0 ] || { echo "FAIL: no program given"; exit 1; }

config=()
[ "${OBJECTDEMOS_MULTI_CONFIG:?no kind of generator given}" != ON ] || config=(-C "${OBJECTDEMOS_CONFIG:?no configuration given}")
registered=$(ctest --test-dir "${OBJECTDEMOS_BUILD_DIR:?no build given}" -N "${config[@]}" | sed -nE 's/^ *Test +#[0-9]+: //p')
install_build ObjectDemos_Runtime

for program in "$@"; do
    expected=tests/programs/approved/$program.txt
    [ -f "$source_dir/$expected" ] || fail "$program has no expected output, $expected"
    for test in output flushes write-errors; do
        grep -qxF "$program.$test" <<<"$registered" ||
            fail "$program has no end-to-end test $program.$test (objectdemos_add_program_test in tests/programs/CMakeLists.txt)"
    done
    [ -f "$source_dir/docs/templates/$program.md.j2" ] ||
        fail "$program has no page in the guide, docs/templates/$program.md.j2 rendered into docs/$program.md"
    grep -qxF "docs.check.$program" <<<"$registered" || fail "$program's page of the guide is checked by no test docs.check.$program"
    [ -x "$prefix/$bindir/$program" ] || fail "$program is not installed in $bindir by the Runtime component"
done
finish_checks "every program, $*, has its expected output, end-to-end tests, guide page and install"
