#!/usr/bin/env bash
# Configures this source tree, tests included, where no tool can be found on PATH or in the system's
# folders, as on a machine that has only CMake, the build tool and the compiler: the configure must
# fail and name, each with its Debian package, every tool that a test runs. And a configure whose
# flags ask for another C++ standard library than GoogleTest's must name that.
# Usage: check_missing_tools.sh SOURCE_DIR COMPILER_ID
set -euo pipefail
source_dir=$1 compiler_id=$2
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

# The tools the tests run, as the configure names them: those of the programs' tests, the guide's
# and the experiments', and those that the static checks' own tests run; the compiler of the build
# is found, and the other one's layout and vtables are checked too. Debian's /usr/bin/python3 is
# taken by its path, so the Python is named as the user would name a missing one.
tools=(GoogleTest readelf strace prlimit pkg-config libseccomp valgrind python3 ctags-universal objdump gdb dot
    "binutils' nm" c++filt script patch git clang-format clang-tidy run-clang-tidy cppcheck shellcheck pyflakes3
    codespell pre-commit)
if [ "$compiler_id" = GNU ]; then
    tools+=(clang++)
else
    tools+=(g++)
fi

status=0
cmake -S "$source_dir" -B "$scratch/build" -G "${OBJECTDEMOS_GENERATOR:?no generator given}" \
    ${OBJECTDEMOS_MAKE_PROGRAM:+-DCMAKE_MAKE_PROGRAM="$OBJECTDEMOS_MAKE_PROGRAM"} \
    -DCMAKE_CXX_COMPILER="${OBJECTDEMOS_CXX:?no compiler given}" \
    -DPython3_EXECUTABLE="$scratch/no-python3" \
    -DCMAKE_FIND_USE_SYSTEM_ENVIRONMENT_PATH=OFF -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF >"$scratch/log" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "the configure found no tool and still succeeded"
# CMake wraps the error's lines.
error=$(tr -s ' \n' ' ' <"$scratch/log")
for tool in "${tools[@]}"; do
    [[ $error == *"$tool (Debian package "* ]] || fail "the configure does not name the missing $tool with its Debian package"
done
[ "$failures" -eq 0 ] || cat "$scratch/log"

# With every tool there, but flags that ask for another C++ standard library than the one that the
# GoogleTest found is built against (libstdc++'s former string ABI stands in for -stdlib=libc++,
# which needs libc++ installed), the configure fails and says so, rather than the suites' links.
status=0
cmake -S "$source_dir" -B "$scratch/other-library" -G "$OBJECTDEMOS_GENERATOR" \
    ${OBJECTDEMOS_MAKE_PROGRAM:+-DCMAKE_MAKE_PROGRAM="$OBJECTDEMOS_MAKE_PROGRAM"} -DCMAKE_CXX_COMPILER="$OBJECTDEMOS_CXX" \
    -DCMAKE_CXX_FLAGS=-D_GLIBCXX_USE_CXX11_ABI=0 >"$scratch/log" 2>&1 || status=$?
error=$(tr -s ' \n' ' ' <"$scratch/log")
if [ "$status" -eq 0 ] ||
    [[ $error != *"a GoogleTest built against this build's C++ standard library (the one found is built against another"* ]]; then
    cat "$scratch/log"
    fail "a configure whose flags ask for another standard library than GoogleTest's does not say so in its error (above)"
fi
finish_checks "a configure without the tools names each of them, with its Debian package: ${tools[*]}; and one with another standard library than GoogleTest's names that"
