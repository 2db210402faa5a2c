# Shared by the check scripts: a scratch directory removed at exit, an install of the build into
# it, and a tally of failed checks that finish_checks turns into the exit status.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# Installs the build tree given into a prefix under the scratch directory, named by $prefix.
install_build() {
    prefix=$scratch/prefix
    cmake --install "$1" --prefix "$prefix" >/dev/null
}

# Reports one failed check and goes on with the next.
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Ends the script: status 1 if any check failed, with the given summary of success otherwise.
finish_checks() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "$*"
}
