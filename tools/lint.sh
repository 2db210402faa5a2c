#!/usr/bin/env bash
# Static checks: clang-format (no change needed), clang-tidy and cppcheck over every C++ source;
# every shell script through shellcheck; the Python of tools/, experiments/ and tests/ through pyflakes.
# Usage: tools/lint.sh BUILD_DIR   (a configured build tree with compile_commands.json, built by clang++)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:?usage: tools/lint.sh BUILD_DIR}
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
mapfile -t units < <(git ls-files '*.cpp')
# Every shell script: those named *.sh and those without the suffix whose first line runs a shell.
mapfile -t scripts < <({
    git ls-files '*.sh'
    git ls-files -z | xargs -0 awk 'FNR == 1 && /^#!.*[\/ ](ba)?sh$/ { print FILENAME } { nextfile }'
} | LC_ALL=C sort -u)
mapfile -t pythons < <(git ls-files 'tools/*.py' 'experiments/*.py' 'tests/*.py')
jobs=$(nproc)

echo "--- clang-format"
clang-format --dry-run --Werror "${sources[@]}"

echo "--- clang-tidy"
# run-clang-tidy checks the files of the compilation database that it is given as regular
# expressions: the committed sources, each of which the build must compile, so that none is left
# out unseen; the sources that the build generates are not the project's to check.
database=$build/compile_commands.json
patterns=()
for unit in "${units[@]}"; do
    grep -qF "\"file\": \"$PWD/$unit\"" "$database" ||
        { echo "FAIL: $database has no compile command for $unit"; exit 1; }
    patterns+=("^$(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$PWD/$unit")\$")
done
# It prints each command line it runs, and clang-tidy counts the warnings it suppressed in
# system headers on stderr; only findings matter.
run-clang-tidy -p "$build" -quiet -j "$jobs" "${patterns[@]}" \
    2> >(grep -vE '^[0-9]+ warnings? generated\.$' >&2) | { grep -vE '^clang-tidy(-[0-9]+)? ' || true; }

echo "--- cppcheck"
cppcheck --project="$database" --enable=warning,style,performance,portability \
    --inline-suppr --error-exitcode=1 --suppress=missingIncludeSystem \
    --library=googletest --library=tools/cppcheck-typed-tests.cfg -q -j "$jobs"

echo "--- shellcheck"
# .shellcheckrc lets it follow the scripts' sourced helpers.
shellcheck --severity=warning --external-sources "${scripts[@]}"

echo "--- pyflakes"
pyflakes3 "${pythons[@]}"
echo "static checks passed"
