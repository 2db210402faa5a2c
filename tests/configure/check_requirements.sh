#!/usr/bin/env bash
# Checks each line of tools/requirements.txt against Debian's package database: the package it
# names must bring its file, owning it or depending, through up to three packages of Depends or
# Pre-Depends, on the package that owns it. A command is looked for in the system's own folders,
# not on PATH, where a version manager's shim may stand first. A file that is not installed here
# cannot be checked, and is named. A package is installed where dpkg holds the list of its files,
# whatever its status word (DPKG_ADMINDIR names another database, as dpkg-query reads it).
# Usage: check_requirements.sh REQUIREMENTS
set -euo pipefail
requirements=$1
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
command -v dpkg-query >/dev/null 2>&1 || { echo "SKIP: no Debian package database here (dpkg-query)"; exit "$skipped_status"; }

# Prints the packages that the installed package given depends on, one a line.
dependencies() {
    dpkg-query -W -f='${Depends}, ${Pre-Depends}\n' "$1" 2>/dev/null | tr ',|' '\n\n' |
        sed -nE 's/^ *([^ :(]+).*$/\1/p' | sort -u
}

# Succeeds when one of the installed packages OWNERS provides the package PACKAGE, standing in for it
# as apt would count it (Node.js of another archive than Debian's provides npm). Usage: provided PACKAGE OWNERS...
provided() {
    local package=$1 owner
    shift
    for owner in "$@"; do
        dpkg-query -W -f='${Provides}\n' "$owner" 2>/dev/null | tr ',' '\n' | sed -nE 's/^ *([^ :(]+).*$/\1/p' |
            grep -qxF "$package" && return 0
    done
    return 1
}

# Succeeds when the package PACKAGE is one of the packages OWNERS, or leads to one of them through
# at most DEPTH steps of its dependencies. Usage: brings PACKAGE DEPTH OWNERS...
brings() {
    local package=$1 depth=$2 dependency
    shift 2
    printf '%s\n' "$@" | grep -qxF "$package" && return 0
    [ "$depth" -gt 0 ] || return 1
    for dependency in $(dependencies "$package"); do
        brings "$dependency" $((depth - 1)) "$@" && return 0
    done
    return 1
}

# Each line's file and package, where the file is installed here, with the path it was found at.
files=() packages=() paths=() absent=()
while IFS= read -r line; do
    file=${line%%:*} package=${line#*:} path=
    if [[ $file == /* ]]; then
        [ ! -e "$file" ] || path=$file
    else
        for folder in /usr/bin /bin /usr/sbin /sbin; do
            [ ! -e "$folder/$file" ] || { path=$folder/$file; break; }
        done
    fi
    if [ -z "$path" ]; then
        absent+=("$file")
    else
        files+=("$file") packages+=("$package") paths+=("$path")
    fi
done < <(grep -v -e '^#' -e '^$' "$requirements")
[ "${#paths[@]}" -gt 0 ] || fail "no file that $requirements names is installed here"

# The packages that own each path, asked of dpkg once for all.
declare -A owners_of
while IFS= read -r line; do
    owners=${line%%: /*} path=${line#"$owners: "}
    owners_of[$path]=$(tr ', ' '\n\n' <<<"$owners" | sed -E '/^$/d; s/:[^:]+$//')
done < <(dpkg-query -S "${paths[@]}" 2>/dev/null || true)

# Succeeds when dpkg holds the list of the files that the package given brought here: it is
# installed, whatever its status word says while another apt run goes on (triggers-pending,
# half-configured).
has_files() {
    dpkg-query -L "$1" >/dev/null 2>&1
}

for i in "${!paths[@]}"; do
    file=${files[i]} package=${packages[i]} path=${paths[i]}
    mapfile -t owners <<<"${owners_of[$path]:-}"
    if [ -z "${owners_of[$path]:-}" ]; then
        fail "$file ($path) belongs to no Debian package, so tools/requirements.txt cannot say which brings it"
    elif ! has_files "$package" && provided "$package" "${owners[@]}"; then
        continue
    elif ! has_files "$package"; then
        fail "tools/requirements.txt says that $package brings $file; $package is not installed here, and $path is, from ${owners[*]}"
    elif ! brings "$package" 3 "${owners[@]}"; then
        fail "tools/requirements.txt says that $package brings $file, but $path comes from ${owners[*]}, which $package does not depend on"
    fi
done
[ "${#absent[@]}" -eq 0 ] || echo "not installed here, so not checked: ${absent[*]}"
finish_checks "each of the ${#paths[@]} lines checked names a package that brings its file"
