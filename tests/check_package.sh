#!/usr/bin/env bash
# Installs the build into a scratch prefix, then configures, builds and runs a separate project
# that finds the installed package and links ObjectDemos::shape-list and ObjectDemos::complex-demo.
# Usage: check_package.sh BUILD_DIR TESTS_DIR CXX [LINK_FLAGS]
set -euo pipefail
build=$1 tests=$2 cxx=$3 link_flags=${4:-}
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
install_build "$build"
cmake -S "$tests/consumer" -B "$scratch/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_EXE_LINKER_FLAGS="$link_flags" -DCONSUMER_SOURCES="$tests" >"$scratch/log" ||
    { cat "$scratch/log"; exit 1; }
cmake --build "$scratch/build" >"$scratch/log" || { cat "$scratch/log"; exit 1; }
walked=$("$scratch/build/list-walker")
[ "$walked" = "walked 4 shapes" ] || fail "list-walker printed: $walked"
"$scratch/build/complex-app" >"$scratch/out"
diff "$tests/expected/complex-demo.txt" "$scratch/out" || fail "complex-app printed the wrong lines (diff above)"
finish_checks "the installed package links and runs both modules"
