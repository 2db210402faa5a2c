#!/usr/bin/env bash
# Checks the reports of a program that draws Square objects: it must end with status 0, write
# nothing on standard error, and write one report or more, each of the form
#
#     Square::draw() called        (or resize() or rotate())
#         xx = <integer>
#         yy = <integer>
#         aa = <integer>
#
# Usage: check-square.sh PROGRAM
set -uo pipefail
program=${1:?usage: check-square.sh PROGRAM}
# Stops at once where no scratch folder can be made (TMPDIR a missing folder, a full disk).
scratch=$(mktemp -d) || {
    echo "check-square: cannot make a scratch folder, so nothing is checked" >&2
    exit 2
}
trap 'rm -rf "$scratch"' EXIT

status=0
"$program" </dev/null >"$scratch/out" 2>"$scratch/err" || status=$?
problems=0
# Reports one problem with the run.
problem() {
    echo "check-square: $*"
    problems=$((problems + 1))
}
[ "$status" -eq 0 ] || problem "$program ended with status $status, not 0"
[ -s "$scratch/err" ] && problem "$program wrote to standard error: $(head -c 200 "$scratch/err")"

fields=(xx yy aa)
number=0 reports=0 expect=header
while IFS= read -r line || { [ -n "$line" ] && problem "line $((number + 1)) has no newline at its end"; }; do
    number=$((number + 1))
    if [ "$expect" = header ]; then
        if [[ $line =~ ^Square::(draw|resize|rotate)\(\)\ called$ ]]; then
            reports=$((reports + 1))
            expect=0
        elif [[ $line != " "* ]]; then
            # A wrong header still begins a report, whose field lines are checked as such.
            problem "line $number: expected a report's header, 'Square::draw() called', found '$line'"
            reports=$((reports + 1))
            expect=0
        else
            problem "line $number: expected a report's header, 'Square::draw() called', found '$line'"
        fi
        continue
    fi
    if ! [[ $line =~ ^\ {4}${fields[expect]}\ =\ -?[0-9]+$ ]]; then
        problem "line $number: expected '    ${fields[expect]} = <integer>', found '$line'"
    fi
    expect=$((expect + 1))
    [ "$expect" -lt "${#fields[@]}" ] || expect=header
done <"$scratch/out"
[ "$expect" = header ] || problem "the last report ends before its '    ${fields[expect]}' line"
[ "$reports" -gt 0 ] || problem "$program wrote no report"

if [ "$problems" -ne 0 ]; then
    echo "check-square: $problems problem(s): the reports do not have the expected form"
    exit 1
fi
echo "check-square: $reports report(s) of the expected form"
