#!/usr/bin/env bash
# Measures the facts of the guide's pictures from the real programs and draws the pictures.
#
# Usage: pictures.sh update|check DOCS_DIR WORK_DIR FACTS_OPTIONS...
#   update  writes the measured facts into DOCS_DIR/facts/ and the pictures drawn from them into DOCS_DIR/.
#   check   fails unless the committed facts are what the build measures now and each committed
#           picture is, byte for byte, what the committed facts draw.
#   FACTS_OPTIONS name the compiler, the layout probe and the programs, as facts.py all takes them.
# OBJECTDEMOS_PYTHON, OBJECTDEMOS_DOT, OBJECTDEMOS_DWARF_READELF and OBJECTDEMOS_STRACE name the tools
# that the build found.
set -euo pipefail
mode=$1 docs=$2 work=$3
shift 3
tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
pictures=(shapes-layout shapes-list counter-lifetimes singleton-phases complex-calls)

# The tools that the build found, each with the Debian package that brings it.
missing=()
for requirement in OBJECTDEMOS_PYTHON:python3:python3 OBJECTDEMOS_DOT:dot:graphviz \
    OBJECTDEMOS_DWARF_READELF:readelf:binutils OBJECTDEMOS_STRACE:strace:strace; do
    IFS=: read -r variable tool package <<<"$requirement"
    [ -x "${!variable:-}" ] || missing+=("$tool (Debian package $package)")
done
if [ "${#missing[@]}" -ne 0 ]; then
    printf 'FAIL: the pictures cannot be measured and drawn without %s\n' "${missing[@]}"
    exit 1
fi
python3() {
    "$OBJECTDEMOS_PYTHON" "$@"
}

if [ "$mode" = check ]; then
    # Each check measures in a folder of its own, removed at exit, so that two runs never meet.
    mkdir -p "$work"
    work=$(mktemp -d "$work/check.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    # The write(2) calls are counted under strace; where ptrace is not allowed the check is skipped.
    if ! why=$("$OBJECTDEMOS_STRACE" -qq -e trace=none -o /dev/null true 2>&1); then
        echo "SKIP: measuring the programs' write(2) calls needs ptrace, which is not allowed here;" \
            "strace says: ${why//$'\n'/; }"
        exit 77
    fi
else
    rm -rf "$work"
    mkdir -p "$work"
fi
mkdir "$work/tmp"
export TMPDIR=$work/tmp
if ! python3 "$tools/facts.py" all --out "$work/facts" "$@"; then
    echo "FAIL: the facts cannot be measured (above)"
    exit 1
fi

if [ "$mode" = update ]; then
    mkdir -p "$docs/facts"
    for picture in "${pictures[@]}"; do
        cp "$work/facts/$picture.txt" "$docs/facts/"
    done
    python3 "$tools/draw.py" "$docs/facts" "$docs"
    echo "measured and drew ${pictures[*]} into $docs"
    exit 0
fi

failures=0
for picture in "${pictures[@]}"; do
    if ! diff -u "$docs/facts/$picture.txt" "$work/facts/$picture.txt"; then
        echo "FAIL: docs/facts/$picture.txt is stale: the build measures the facts above now"
        failures=$((failures + 1))
    fi
done
python3 "$tools/draw.py" "$docs/facts" "$work/drawn"
for picture in "${pictures[@]}"; do
    if ! cmp -s "$docs/$picture.svg" "$work/drawn/$picture.svg"; then
        echo "FAIL: docs/$picture.svg is not what its facts draw: edited by hand, or not redrawn"
        diff "$docs/$picture.svg" "$work/drawn/$picture.svg" | head -20 || true
        failures=$((failures + 1))
    fi
done
if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed; the docs target measures and draws them anew"
    exit 1
fi
echo "the facts and the pictures are up to date: ${pictures[*]}"
