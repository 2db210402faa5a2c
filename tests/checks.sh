# Shared by the end-to-end check scripts: a scratch directory removed at exit, and a tally of
# failed checks that finish_checks turns into the exit status.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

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
