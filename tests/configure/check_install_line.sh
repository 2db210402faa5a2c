#!/usr/bin/env bash
# Runs the lines that install the tools, as README.md and HACKING.md show them (the same lines in
# both), with stand-ins for apt-get and sudo that record what they are asked: in a root shell
# without sudo, apt-get must be run itself; in a user's shell with sudo, through sudo. Either way
# it must update its lists, then install exactly the packages of tools/requirements.txt.
# Usage: check_install_line.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

# Prints the lines of FILE's sh blocks that run apt-get.
install_lines() {
    awk '/^```sh$/ { block = 1; next } /^```$/ { block = 0; next } block && /apt-get/ { print }' "$1"
}
readme=$(install_lines "$source_dir/README.md")
hacking=$(install_lines "$source_dir/HACKING.md")
[ -n "$readme" ] || fail "README.md shows no lines that install the tools"
[ "$readme" = "$hacking" ] ||
    fail "$(printf 'HACKING.md shows other install lines than README.md:\n%s\n---\n%s' "$readme" "$hacking")"

want_packages=$(grep -v -e '^#' -e '^$' "$source_dir/tools/requirements.txt" | cut -d: -f2 | sort -u | paste -sd' ')
# Each entry: the shell, and the commands that the stand-ins must be asked, in order.
shells=(
    "root:apt-get update|apt-get install -y $want_packages"
    "user:sudo apt-get update|apt-get update|sudo apt-get install -y $want_packages|apt-get install -y $want_packages"
)
for entry in "${shells[@]}"; do
    shell=${entry%%:*} want=${entry#*:}
    bin=$scratch/$shell-bin
    mkdir "$bin"
    for tool in grep cut sort; do
        ln -s "$(command -v "$tool")" "$bin/$tool"
    done
    printf '#!/bin/sh\necho "apt-get $*" >>"%s/asked"\n' "$scratch/$shell" >"$bin/apt-get"
    if [ "$shell" = user ]; then
        printf '#!/bin/sh\necho "sudo $*" >>"%s/asked"\nexec "$@"\n' "$scratch/$shell" >"$bin/sudo"
    fi
    chmod +x "$bin"/*
    mkdir "$scratch/$shell"
    status=0
    (cd "$source_dir" && PATH=$bin /bin/sh -ec "$readme") >"$scratch/log" 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail "$(printf 'in a %s shell, the install lines failed with status %s:\n%s' "$shell" "$status" "$(cat "$scratch/log")")"
    asked=$(paste -sd'|' "$scratch/$shell/asked" 2>/dev/null || true)
    [ "$asked" = "$want" ] || fail "$(printf 'in a %s shell, the install lines asked:\n%s\nexpected:\n%s' "$shell" \
        "${asked//|/$'\n'}" "${want//|/$'\n'}")"
done
finish_checks "the install lines run apt-get in a root shell without sudo, and through sudo in a user's shell"
