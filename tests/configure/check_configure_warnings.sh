#!/usr/bin/env bash
# Configures this source tree at the top level, tests and guide included, with
# --warn-uninitialized: no file of the project may give any warning.
# Usage: check_configure_warnings.sh SOURCE_DIR [ARGS...]
set -euo pipefail
source_dir=$1
shift
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

configure_scratch "$source_dir" "$scratch/build" --warn-uninitialized "$@"
# CMake names a file of the project by its path relative to the source tree, others in full.
if grep -E -A3 "^CMake Warning.* at ([^/]|$source_dir/)" "$scratch/log"; then
    fail "the configure warns (above)"
fi
finish_checks "a configure with --warn-uninitialized gives no warning of the project's"
