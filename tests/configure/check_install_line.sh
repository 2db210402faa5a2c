#!/usr/bin/env bash
# Runs README's command that installs what the tests need and then runs them, in a scratch copy of
# tools/install-requirements.sh with a small list of its own, on a PATH that holds only wrappers of
# the system's tools and stand-ins for apt-get, sudo, id, locale, locale-gen, tee, npm and cmake,
# which record what they are asked. The getting-started section must have exactly two commands of
# one line each, the second that one. Each case of the table gives the shell (root, a user with
# sudo, a user with neither), what is missing, what apt-get's plan would remove and what its install
# brings, and the commands that must be asked, in order, and the status and a line of the output.
# Usage: check_install_line.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

# The commands of the sh blocks of README's getting-started section, one block a line, its lines
# joined by " | ", as markdown-it reads them.
blocks=$("${OBJECTDEMOS_PYTHON:?no python given}" "$checks_py" sh-blocks "$source_dir/README.md" "Getting started on Debian")
mapfile -t commands <<<"$blocks"
if [ "${#commands[@]}" -ne 2 ] || [[ "${commands[0]}${commands[1]}" == *" | "* ]]; then
    fail "$(printf "README's getting-started section should have exactly two commands of one line each, and has:\n%s" "$blocks")"
fi
line=${commands[1]:-}
[[ $line == *tools/install-requirements.sh* ]] ||
    fail "README's second command does not run tools/install-requirements.sh: $line"

sys=$scratch/sys
mkdir -p "$sys"
# The list of the scratch tree: a tool on PATH, and two packages that bring three files.
requirements="present-tool:pkg-present
$sys/a-one:pkg-a
$sys/b:pkg-b
$sys/a-two:pkg-a"
# The commands that the stand-ins record of a run that installs pkg-a and pkg-b, as root or through
# sudo: asked_install [sudo]
asked_install() {
    if [ -n "${1:-}" ]; then
        echo "sudo apt-get -o DPkg::Lock::Timeout=600 update"
        echo "apt-get -s install -y --no-install-recommends pkg-a pkg-b"
        echo "sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends --no-remove pkg-a pkg-b"
    else
        echo "apt-get -o DPkg::Lock::Timeout=600 update"
        echo "apt-get -s install -y --no-install-recommends pkg-a pkg-b"
        echo "apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends --no-remove pkg-a pkg-b"
    fi
}
# The commands that generate the locale through sudo; the line is added to /etc/locale.gen unless it
# is there (the stand-in of tee writes nothing).
asked_locale() {
    grep -qx 'fr_FR.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || echo "sudo tee -a /etc/locale.gen"
    echo "sudo locale-gen"
}
cmake_asked="cmake --workflow --preset default"

# Each case: its name; the user id; whether there is sudo; whether the locale is there; the lines
# of the list; what apt-get's plan removes; the files of $sys that its install brings (by name, so
# that a scratch path with a blank stays whole); the status; the commands asked, one a line; an
# extended regular expression for a line of the output.
cases=(
    "root, two packages missing|0|no|yes|$requirements||a-one a-two b|0|$(asked_install)
$cmake_asked|installed pkg-a pkg-b$"
    "a user with sudo, two packages and the locale missing|1000|yes|no|$requirements||a-one a-two b|0|$(asked_install sudo)
$(asked_locale)
$cmake_asked|installed pkg-a pkg-b and the locale fr_FR\.UTF-8$"
    "a user with neither root nor sudo, two packages missing|1000|no|yes|$requirements|||1||the tests need pkg-a pkg-b, .*: as root, run .*/tools/install-requirements\.sh$"
    "a user with neither, nothing missing|1000|no|yes|present-tool:pkg-present|||0|$cmake_asked|everything that the tests need is installed"
    "a user with neither, the npm packages of a lock file missing|1000|no|yes|present-tool:pkg-present||npm|0|npm ci --prefix site --ignore-scripts --no-audit --no-fund --loglevel=error
$cmake_asked|installing the npm packages that site/package-lock\.json pins$"
    "root, a plan that removes packages|0|no|yes|$requirements|g++-multilib gcc-multilib||1|$(asked_install | head -n 2)|would remove g\+\+-multilib gcc-multilib; nothing installed"
    "root, a package that does not bring its file|0|no|yes|$requirements||a-one a-two|1|$(asked_install)|still missing: $sys/b:pkg-b "
)

bin=$scratch/bin
mkdir "$bin"
# The system's tools that the script runs, each as a wrapper of the real one, made here: the test
# changes no file of the system's.
for tool in bash dirname env git grep paste sed; do
    printf '#!/bin/sh\nexec "%s" "$@"\n' "$(command -v "$tool")" >"$bin/$tool"
done
# Each stand-in records its command line, with its name first, in $FIXTURE/asked, unless sudo ran
# it, which records the whole command itself; they run nothing but the shell's own commands.
record='[ -n "$FIXTURE_AS_ROOT" ] || echo "${0##*/} $*" >>"$FIXTURE/asked"'
printf '#!/bin/sh\n' >"$bin/present-tool"
printf '#!/bin/sh\necho "$FIXTURE_UID"\n' >"$bin/id"
printf '#!/bin/sh\n[ ! -e "$FIXTURE/locale" ] || echo fr_FR.utf8\necho C.utf8\n' >"$bin/locale"
printf '#!/bin/sh\n%s\n: >"$FIXTURE/locale"\n' "$record" >"$bin/locale-gen"
printf '#!/bin/sh\n%s\n' "$record" >"$bin/tee"
printf '#!/bin/sh\n%s\n' "$record" >"$bin/cmake"
cat >"$bin/apt-get" <<EOF
#!/bin/sh
$record
case " \$* " in
    *" -s "*) for package in \$FIXTURE_REMOVES; do echo "Remv \$package [1.0]"; done ;;
    *" install "*) for file in \$FIXTURE_BRINGS; do : >"\$FIXTURE_SYS/\$file"; done ;;
esac
EOF
printf '#!/bin/sh\n%s\n: >"$3/node_modules/.package-lock.json"\n' "$record" >"$bin/npm"
cat >"$bin/sudo.stand-in" <<'EOF'
#!/bin/sh
command=${1##*/}
shift
echo "sudo $command${*:+ $*}" >>"$FIXTURE/asked"
FIXTURE_AS_ROOT=yes exec "$(command -v "$command")" "$@"
EOF
chmod +x "$bin"/*

for case in "${cases[@]}"; do
    # The fields, the lines of a field kept whole.
    IFS='|' read -r name uid sudo locale list removes brings want_status want_asked want_output \
        < <(tr '\n' '\036' <<<"$case" && echo)
    list=${list//$'\036'/$'\n'} want_asked=${want_asked//$'\036'/$'\n'} want_output=${want_output%$'\036'}
    fixture=$scratch/case
    rm -rf "$fixture" "$bin/sudo"
    rm -f "$sys"/*
    mkdir -p "$fixture/tree/tools"
    cp "$source_dir/tools/install-requirements.sh" "$fixture/tree/tools/"
    printf '%s\n' "$list" >"$fixture/tree/tools/requirements.txt"
    [ "$locale" = no ] || touch "$fixture/locale"
    [ "$sudo" = no ] || cp "$bin/sudo.stand-in" "$bin/sudo"
    # A tracked lock file whose packages are not installed, where the case's install brings "npm".
    if [ "$brings" = npm ]; then
        brings=
        mkdir -p "$fixture/tree/site/node_modules"
        printf '{}\n' >"$fixture/tree/site/package-lock.json"
        git -C "$fixture/tree" init -q
        git -C "$fixture/tree" add site/package-lock.json
    fi
    status=0
    (cd "$fixture/tree" && FIXTURE=$fixture FIXTURE_AS_ROOT='' FIXTURE_UID=$uid FIXTURE_REMOVES=$removes \
        FIXTURE_BRINGS=$brings FIXTURE_SYS=$sys PATH=$bin /bin/sh -c "$line") >"$fixture/out" 2>&1 </dev/null || status=$?
    asked=$(cat "$fixture/asked" 2>/dev/null || true)
    if [ "$status" -ne "$want_status" ]; then
        fail "$(printf "%s: README's command ended with status %s, not %s:\n%s" "$name" "$status" "$want_status" \
            "$(cat "$fixture/out")")"
    elif [ "$asked" != "$want_asked" ]; then
        fail "$(printf "%s: README's command asked:\n%s\nand should have asked:\n%s" "$name" "$asked" "$want_asked")"
    elif ! grep -qE -- "$want_output" "$fixture/out"; then
        fail "$(printf '%s: no line of the output matches %s:\n%s' "$name" "$want_output" "$(cat "$fixture/out")")"
    elif [ -z "$want_asked" ] && [ "$(wc -l <"$fixture/out")" -ne 1 ]; then
        fail "$(printf '%s: the script should say in one line what to run as root:\n%s' "$name" "$(cat "$fixture/out")")"
    fi
done
finish_checks "README's two commands; the install as root, through sudo, and for a user with neither, refusing to remove a package"
