#!/usr/bin/env bash
# Installs what the tests need and this machine lacks: from Debian's packages, each package of
# tools/requirements.txt whose file is missing here, and the locale fr_FR.UTF-8 in which the sample
# Complex is tested; from npm, the packages that each lock file of the checkout pins, beside it.
# It removes nothing: where apt-get's plan would remove a package (a package of the list that
# conflicts with one installed), it refuses, naming each, and installs nothing. As root it runs
# apt-get itself, as a user through sudo where there is one; a user with neither is told in one
# line what to run as root. The npm packages need no root. Where nothing is missing it does nothing.
# Usage: tools/install-requirements.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
me=tools/install-requirements.sh

# Each line of tools/requirements.txt: a file that must exist (a command on PATH or an absolute
# path) and the Debian package that brings it.
mapfile -t requirements < <(grep -v -e '^#' -e '^$' tools/requirements.txt)
# Sets absent to the lines whose file is missing here, and missing to their packages, each once.
find_missing() {
    local requirement file package
    absent=() missing=()
    for requirement in "${requirements[@]}"; do
        file=${requirement%%:*} package=${requirement#*:}
        if [[ $file == /* ]]; then
            [ ! -e "$file" ] || continue
        else
            ! command -v "$file" >/dev/null 2>&1 || continue
        fi
        absent+=("$requirement")
        [[ " ${missing[*]} " == *" $package "* ]] || missing+=("$package")
    done
}
# Succeeds when the locale that the sample Complex is tested in is there.
has_locale() {
    locale -a 2>/dev/null | grep -qix 'fr_FR\.utf-\?8'
}
# Sets npm_folders to the folders of the lock files that git tracks whose npm packages are not
# installed beside them at the versions that they pin (npm ci writes node_modules/.package-lock.json).
find_npm_missing() {
    local lock folder
    npm_folders=()
    while IFS= read -r lock; do
        folder=$(dirname "$lock")
        [ "$folder/node_modules/.package-lock.json" -nt "$lock" ] || npm_folders+=("$folder")
    done < <(git ls-files '*package-lock.json' 2>/dev/null || true)
}

find_missing
find_npm_missing
need_locale=
has_locale || need_locale=yes
if [ "${#missing[@]}" -eq 0 ] && [ -z "$need_locale" ] && [ "${#npm_folders[@]}" -eq 0 ]; then
    echo "$me: everything that the tests need is installed"
    exit 0
fi
wanted=${missing[*]}${need_locale:+${missing[*]:+ and }the locale fr_FR.UTF-8}

as_root=()
if [ -z "$wanted" ]; then
    :
elif [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "$me: the tests need $wanted, and installing needs root, which this user has neither as itself nor through sudo: as root, run $PWD/$me"
        exit 1
    fi
    as_root=(sudo)
fi

if [ "${#missing[@]}" -ne 0 ]; then
    echo "$me: installing $wanted"
    "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 update
    # apt-get's plan, simulated (which needs no root), names every package that it would remove.
    install=(install -y --no-install-recommends)
    plan=$(LC_ALL=C apt-get -s "${install[@]}" "${missing[@]}" 2>&1) || {
        printf '%s\n' "$plan"
        echo "FAIL: $me: apt-get cannot install ${missing[*]} (above)"
        exit 1
    }
    removed=$(sed -n 's/^Remv \([^ ]*\).*/\1/p' <<<"$plan" | paste -sd' ')
    if [ -n "$removed" ]; then
        echo "FAIL: $me: installing ${missing[*]} would remove $removed; nothing installed (an install here never removes a package)"
        exit 1
    fi
    # --no-remove: should the plan change before the install, apt-get refuses rather than removes.
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "${install[@]}" --no-remove \
        "${missing[@]}"
    # A line whose package does not bring its file would otherwise go unseen until a tool is run.
    find_missing
    if [ "${#absent[@]}" -ne 0 ]; then
        printf 'FAIL: %s: installed, and still missing: %s (tools/requirements.txt names a package that does not bring it)\n' \
            "$me" "${absent[@]}"
        exit 1
    fi
fi

if [ -n "$need_locale" ]; then
    echo "$me: generating the locale fr_FR.UTF-8"
    grep -qx 'fr_FR.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null ||
        echo 'fr_FR.UTF-8 UTF-8' | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
    "${as_root[@]}" "$(command -v locale-gen || echo /usr/sbin/locale-gen)"
    has_locale || { echo "FAIL: $me: locale-gen made no locale fr_FR.UTF-8"; exit 1; }
fi
# The npm packages need no root: they are installed beside their lock file, which git ignores.
for folder in "${npm_folders[@]}"; do
    echo "$me: installing the npm packages that $folder/package-lock.json pins"
    npm ci --prefix "$folder" --ignore-scripts --no-audit --no-fund --loglevel=error
done
[ -z "$wanted" ] || echo "$me: installed $wanted"
