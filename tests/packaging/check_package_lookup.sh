#!/usr/bin/env bash
# Asks for the ObjectDemos package as CMake users ask: from an install of the build, in one project,
# with both components, again, with an optional component that does not exist, which leaves it
# found, with a required one that does not exist, which must fail with a message naming it, and
# with a major version other than its own, which must fail; and from the build tree itself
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
out=$(configure_lookup -DCMAKE_PREFIX_PATH="$prefix") || status=$?
[ "$status" -eq 0 ] || fail "$(printf 'the lookups failed the configure:\n%s' "$out")"
# Each entry: a lookup of the project, and what it must say, from its start. A second lookup in one
# project finds the targets defined already; a component asked for as optional that does not
# exist leaves the package found; a major version other than 1 is not this package's.
lookups=(
    "both-components:found ObjectDemos::shape-list ObjectDemos::complex-demo"
    "again:found ObjectDemos::shape-list ObjectDemos::complex-demo"
    "unknown-optional-component:found ObjectDemos::shape-list ObjectDemos::complex-demo"
    "unknown-component:not found: ObjectDemos has no component no-such-part"
    "older-major-version:not found"
    "newer-major-version:not found"
)
for lookup in "${lookups[@]}"; do
    name=${lookup%%:*} want=${lookup#*:}
    said=$(sed -nE "s/^-- lookup $name: //p" <<<"$out")
    [[ $said == "$want"* ]] || fail "the lookup $name says '$said', expected '$want'"
done

status=0
out=$(configure_lookup -DObjectDemos_DIR="$build_tree" -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF "-DOBJECTDEMOS_COMPONENTS=shape-list") || status=$?
[ "$status" -ne 0 ] || fail "$(printf 'a package was found in the build tree:\n%s' "$out")"
grep -qF 'Could not find a package configuration file provided by "ObjectDemos"' <<<"$out" ||
    fail "$(printf 'pointed at the build tree, the configure failed otherwise than for want of a package:\n%s' "$out")"
finish_checks "the package gives the components asked for, again, names an unknown one, takes version 1 alone," \
    "and is not in the build tree"
