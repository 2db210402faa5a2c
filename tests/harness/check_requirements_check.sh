#!/usr/bin/env bash
# Checks that configure.requirements' script judges a line of tools/requirements.txt as it must,
# against a small package database of its own (DPKG_ADMINDIR): a package counts as installed by the
# list of its files, not by its status word, so one whose triggers are pending (another apt run is
# going on) still brings its file; a package that depends on the file's owner brings it too; a
# package that is not installed, or that neither owns the file nor depends on its owner, fails,
# named with the file's owner.
# Usage: check_requirements_check.sh CHECK_REQUIREMENTS
set -euo pipefail
check_requirements=$1
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
command -v dpkg-query >/dev/null 2>&1 || { echo "SKIP: no Debian package database here (dpkg-query)"; exit "$skipped_status"; }

files=$scratch/files
admin=$scratch/dpkg
mkdir -p "$files" "$admin/info" "$admin/updates"
touch "$files/pending" "$files/owned"
# Writes the status entry of a package: package NAME STATUS [DEPENDS]
package() {
    printf 'Package: %s\nStatus: %s\nMaintainer: nobody <nobody@example.invalid>\nArchitecture: all\nVersion: 1.0\n' \
        "$1" "$2"
    [ -z "${3:-}" ] || printf 'Depends: %s\n' "$3"
    [[ $2 != *triggers-pending ]] || printf 'Triggers-Pending: fixture-trigger\n'
    printf 'Description: a package of the fixture\n\n'
}
{
    package fixture-pending "install ok triggers-pending"
    package fixture-owner "install ok installed"
    package fixture-meta "install ok installed" "fixture-owner (>= 1.0)"
} >"$admin/status"
printf '/.\n%s\n' "$files/pending" >"$admin/info/fixture-pending.list"
printf '/.\n%s\n' "$files/owned" >"$admin/info/fixture-owner.list"
printf '/.\n' >"$admin/info/fixture-meta.list"

# Each entry: the line of the list, and what the check must do: pass, or fail saying the text.
cases=(
    "$files/pending:fixture-pending|pass"
    "$files/owned:fixture-meta|pass"
    "$files/owned:fixture-absent|fail:fixture-absent is not installed here, and $files/owned is, from fixture-owner"
    "$files/owned:fixture-pending|fail:which fixture-pending does not depend on"
)
for case in "${cases[@]}"; do
    line=${case%%|*} want=${case#*|}
    printf '%s\n' "$line" >"$scratch/requirements.txt"
    status=0
    DPKG_ADMINDIR=$admin "$check_requirements" "$scratch/requirements.txt" >"$scratch/log" 2>&1 || status=$?
    if [ "$want" = pass ]; then
        [ "$status" -eq 0 ] || fail "$(printf 'the line %s fails, and should pass:\n%s' "$line" "$(cat "$scratch/log")")"
    elif [ "$status" -ne 1 ] || ! grep -qF -- "${want#fail:}" "$scratch/log"; then
        fail "$(printf 'the line %s should fail saying "%s"; status %s:\n%s' "$line" "${want#fail:}" "$status" \
            "$(cat "$scratch/log")")"
    fi
done
finish_checks "the requirements check passes a package by the list of its files and by its dependencies, and fails the others"
