#!/usr/bin/env bash
# Measures the facts of the guide's pictures from the real programs and draws the pictures.
#
# Usage: pictures.sh MODE DOCS_DIR WORK_DIR [FACTS_OPTIONS...]
#   update        measures the facts and writes them into DOCS_DIR/generated/facts/, and the
#                 Graphviz source, the grids' HTML tables that they give and the pictures that dot
#                 draws into DOCS_DIR/generated/pictures/.
#   check-facts   fails unless the committed facts are what the build measures now; says why it
#                 cannot check (status 77) where the programs cannot be traced, or where this build
#                 measures some facts otherwise than the committed ones were measured. The variable
#                 OBJECTDEMOS_FACTS_PART names the facts: everywhere, compiler, or all.
#   check-source  fails unless the Graphviz source of each picture and the HTML table of each grid
#                 are, byte for byte, what the committed facts give.
#   check-svg     draws each picture from its committed source and fails unless it is, byte for
#                 byte, the committed picture; says why it cannot compare (status 77) where dot is
#                 another Graphviz than the one that drew the committed pictures.
#   FACTS_OPTIONS name the compilers, the layout probe and the programs, as facts.py all takes them.
# Each run works in a folder of its own under WORK_DIR, so runs at once do not meet, and replaces a
# file of DOCS_DIR only by renaming a finished one beside it. The OBJECTDEMOS_* variables name the
# tools that the build found.
set -euo pipefail
mode=$1 docs=$2 base=$3
shift 3
# The committed files that the build writes, in the guide's folder of generated files.
facts=$docs/generated/facts pictures=$docs/generated/pictures
tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cannot_check_here=77
# The fact files that check-facts measures and compares: those that hold everywhere, those that hold
# for one compiler or need debug information ("compiler"), or all; update measures all.
part=${OBJECTDEMOS_FACTS_PART:-all}
[ "$mode" != update ] || part=all

# The tools that the mode needs: the variable that names each, and the command that
# tools/requirements.txt lists with its Debian package.
case $mode in
    update) needed=(PYTHON:python3 DOT:dot OBJDUMP:objdump STRACE:strace GDB:gdb) ;;
    check-facts) needed=(PYTHON:python3 OBJDUMP:objdump STRACE:strace GDB:gdb) ;;
    check-source) needed=(PYTHON:python3) ;;
    check-svg) needed=(PYTHON:python3 DOT:dot) ;;
    *) echo "pictures.sh: unknown mode $mode" >&2; exit 2 ;;
esac
missing=()
for requirement in "${needed[@]}"; do
    IFS=: read -r variable tool <<<"$requirement"
    variable=OBJECTDEMOS_$variable
    [ -x "${!variable:-}" ] ||
        missing+=("$tool (Debian package $(sed -n "s|^$tool:||p" "$tools/../requirements.txt"))")
done
if [ "${#missing[@]}" -ne 0 ]; then
    printf 'FAIL: the pictures cannot be measured and drawn without %s\n' "${missing[@]}"
    exit 1
fi
python3() {
    local script=$1
    shift
    "$OBJECTDEMOS_PYTHON" "$tools/$script" "$@"
}

# A scratch folder of this run's own under WORK_DIR, where compilers, strace and gdb keep their
# scratch files too, and the shared helpers of the check scripts.
export OBJECTDEMOS_SCRATCH=$base
# shellcheck source=../../tests/checks.sh
source "$tools/../../tests/checks.sh"
work=$scratch

# Measures every fact that this build can measure into $work/facts, or ends the run: status 77
# where this machine cannot trace, 1 naming the measurement that failed.
measure() {
    local status=0
    python3 facts.py all --part "$part" --out "$work/facts" "$@" || status=$?
    if [ "$status" -eq "$cannot_check_here" ]; then
        echo "SKIP: the facts cannot be measured on this machine (above), so they are not checked here"
        exit "$cannot_check_here"
    elif [ "$status" -ne 0 ]; then
        echo "FAIL: the facts cannot be measured (above); nothing is recorded"
        exit 1
    fi
}

# Replaces DIR/NAME by the finished file FILE: copied beside it under a name of this run, given the
# committed file's mode (a new file 644, whatever the umask), then renamed.
install_beside() {
    local file=$1 dir=$2 name=$3
    cp "$file" "$dir/.$name.$$.tmp"
    if [ -e "$dir/$name" ]; then
        chmod --reference="$dir/$name" "$dir/.$name.$$.tmp"
    else
        chmod 644 "$dir/.$name.$$.tmp"
    fi
    mv -f "$dir/.$name.$$.tmp" "$dir/$name"
}

# Prints the names of the files with the extension in either folder, each once.
names_in() {
    local extension=$3
    (cd "$1" && ls -- *."$extension"; cd "$2" && ls -- *."$extension") 2>/dev/null | sort -u
}

case $mode in
update)
    measure "$@"
    # A fact measured under another build (link order, compiler) is kept as committed, and so are the
    # pictures drawn from it.
    python3 facts.py install "$facts" "$work/facts"
    python3 draw.py source "$facts" "$work/pictures"
    python3 draw.py svg "$work/pictures" "$work/svg"
    mkdir -p "$pictures"
    for file in "$work"/pictures/*.dot "$work"/pictures/*.html "$work"/svg/*.svg; do
        cmp -s "$file" "$pictures/$(basename "$file")" || install_beside "$file" "$pictures" "$(basename "$file")"
    done
    echo "measured the facts and drew the pictures into $docs"
    exit 0
    ;;
check-facts)
    measure "$@"
    status=0
    python3 facts.py compare --part "$part" "$facts" "$work/facts" || status=$?
    if [ "$status" -eq 1 ]; then
        echo "If a program's behaviour or a class was changed on purpose, measure and draw the guide anew with"
        echo "the docs target and read the pages against the new facts. If not, a program has regressed: its"
        echo "own tests (ctest -R 'PROGRAM') say where; do not redraw."
    elif [ "$status" -eq "$cannot_check_here" ]; then
        echo "SKIP: the facts above are not measured in this build; every other fact, if any, matches"
    fi
    exit "$status"
    ;;
check-source)
    python3 draw.py source "$facts" "$work/pictures"
    for name in $(names_in "$work/pictures" "$pictures" dot) $(names_in "$work/pictures" "$pictures" html); do
        if ! cmp -s "$pictures/$name" "$work/pictures/$name"; then
            diff -u "$pictures/$name" "$work/pictures/$name" | head -40 || true
            fail "docs/generated/pictures/$name is not the Graphviz source or the grid that the committed facts give (diff above)"
        fi
    done
    [ "$failures" -eq 0 ] || echo "edited by hand, or the drawing changed without a redraw; the docs target draws them anew"
    finish_checks "the pictures' Graphviz source and the grids are what the committed facts give"
    ;;
check-svg)
    python3 draw.py svg "$pictures" "$work/svg"
    drawn_with=$(sed -n 's/^<!-- Generated by graphviz version \([^ ]*\).*$/\1/p' "$pictures"/*.svg | sort -u)
    running=$(LC_ALL=C "$OBJECTDEMOS_DOT" -V 2>&1 | sed -n 's/^.*graphviz version \([^ ]*\).*$/\1/p')
    if [ "$drawn_with" != "$running" ]; then
        echo "SKIP: the committed pictures were drawn by Graphviz $drawn_with and dot here is Graphviz $running;"
        echo "its drawings (made above, without error) differ in ways of its own, so they are not compared here"
        exit "$cannot_check_here"
    fi
    for name in $(names_in "$work/svg" "$pictures" svg); do
        if ! cmp -s "$pictures/$name" "$work/svg/$name"; then
            diff "$pictures/$name" "$work/svg/$name" | head -20 || true
            fail "docs/generated/pictures/$name is not what its Graphviz source draws: edited by hand, or not redrawn"
        fi
    done
    finish_checks "every picture is what Graphviz $running draws from its source"
    ;;
esac
