#!/usr/bin/env bash
# Checks, with apt-get's simulation (which changes nothing and needs no root), that the packages of
# tools/requirements.txt install beside Debian's cross compilers for aarch64 and riscv64 without
# removing a package. The simulation of the cross compilers alone gives the packages that they
# themselves displace here (none on a machine without g++-multilib); with those removed, installing
# the cross compilers and the list together must remove nothing else and install none of them back.
# A package that an installed package provides in its stead is left out.
# Usage: check_beside_cross.sh REQUIREMENTS
set -euo pipefail
requirements=$1
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
command -v apt-get >/dev/null 2>&1 || { echo "SKIP: no apt-get here"; exit "$skipped_status"; }
cross=(g++-aarch64-linux-gnu g++-riscv64-linux-gnu)
for package in "${cross[@]}"; do
    policy=$(LC_ALL=C apt-cache policy "$package" 2>/dev/null || true)
    if ! grep -q '^  Candidate: [^(]' <<<"$policy"; then
        echo "SKIP: apt knows no candidate for $package: its package lists are missing here (apt-get update)"
        exit "$skipped_status"
    fi
done
mapfile -t listed < <(grep -v -e '^#' -e '^$' "$requirements" | cut -d: -f2 | sort -u)
# A package of the list that is not installed here but that an installed package provides (Node.js of
# another archive than Debian's provides npm) is left out: tools/install-requirements.sh finds its
# file and never installs it here, and apt-get would replace the package that provides it.
mapfile -t provided < <(dpkg-query -W -f='${db:Status-Status} ${Provides}\n' 2>/dev/null | sed -n 's/^installed //p' |
    tr ',' '\n' | sed -nE 's/^ *([^ :(]+).*$/\1/p' | sort -u)
packages=() stood_in=()
for package in "${listed[@]}"; do
    if ! dpkg-query -W -f='${db:Status-Status}\n' "$package" 2>/dev/null | grep -qx installed &&
        printf '%s\n' "${provided[@]}" | grep -qxF -- "$package"; then
        stood_in+=("$package")
    else
        packages+=("$package")
    fi
done

# Prints apt-get's simulated plan for the arguments given; fails, showing it, where it has none.
plan() {
    local out
    if ! out=$(LC_ALL=C apt-get -s install --no-install-recommends "$@" 2>&1); then
        printf '%s\n' "$out"
        return 1
    fi
    printf '%s\n' "$out"
}
removed_in() {
    sed -n 's/^Remv \([^ ]*\).*/\1/p' <<<"$1"
}

# Both plans are made of one state of the package database: where another apt run changes it
# between them (the machine is shared), they are made again.
status_file=${DPKG_ADMINDIR:-/var/lib/dpkg}/status
for attempt in 1 2 3; do
    before=$(stat -c '%i %Y %s' "$status_file" 2>/dev/null || true)
    alone=$(plan "${cross[@]}") || { echo "$alone"; fail "apt-get cannot install ${cross[*]} here"; finish_checks; }
    mapfile -t displaced < <(removed_in "$alone")
    together_status=0
    together=$(plan "${cross[@]}" "${displaced[@]/%/-}" "${packages[@]}") || together_status=$?
    [ "$(stat -c '%i %Y %s' "$status_file" 2>/dev/null || true)" != "$before" ] || break
    echo "the package database changed while the plans were made (attempt $attempt): asking again"
done
[ "$together_status" -eq 0 ] ||
    fail "$(printf 'apt-get cannot install the list beside %s (its plan):\n%s' "${cross[*]}" "$together")"
while IFS= read -r package; do
    [ -n "$package" ] || continue
    printf '%s\n' "${displaced[@]}" | grep -qxF -- "$package" ||
        fail "installing the list beside ${cross[*]} removes $package"
done < <(removed_in "$together")
for package in "${displaced[@]}"; do
    ! grep -q "^Inst $package " <<<"$together" ||
        fail "installing the list beside ${cross[*]} installs $package, which they displace"
done
finish_checks "the ${#packages[@]} packages of the list install beside ${cross[*]}, removing nothing${displaced[*]:+ but what they displace here themselves (${displaced[*]})}${stood_in[*]:+; left out, since installed packages provide them here: ${stood_in[*]}}"
