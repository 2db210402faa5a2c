# Shared by the check scripts: a scratch directory removed at exit, the install of the build that
# the install fixture made, the tools and the generator that the build found, and a tally of failed
# checks that finish_checks turns into the exit status. The OBJECTDEMOS_* variables come from the
# tests' registration.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# Sets prefix, libdir and includedir to the fixture's install of the build.
use_install() {
    prefix=${OBJECTDEMOS_PREFIX:?no install of the build given}
    libdir=$prefix/${OBJECTDEMOS_LIBDIR:?no libdir given}
    includedir=$prefix/${OBJECTDEMOS_INCLUDEDIR:?no includedir given}
    [ -d "$prefix" ] || { echo "no install at $prefix"; exit 1; }
}

# Runs the nm that the build found.
nm() {
    "${OBJECTDEMOS_NM:?no nm given}" "$@"
}

# Runs the readelf that the build found.
readelf() {
    "${OBJECTDEMOS_READELF:?no readelf given}" "$@"
}

# Runs the strace that the build found.
strace() {
    "${OBJECTDEMOS_STRACE:?no strace given}" "$@"
}

# Runs the prlimit that the build found.
prlimit() {
    "${OBJECTDEMOS_PRLIMIT:?no prlimit given}" "$@"
}

# Configures a project under the scratch directory with the build's generator and compiler, its
# programs in BUILD_DIR/bin whatever the configuration: configure_scratch SOURCE_DIR BUILD_DIR [ARGS...]
configure_scratch() {
    local source=$1 build=$2
    shift 2
    cmake -S "$source" -B "$build" -G "${OBJECTDEMOS_GENERATOR:?no generator given}" \
        ${OBJECTDEMOS_MAKE_PROGRAM:+-DCMAKE_MAKE_PROGRAM="$OBJECTDEMOS_MAKE_PROGRAM"} \
        -DCMAKE_CXX_COMPILER="${OBJECTDEMOS_CXX:?no compiler given}" \
        -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="\$<1:$build/bin>" "$@" >"$scratch/log" 2>&1 ||
        { cat "$scratch/log"; exit 1; }
}

# Builds a project configured by configure_scratch in the configuration under test, all of it or
# the targets given: build_scratch BUILD_DIR [TARGET...]
build_scratch() {
    local build=$1
    shift
    cmake --build "$build" ${OBJECTDEMOS_CONFIG:+--config "$OBJECTDEMOS_CONFIG"} ${1:+--target "$@"} >"$scratch/log" 2>&1 ||
        { cat "$scratch/log"; exit 1; }
}

# Reports one failed check and goes on with the next.
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Runs the command after WHAT and checks that it exits 0 and prints exactly the file EXPECTED;
# WHAT names the program in a failure. Usage: check_prints EXPECTED WHAT COMMAND...
check_prints() {
    local expected=$1 what=$2 status=0
    shift 2
    "$@" >"$scratch/out" || status=$?
    [ "$status" -eq 0 ] || fail "$what exited with status $status"
    diff "$expected" "$scratch/out" || fail "$what printed the wrong lines (diff above)"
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
    tables=$(readelf -SsW -C "$1") || return 1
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

# Prints the names of the LTO sections of the object file given: GCC's .gnu.lto_* and clang's
# .llvm.lto. Fails where the file is no ELF object, as clang's bitcode alone is not.
lto_sections() {
    local sections
    sections=$(readelf -SW "$1") || return 1
    grep -oE '\.(gnu|llvm)\.lto[^ ]*' <<<"$sections" || true
}

# Fails the check unless the object file given holds no LTO code, or holds it because the build
# asked for fat objects (OBJECTDEMOS_FAT_LTO_OBJECTS=ON in the environment).
check_plain_object() {
    local lto
    lto=$(lto_sections "$1") || { fail "$(basename "$1") cannot be read as an ELF object"; return; }
    if [ -n "$lto" ] && [ "${OBJECTDEMOS_FAT_LTO_OBJECTS:-OFF}" != ON ]; then
        fail "$(printf '%s holds LTO code, which another compiler'"'"'s plain link trips on:\n%s' \
            "$(basename "$1")" "$(head -n 3 <<<"$lto")")"
    fi
}
