#!/usr/bin/env bash
# Checks which Python runs the project's tools, with a version manager's shim first on PATH that
# lacks Debian's modules (a python3 run with -S, so without dist-packages): the configure must take
# Debian's /usr/bin/python3 over it, yet take the shim where the user names it with
# -DPython3_EXECUTABLE, and then name each Python module of tools/requirements.txt that the shim
# lacks with its Debian package.
# Usage: check_python.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

mkdir "$scratch/shims"
shim=$scratch/shims/python3
printf '#!/bin/sh\nexec /usr/bin/python3 -S "$@"\n' >"$shim"
chmod +x "$shim"

# Configures the project of tests/configure/python with the shim first on PATH and the ARGS; prints
# its output, and fails the configure's way, with its status.
configure_python() {
    rm -rf "$scratch/build"
    PATH=$scratch/shims:$PATH cmake -S "$source_dir/tests/configure/python" -B "$scratch/build" \
        -G "${OBJECTDEMOS_GENERATOR:?no generator given}" \
        ${OBJECTDEMOS_MAKE_PROGRAM:+-DCMAKE_MAKE_PROGRAM="$OBJECTDEMOS_MAKE_PROGRAM"} \
        -DOBJECTDEMOS_SOURCE_DIR="$source_dir" "$@" 2>&1
}

[ -x /usr/bin/python3 ] || { echo "SKIP: Debian's /usr/bin/python3 is not installed here"; exit "$skipped_status"; }

status=0
out=$(configure_python) || status=$?
if [ "$status" -ne 0 ]; then
    fail "$(printf 'the configure failed:\n%s' "$out")"
elif ! grep -qxF -- "-- the tools' Python: /usr/bin/python3" <<<"$out"; then
    fail "$(printf 'with a shim first on PATH, the tools'"'"' Python is not Debian'"'"'s /usr/bin/python3:\n%s' "$out")"
fi

status=0
out=$(configure_python -DPython3_EXECUTABLE="$shim") || status=$?
if [ "$status" -ne 0 ]; then
    fail "$(printf 'with the shim named, the configure failed:\n%s' "$out")"
elif ! grep -qxF -- "-- the tools' Python: $shim" <<<"$out"; then
    fail "$(printf 'the user named the shim with -DPython3_EXECUTABLE, and the tools'"'"' Python is another:\n%s' "$out")"
fi

# Each entry: a module and its Debian package, from the list's dist-packages lines.
mapfile -t modules < <(sed -nE 's|^/usr/lib/python3/dist-packages/([[:alnum:]_]+)/__init__\.py:(.+)$|\1:\2|p' \
    "$source_dir/tools/requirements.txt")
for entry in "${modules[@]}"; do
    module=${entry%%:*} package=${entry#*:}
    status=0
    out=$(configure_python -DPython3_EXECUTABLE="$shim" -DOBJECTDEMOS_MODULES="$module") || status=$?
    [ "$status" -ne 0 ] || fail "the shim lacks the module $module, and the configure passed"
    tr -s ' \n' ' ' <<<"$out" | grep -qF "lacks: $module (Debian package $package)" ||
        fail "$(printf 'the configure does not name the missing module %s with its package %s:\n%s' "$module" "$package" "$out")"
done
finish_checks "the tools' Python is Debian's over a shim on PATH, or the one the user names," \
    "and each module it lacks is named with its package (${#modules[@]} listed)"
