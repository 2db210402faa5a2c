#!/usr/bin/env bash
# Installs the build's development files and copies them to another prefix, as a package that was
# moved after its install, then configures, builds and runs a separate project that finds it there
# and links ObjectDemos::shape-list and ObjectDemos::complex-demo, while it asks for C++14 itself.
# Usage: check_package.sh PACKAGING_DIR [LINK_FLAGS]
set -euo pipefail
tests=$1 link_flags=${2:-}
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
install_build ObjectDemos_Development
moved=$scratch/moved/prefix
mkdir -p "$(dirname "$moved")"
cp -a "$prefix" "$moved"
build_and_test "$tests/consumer" "$scratch/build" -DCMAKE_PREFIX_PATH="$moved" -DEXPECTED_PREFIX="$moved" \
    -DCMAKE_EXE_LINKER_FLAGS="$link_flags" -DCONSUMER_SOURCES="$tests" -DCMAKE_CXX_STANDARD=14
check_prints "$tests/expected/shape-list-consumer.txt" list-walker "$scratch/build/bin/list-walker"
check_prints "$tests/../programs/expected/complex-demo.txt" complex-app "$scratch/build/bin/complex-app"
finish_checks "the moved package links and runs both modules"
