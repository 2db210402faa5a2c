#!/usr/bin/env bash
# Checks that tools/lint.sh and the pre-commit hooks fail on the faults they are there to catch, on
# a scratch git tree of their own: the lint's scripts and settings, and a few small files with a
# compilation database that names every source, as a build's would.
# - With a fault of each kind at once, the lint fails, and each check names its fault: clang-format
#   a misformatted file and an unformatted new one not yet added to git, clang-tidy `return 0;` for
#   a pointer in a header of a new folder, cppcheck an index past an array's end, the include walls
#   a header of support/ in shapes/main.cpp, shellcheck a finding in a bash script without .sh,
#   black a misformatted Python file, cmake-format a misformatted CMakeLists.txt, pyflakes an unused
#   import, codespell a misspelling, and clang-tidy a source that the compilation database leaves
#   out; pre-commit fails on the misformatted files, and its include walls hook, run for a commit of
#   a file of any room, on the crossing.
# - With only the formatting faults, a header of a build folder (ignored by git) whose `return 0;`
#   for a pointer is no project file's, and a build tree under another name (a folder holding a
#   CMakeCache.txt) with a fault of each kind, `tools/lint.sh --fix` mends the formatting of C++,
#   Python and CMake files, leaves the build tree's files as they were, and passes; so does
#   pre-commit.
# - Through both runs HOME is an empty folder, and stays empty: no tool keeps a cache of the user's.
# Usage: check_lint.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
git=${OBJECTDEMOS_GIT:?no git given}
pre_commit=${OBJECTDEMOS_PRE_COMMIT:?no pre-commit given}
export PRE_COMMIT_HOME=$scratch/pre-commit
# The tools write nothing into the user's folders: HOME is an empty folder here, which must stay so.
export HOME=$scratch/home
mkdir "$HOME"

tree=$scratch/tree
mkdir -p "$tree/tools" "$tree/cmake" "$tree/common" "$tree/shapes" "$tree/support" "$tree/build/gen/shapes"
for file in tools/lint.sh tools/include_walls.sh tools/requirements.txt tools/cppcheck-typed-tests.cfg \
    tools/cppcheck-suppressions.txt cmake/Rooms.cmake \
    .clang-format .clang-tidy .shellcheckrc .codespellrc .gitignore .pre-commit-config.yaml pyproject.toml \
    .cmake-format.yaml; do
    cp "$source_dir/$file" "$tree/$file"
done
# Writes the text of standard input to the file of the tree given.
write() {
    mkdir -p "$(dirname "$tree/$1")"
    cat >"$tree/$1"
}
write common/answer.h <<'EOF'
#pragma once

// Returns the answer that the program checks.
inline int answer() {
    return 42;
}
EOF
write shapes/main.cpp <<'EOF'
#include "common/answer.h"

int main() {
    return answer() - 42;
}
EOF
write support/helper.h <<'EOF'
#pragma once
EOF
write tools/run <<'EOF'
#!/usr/bin/env bash
# Prints a greeting.
set -euo pipefail
echo hello
EOF
write tools/hello.py <<'EOF'
print("hello")
EOF
write tools/greet.py <<'EOF'
print("greetings")
EOF
write CMakeLists.txt <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(Scratch LANGUAGES CXX)
add_executable(scratch shapes/main.cpp)
EOF
write notes.txt <<'EOF'
The notes of the scratch tree.
EOF
"$git" -C "$tree" init -q
# The files as they are now, which each run starts from.
"$git" -C "$tree" add -A

# Writes the compilation database that a build of every source of the tree would write, each
# compiled with the build folder's generated headers on the include path; the source given, if any,
# is left out, as one that the build does not compile. Usage: write_database [LEFT_OUT]
write_database() {
    local unit first=yes
    {
        echo "["
        while IFS= read -r unit; do
            [ "$unit" != "${1:-}" ] || continue
            [ -n "$first" ] || echo ","
            first=
            # Each path in quotes, as CMake writes them, so that a path with a blank stays one word.
            printf '{\n  "directory": "%s",\n  "command": "clang++ -std=c++17 -I\\"%s\\" -I\\"%s\\" -o x.o -c \\"%s\\"",\n  "file": "%s"\n}' \
                "$tree/build" "$tree" "$tree/build/gen" "$tree/$unit" "$tree/$unit"
        done < <(cd "$tree" && find . \( -path ./build -o -path './my build' \) -prune -o -name '*.cpp' -print | sed 's|^\./||' | LC_ALL=C sort)
        echo "]"
    } >"$tree/build/compile_commands.json"
}
# Runs the lint on the tree, with the arguments given before the build folder, into $scratch/lint;
# sets status to its exit status.
lint() {
    status=0
    "$tree/tools/lint.sh" "$@" "$tree/build" >"$scratch/lint" 2>&1 || status=$?
}
# Runs pre-commit on every file of the tree that git tracks, into $scratch/pre-commit.out; sets
# status to its exit status.
run_pre_commit() {
    status=0
    (cd "$tree" && "$pre_commit" run --all-files --color never) >"$scratch/pre-commit.out" 2>&1 || status=$?
}
# Formatting faults: clang-format, black and cmake-format would change them, and fresh/fresh.cpp is
# not added to git.
misformat() {
    sed -i 's/^inline int answer() {$/inline int  answer()   {/' "$tree/common/answer.h"
    printf 'print( "greetings" )\n' >"$tree/tools/greet.py"
    printf 'cmake_minimum_required(VERSION 3.25)\nproject(Scratch LANGUAGES CXX)\nadd_executable(  scratch shapes/main.cpp)\n' \
        >"$tree/CMakeLists.txt"
    write fresh/fresh.cpp <<'EOF'
// Returns one.
int fresh( ) {return 1;}
EOF
}

misformat
write newroom/bad.h <<'EOF'
#pragma once

// Returns no shape.
inline int* none() {
    return 0;
}
EOF
write newroom/user.cpp <<'EOF'
#include "newroom/bad.h"

// Tells whether none gives a null pointer.
bool noneIsNull() {
    return none() == nullptr;
}
EOF
write faults/bounds.cpp <<'EOF'
// Writes one element past the end of an array.
int bounds() {
    int values[2] = {0, 0};
    values[2] = 1;
    return values[0];
}
EOF
printf '#include "support/helper.h"\n' | cat - "$tree/shapes/main.cpp" >"$scratch/main.cpp"
mv "$scratch/main.cpp" "$tree/shapes/main.cpp"
printf 'unused=1\n' >>"$tree/tools/run"
printf 'import os\n' | cat - "$tree/tools/hello.py" >"$scratch/hello.py"
mv "$scratch/hello.py" "$tree/tools/hello.py"
# The misspelling is put together here, so that the lint of this file does not find it.
printf 'T%s end.\n' eh >>"$tree/notes.txt"
write outside/orphan.cpp <<'EOF'
// Returns two.
int orphan() {
    return 2;
}
EOF
# A header in each room of the include walls, for their pre-commit hook below.
for room in shapes counting singleton complex common; do
    printf '#pragma once\n' | write "$room/room.h"
done
write_database outside/orphan.cpp
lint
if [ "$status" -eq 0 ]; then
    fail "the lint passes a tree with a fault for every check"
fi
# Each entry: what the lint must catch, and an extended regular expression for the line of its
# output that names it.
caught=(
    "clang-format, a misformatted file:^common/answer\.h:[0-9]+:[0-9]+: error: code should be clang-formatted"
    "clang-format, an unformatted file not yet added to git:^fresh/fresh\.cpp:[0-9]+:[0-9]+: error: code should be clang-formatted"
    "clang-tidy, return 0 for a pointer in a new folder's header:/newroom/bad\.h:[0-9]+:[0-9]+: error: use nullptr \[modernize-use-nullptr"
    "clang-tidy, a source that the build does not compile:^.*/compile_commands\.json has no compile command for outside/orphan\.cpp$"
    "cppcheck, an index past an array's end:faults/bounds\.cpp:[0-9]+:[0-9]+: error: .*\[arrayIndexOutOfBounds\]"
    "the include walls, a header of support/ in shapes/main.cpp:^shapes/main\.cpp:1: #include \"support/helper\.h\" reaches support/helper\.h"
    "shellcheck, a finding in a bash script without .sh:^In tools/run line 5:"
    "black, a misformatted Python file:^would reformat tools/greet\.py$"
    "cmake-format, a misformatted CMakeLists.txt:Check failed: CMakeLists\.txt$"
    "pyflakes, an unused import:^tools/hello\.py:1:[0-9:]* 'os' imported but unused"
    "codespell, a misspelling:^notes\.txt:2: T[e]h ==> The"
    "every check in the summary:^FAIL: static checks found problems: clang-format, clang-tidy \(a source outside the build\), clang-tidy, cppcheck, include walls, shellcheck, black, cmake-format, pyflakes, codespell$"
)
for case in "${caught[@]}"; do
    what=${case%%:*} pattern=${case#*:}
    grep -qE -- "$pattern" "$scratch/lint" || fail "the lint does not catch $what (no line matches $pattern)"
done
if [ "$failures" -ne 0 ]; then
    echo "The lint said:"
    cat "$scratch/lint"
fi
run_pre_commit
if [ "$status" -eq 0 ] || ! grep -qE '^clang-format .*\.+Failed$' "$scratch/pre-commit.out" ||
    ! grep -qE '^common/answer\.h:[0-9]+:[0-9]+: error: code should be clang-formatted' "$scratch/pre-commit.out"; then
    cat "$scratch/pre-commit.out"
    fail "pre-commit does not fail its clang-format hook on the misformatted common/answer.h (above)"
fi
for hook in black cmake-format; do
    grep -qE "^$hook .*\\.+Failed\$" "$scratch/pre-commit.out" ||
        fail "pre-commit does not fail its $hook hook on the misformatted file: $(cat "$scratch/pre-commit.out")"
done
# A commit of a file of any room runs the include walls hook, which fails for the crossing in
# shapes/main.cpp.
for room in shapes counting singleton complex common; do
    status=0
    (cd "$tree" && "$pre_commit" run include-walls --color never --files "$room/room.h") >"$scratch/pre-commit.out" 2>&1 ||
        status=$?
    if [ "$status" -eq 0 ] || ! grep -qE '^include walls .*\.+Failed$' "$scratch/pre-commit.out"; then
        fail "pre-commit does not run its include walls hook for a commit of $room/room.h: $(cat "$scratch/pre-commit.out")"
    fi
done

# Only the formatting faults, a build folder's header that no check may read, and a build tree
# made under another name than build/, which git does not ignore: a folder that holds a
# CMakeCache.txt, with files of every kind that the checks would find fault with or rewrite.
"$git" -C "$tree" checkout -q -- .
"$git" -C "$tree" clean -fdq
misformat
build_tree_files=("my build/CMakeCache.txt" "my build/gen/odd.cpp" "my build/gen/odd.py" "my build/gen/odd.sh")
printf '# This is the CMakeCache file.\n' >"$scratch/cache"
write "my build/CMakeCache.txt" <"$scratch/cache"
printf 'int  odd( ) {return 0;}\n' | write "my build/gen/odd.cpp"
printf 'import os\nprint( "odd" )\n' | write "my build/gen/odd.py"
printf '#!/bin/sh\nunused=1\necho T%s\n' eh | write "my build/gen/odd.sh"
(cd "$tree" && sha256sum "${build_tree_files[@]}") >"$scratch/build-tree.sums"
write build/gen/shapes/generated.h <<'EOF'
#pragma once

// Returns no shape.
inline int* nothing() {
    return 0;
}
EOF
write tools/probe.cpp <<'EOF'
#include "shapes/generated.h"

// Calls the build folder's function.
void probe() {
    static_cast<void>(nothing());
}
EOF
write_database
lint --fix
if [ "$status" -ne 0 ] || ! grep -qx 'static checks passed' "$scratch/lint"; then
    cat "$scratch/lint"
    ! grep -q 'code should be clang-formatted' "$scratch/lint" ||
        fail "tools/lint.sh --fix does not mend the formatting of a tracked file and a new one (above)"
    ! grep -q '/build/gen/shapes/generated\.h:' "$scratch/lint" ||
        fail "the lint checks a header of a build folder, which git ignores (above)"
    ! grep -q 'my build/' "$scratch/lint" ||
        fail "the lint checks the files of a build tree that holds a CMakeCache.txt (above)"
    fail "the lint fails on a tree whose only faults are mended by --fix (above)"
fi
(cd "$tree" && sha256sum --quiet -c "$scratch/build-tree.sums") >"$scratch/sums" 2>&1 ||
    fail "tools/lint.sh --fix rewrote the files of a build tree that holds a CMakeCache.txt: $(cat "$scratch/sums")"
run_pre_commit
if [ "$status" -ne 0 ]; then
    cat "$scratch/pre-commit.out"
    fail "pre-commit fails on the clean tree (above)"
fi

written=$(cd "$HOME" && find . -mindepth 1 | head -n 5)
[ -z "$written" ] || fail "$(printf 'the lint or pre-commit wrote into HOME:\n%s' "$written")"
finish_checks "the lint and pre-commit catch a fault of each kind, new files and new folders included, and pass a mended tree"
