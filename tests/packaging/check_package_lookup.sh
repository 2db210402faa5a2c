#!/usr/bin/env bash
# Asks for the ObjectDemos package as CMake users ask: from an install of the build with a component
# that does not exist, which must fail with a message naming it, and from the build tree itself
# (-DObjectDemos_DIR=BUILD_DIR), where there is no package to find: the build tree's configure
# must fail for want of a package, not find one that names files the build tree does not hold.
# Usage: check_package_lookup.sh PACKAGING_DIR BUILD_DIR
set -euo pipefail
tests=$1 build_tree=$2
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
install_build ObjectDemos_Development

# Configures the lookup project with the arguments given; prints its output, and fails the
# configure's way, with its status.
configure_lookup() {
    rm -rf "$scratch/lookup"
    cmake -S "$tests/lookup" -B "$scratch/lookup" -G "${OBJECTDEMOS_GENERATOR:?no generator given}" \
        ${OBJECTDEMOS_MAKE_PROGRAM:+-DCMAKE_MAKE_PROGRAM="$OBJECTDEMOS_MAKE_PROGRAM"} \
        -DCMAKE_CXX_COMPILER="${OBJECTDEMOS_CXX:?no compiler given}" "$@" 2>&1
}

status=0
out=$(configure_lookup -DCMAKE_PREFIX_PATH="$prefix" "-DOBJECTDEMOS_COMPONENTS=shape-list;complex-demo") || status=$?
[ "$status" -eq 0 ] || fail "$(printf 'both components asked for, the configure failed:\n%s' "$out")"
for module in shape-list complex-demo; do
    grep -qF "imported: ObjectDemos::$module" <<<"$out" || fail "both components asked for, ObjectDemos::$module is missing"
done

status=0
out=$(configure_lookup -DCMAKE_PREFIX_PATH="$prefix" "-DOBJECTDEMOS_COMPONENTS=shape-list;no-such-part") || status=$?
[ "$status" -ne 0 ] || fail "the component no-such-part was asked for, and the configure passed"
grep -qF 'ObjectDemos has no component no-such-part' <<<"$out" ||
    fail "$(printf 'the message does not name the unknown component:\n%s' "$out")"

status=0
out=$(configure_lookup -DObjectDemos_DIR="$build_tree" -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF "-DOBJECTDEMOS_COMPONENTS=shape-list") || status=$?
[ "$status" -ne 0 ] || fail "$(printf 'a package was found in the build tree:\n%s' "$out")"
grep -qF 'Could not find a package configuration file provided by "ObjectDemos"' <<<"$out" ||
    fail "$(printf 'pointed at the build tree, the configure failed otherwise than for want of a package:\n%s' "$out")"
finish_checks "the package gives the components asked for, names an unknown one, and is not in the build tree"
