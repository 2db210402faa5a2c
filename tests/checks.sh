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

# Prints the demangled name of every global or weak function that the object file given holds
# as machine code: a sized function symbol in an executable section. readelf reads the ELF tables
# alone, never through an LTO plugin, so GCC's intermediate code without a fat object's machine
# code lists nothing, and clang's bitcode is no ELF file at all and fails.
machine_code_functions() {
    local tables
    tables=$("${READELF:-readelf}" -SsW -C "$1") || return 1
    awk '
        /^ *\[ *[0-9]+\]/ {
            line = $0
            sub(/^ *\[ */, "", line)
            index_end = index(line, "]")
            number = substr(line, 1, index_end - 1)
            split(substr(line, index_end + 1), field, " ")
            # Name Type Address Offset Size EntSize [Flags] Link Info Align: flags may be empty.
            if (length(field) == 10 && field[7] ~ /X/) executable[number] = 1
            next
        }
        /^ *[0-9]+: / && $4 == "FUNC" && ($5 == "GLOBAL" || $5 == "WEAK") && $3 > 0 && ($7 in executable) {
            name = $8
            for (i = 9; i <= NF; i++) name = name " " $i
            print name
        }' <<<"$tables"
}
