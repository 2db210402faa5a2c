#!/usr/bin/env bash
# Static checks of every source: clang-format (no change needed), clang-tidy and cppcheck.
# Usage: tools/lint.sh BUILD_DIR   (a configured build tree with compile_commands.json, built by clang++)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:?usage: tools/lint.sh BUILD_DIR}
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
mapfile -t units < <(git ls-files '*.cpp')
jobs=$(nproc)

echo "--- clang-format"
clang-format --dry-run --Werror "${sources[@]}"

echo "--- clang-tidy"
# clang-tidy counts the warnings it suppressed in system headers on stderr; only findings matter.
printf '%s\n' "${units[@]}" | xargs -P "$jobs" -n 1 clang-tidy -p "$build" --quiet \
    2> >(grep -vE '^[0-9]+ warnings? generated\.$' >&2)

echo "--- cppcheck"
cppcheck --project="$build/compile_commands.json" --enable=warning,style,performance,portability \
    --inline-suppr --error-exitcode=1 --suppress=missingIncludeSystem \
    --library=googletest --library=tools/cppcheck-typed-tests.cfg -q -j "$jobs"
echo "static checks passed"
