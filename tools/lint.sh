#!/usr/bin/env bash
# Static checks over the project's files: those that git tracks, and the new ones that it does not
# ignore, so that work not yet added is checked too.
# - clang-format: no C++ file needs a change;
# - clang-tidy: every C++ source, with the compile commands of the clang++ build given, and the
#   headers of every folder of the project (no build folder: git ignores build/, and a folder
#   that holds a CMakeCache.txt is left alone, whatever its name);
# - cppcheck: every source of that build, with the suppressions of tools/cppcheck-suppressions.txt;
# - include walls: the product folders include only what they may use (tools/include_walls.sh);
# - shellcheck: every shell script, those named *.sh and those whose first line runs a shell;
# - black: no Python file needs a change (pyproject.toml);
# - cmake-format: no CMake file needs a change (.cmake-format.yaml);
# - pyflakes: every Python file;
# - codespell: every file, with the settings of .codespellrc.
# Every check runs; the last line names those that found something, and the status is then 1.
# Usage: tools/lint.sh [--fix] BUILD_DIR
#   BUILD_DIR  a configured build tree with compile_commands.json, built by clang++
#   --fix      first lets clang-format, black and cmake-format rewrite the files that they would change
# Each tool is the one on PATH, or the one named by OBJECTDEMOS_GIT, OBJECTDEMOS_CLANG_FORMAT,
# OBJECTDEMOS_CLANG_TIDY, OBJECTDEMOS_RUN_CLANG_TIDY, OBJECTDEMOS_CPPCHECK, OBJECTDEMOS_SHELLCHECK,
# OBJECTDEMOS_BLACK, OBJECTDEMOS_CMAKE_FORMAT, OBJECTDEMOS_PYFLAKES or OBJECTDEMOS_CODESPELL; the
# compilation database is read by the Python named by OBJECTDEMOS_PYTHON, or Debian's.
set -euo pipefail
fix=
if [ "${1:-}" = --fix ]; then
    fix=yes
    shift
fi
build=$(realpath -m "${1:?usage: tools/lint.sh [--fix] BUILD_DIR}")
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD

# The tools, and the Debian package of each that is missing, as tools/requirements.txt names it.
git=${OBJECTDEMOS_GIT:-git}
clang_format=${OBJECTDEMOS_CLANG_FORMAT:-clang-format}
clang_tidy=${OBJECTDEMOS_CLANG_TIDY:-clang-tidy}
run_clang_tidy=${OBJECTDEMOS_RUN_CLANG_TIDY:-run-clang-tidy}
cppcheck=${OBJECTDEMOS_CPPCHECK:-cppcheck}
shellcheck=${OBJECTDEMOS_SHELLCHECK:-shellcheck}
black=${OBJECTDEMOS_BLACK:-black}
cmake_format=${OBJECTDEMOS_CMAKE_FORMAT:-cmake-format}
pyflakes=${OBJECTDEMOS_PYFLAKES:-pyflakes3}
codespell=${OBJECTDEMOS_CODESPELL:-codespell}
python=${OBJECTDEMOS_PYTHON:-/usr/bin/python3}
missing=()
for tool in "$git" "$clang_format" "$clang_tidy" "$run_clang_tidy" "$cppcheck" "$shellcheck" "$black" "$cmake_format" \
    "$pyflakes" "$codespell" "$python"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        package=$(sed -n "s/^$(basename "$tool"):\(.*\)/\1/p" tools/requirements.txt)
        missing+=("$tool (Debian package ${package:-unknown})")
    fi
done
if [ "${#missing[@]}" -ne 0 ]; then
    echo "FAIL: the static checks need tools that are missing here: $(printf '%s, ' "${missing[@]}" | sed 's/, $//')"
    exit 1
fi

database=$build/compile_commands.json
if [ ! -f "$database" ]; then
    echo "FAIL: $database is missing: configure a build tree with clang++ and give it"
    exit 1
fi

# The files, from the top of the work tree: a lint run anywhere below it would see none.
if [ "$("$git" rev-parse --show-toplevel 2>/dev/null)" != "$(pwd -P)" ]; then
    echo "FAIL: $root is not the top of a git work tree, whose files the static checks read"
    exit 1
fi
# A build tree made inside the source folder under a name that .gitignore does not give (any
# folder that holds a CMakeCache.txt) is no part of the project: none of its files is checked.
files=()
declare -A build_tree
# Succeeds when the folder of the file given, or one above it, holds a CMakeCache.txt.
in_build_tree() {
    local folder=$1
    while [[ $folder == */* ]]; do
        folder=${folder%/*}
        if [ -z "${build_tree[$folder]:-}" ]; then
            build_tree[$folder]=no
            [ ! -f "$folder/CMakeCache.txt" ] || build_tree[$folder]=yes
        fi
        [ "${build_tree[$folder]}" = no ] || return 0
    done
    return 1
}
while IFS= read -r -d '' file; do
    if [ -f "$file" ] && ! in_build_tree "$file"; then
        files+=("$file")
    fi
done < <("$git" ls-files -z --cached --others --exclude-standard | LC_ALL=C sort -zu)
sources=() units=() scripts=() pythons=() cmakes=() folders=()
for file in "${files[@]}"; do
    case $file in
        *.cpp) sources+=("$file") units+=("$file") ;;
        *.h) sources+=("$file") ;;
        *.sh) scripts+=("$file") ;;
        *.py) pythons+=("$file") ;;
        CMakeLists.txt | */CMakeLists.txt | *.cmake) cmakes+=("$file") ;;
        *)
            first=
            IFS= read -r first <"$file" || true
            [[ ! $first =~ ^#!.*[/\ ](ba)?sh$ ]] || scripts+=("$file")
            ;;
    esac
    [[ $file != */* ]] || folders+=("${file%%/*}")
done
mapfile -t folders < <(printf '%s\n' "${folders[@]}" | LC_ALL=C sort -u)
jobs=$(nproc)
failed=()

# Prints its input, every character that a regular expression gives a meaning escaped.
regex_escape() {
    sed 's/[][\.*^$+?(){}|]/\\&/g'
}

if [ -n "$fix" ]; then
    echo "--- clang-format --fix"
    [ "${#sources[@]}" -eq 0 ] || "$clang_format" -i "${sources[@]}"
    echo "--- black --fix"
    [ "${#pythons[@]}" -eq 0 ] || "$black" --quiet --config pyproject.toml "${pythons[@]}"
    echo "--- cmake-format --fix"
    [ "${#cmakes[@]}" -eq 0 ] || "$cmake_format" --config-files .cmake-format.yaml -i "${cmakes[@]}"
fi

echo "--- clang-format"
[ "${#sources[@]}" -eq 0 ] || "$clang_format" --dry-run --Werror "${sources[@]}" || failed+=(clang-format)

echo "--- clang-tidy"
# run-clang-tidy checks the files of the compilation database that it is given as regular
# expressions: the project's sources, each of which the build must compile, so that none is left
# out unseen; the sources that the build generates are not the project's to check. Its headers are
# those of the project's own folders, found anew on each run, below the top of the tree: a build
# folder is ignored by git, so no header that a build writes is checked.
compiled=$("$python" -c 'import json, sys; print("\n".join(entry["file"] for entry in json.load(open(sys.argv[1]))))' \
    "$database") || { echo "$database cannot be read as a compilation database"; failed+=("clang-tidy (the database)"); }
patterns=()
for unit in "${units[@]}"; do
    if ! grep -qxF "$root/$unit" <<<"$compiled"; then
        echo "$database has no compile command for $unit"
        failed+=("clang-tidy (a source outside the build)")
    fi
    patterns+=("^$(regex_escape <<<"$root/$unit")\$")
done
escaped_root=$(regex_escape <<<"$root")
header_filter="^$escaped_root/([^/]+\$|($(printf '%s\n' "${folders[@]}" | regex_escape | paste -sd '|'))/)"
if [ "${#patterns[@]}" -ne 0 ]; then
    # It prints each command line it runs, and clang-tidy counts the warnings it suppressed in
    # system headers on stderr; only findings matter. run-clang-tidy always asks for colours, which
    # a log does not show.
    "$run_clang_tidy" -clang-tidy-binary "$(command -v "$clang_tidy")" -p "$build" -quiet -j "$jobs" \
        -header-filter "$header_filter" "${patterns[@]}" \
        2> >(grep -vE '^[0-9]+ warnings? generated\.$' >&2) | sed -E $'s/\x1b\\[[0-9;]*m//g' |
        { grep -vE '^([^ ]*/)?clang-tidy(-[0-9]+)? ' || true; } || failed+=(clang-tidy)
fi

echo "--- cppcheck"
# The findings that are the programs' point are suppressed, each with its reason, in one file that
# names them by their paths from the top of the tree, as cppcheck then reports every finding.
"$cppcheck" --project="$database" --enable=warning,style,performance,portability \
    --inline-suppr --error-exitcode=1 --suppress=missingIncludeSystem \
    --suppressions-list=tools/cppcheck-suppressions.txt --relative-paths="$root" \
    --library=googletest --library=tools/cppcheck-typed-tests.cfg -q -j "$jobs" || failed+=(cppcheck)

echo "--- include walls"
OBJECTDEMOS_GIT=$git tools/include_walls.sh "$root" || failed+=("include walls")

echo "--- shellcheck"
# .shellcheckrc lets it follow the scripts' sourced helpers.
[ "${#scripts[@]}" -eq 0 ] || "$shellcheck" --severity=warning --external-sources "${scripts[@]}" || failed+=(shellcheck)

echo "--- black"
[ "${#pythons[@]}" -eq 0 ] || "$black" --check --config pyproject.toml "${pythons[@]}" || failed+=(black)

echo "--- cmake-format"
# It names each file that it would change, one line each.
[ "${#cmakes[@]}" -eq 0 ] || "$cmake_format" --config-files .cmake-format.yaml --check "${cmakes[@]}" ||
    failed+=(cmake-format)

echo "--- pyflakes"
[ "${#pythons[@]}" -eq 0 ] || "$pyflakes" "${pythons[@]}" || failed+=(pyflakes)

echo "--- codespell"
"$codespell" "${files[@]}" || failed+=(codespell)

if [ "${#failed[@]}" -ne 0 ]; then
    echo "FAIL: static checks found problems: $(printf '%s\n' "${failed[@]}" | uniq | paste -sd ',' | sed 's/,/, /g')"
    exit 1
fi
echo "static checks passed"
