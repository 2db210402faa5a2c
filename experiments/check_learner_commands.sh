#!/usr/bin/env bash
# Runs the exercise's commands as docs/experiments.md shows them, in order, in a fresh copy of the
# source tree (its tracked files alone, as a clone has them), with the worked Square as the
# learner's square.cpp; the last command must print the line the page shows under it.
# Usage: check_learner_commands.sh SOURCE_DIR PYTHON
set -euo pipefail
source_dir=$1 python=$2
# shellcheck source=../tests/checks.sh
source "$source_dir/tests/checks.sh"

if ! git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "SKIP: $source_dir is no git checkout, so there is no clone to follow the page's commands in"
    exit "$skipped_status"
fi
clone=$scratch/clone
mkdir "$clone"
(cd "$source_dir" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$clone"
cp "$clone/experiments/square/square.cpp" "$clone/square.cpp"

# The page's block of the exercise's commands: each "$ COMMAND" line, and the lines under the last.
"$python" - "$source_dir/docs/experiments.md" >"$scratch/block" <<'PY'
import sys
from markdown_it import MarkdownIt
with open(sys.argv[1], encoding="utf-8") as page:
    tokens = MarkdownIt("commonmark").parse(page.read())
blocks = [t.content for t in tokens if t.type == "fence" and t.info.split(" ")[0] == "sh" and "check-square.sh" in t.content]
if len(blocks) != 1:
    sys.exit(f"the page has {len(blocks)} blocks of the exercise's commands, not one")
sys.stdout.write(blocks[0])
PY
mapfile -t commands < <(sed -n 's/^\$ //p' "$scratch/block")
sed '/^\$ /d' "$scratch/block" >"$scratch/expected"
[ "${#commands[@]}" -ne 0 ] || { echo "FAIL: the page's block of the exercise's commands holds no command"; exit 1; }

for command in "${commands[@]}"; do
    if ! (cd "$clone" && bash -c "$command") >"$scratch/out" 2>&1; then
        cat "$scratch/out"
        echo "FAIL: the page's command failed in a fresh clone: \$ $command"
        exit 1
    fi
done
diff "$scratch/expected" "$scratch/out" || fail "the last of the page's commands printed other lines than the page shows (diff above)"
finish_checks "the exercise's ${#commands[@]} commands run as docs/experiments.md shows them, from a fresh clone"
