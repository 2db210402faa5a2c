# shellcheck shell=bash
# Shared by the check scripts: a scratch directory of the script's own, removed at exit, under the
# folder of its test in the build (OBJECTDEMOS_SCRATCH), where the tools it runs keep their temporary
# files and their caches too; installs of the build made there; the tools and the generator that the
# build found; and a tally of failed checks that finish_checks turns into the exit status. The
# OBJECTDEMOS_* variables come from the tests' registration.
mkdir -p "${OBJECTDEMOS_SCRATCH:?no scratch folder given}"
scratch=$(mktemp -d "$OBJECTDEMOS_SCRATCH/$(basename "$0" .sh).XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/tmp" "$scratch/xdg-cache"
export TMPDIR=$scratch/tmp
# The caches of the tools it runs (black's, a formatter's) are the scratch directory's, not the user's.
export XDG_CACHE_HOME=$scratch/xdg-cache
failures=0
# The readers of checks.py, beside this file.
checks_py=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/checks.py

# The status that makes CTest count a test as skipped.
skipped_status=77

# Installs the build under test, in its configuration, into a prefix of the scratch directory: the
# component given, or everything. Sets prefix, libdir and includedir to that install.
# Usage: install_build [COMPONENT]
install_build() {
    prefix=$scratch/prefix
    rm -rf "$prefix"
    cmake --install "${OBJECTDEMOS_BUILD_DIR:?no build given}" --prefix "$prefix" \
        ${OBJECTDEMOS_CONFIG:+--config "$OBJECTDEMOS_CONFIG"} ${1:+--component "$1"} >"$scratch/log" 2>&1 ||
        { cat "$scratch/log"; echo "FAIL: the build cannot be installed"; exit 1; }
    # shellcheck disable=SC2034 # read by the scripts that source this file
    libdir=$prefix/${OBJECTDEMOS_LIBDIR:?no libdir given}
    # shellcheck disable=SC2034
    includedir=$prefix/${OBJECTDEMOS_INCLUDEDIR:?no includedir given}
    # Programs built against the install suppress the list's leaks with the installed suppression
    # file, as a consumer does, where the test names it (relative to the prefix). A sanitizer
    # reads a path in quotes whole, blanks and colons included.
    if [ -n "${OBJECTDEMOS_LSAN_SUPPRESSIONS:-}" ]; then
        [ -f "$prefix/$OBJECTDEMOS_LSAN_SUPPRESSIONS" ] ||
            { echo "FAIL: the install lacks $OBJECTDEMOS_LSAN_SUPPRESSIONS"; exit 1; }
        export LSAN_OPTIONS="suppressions='$prefix/$OBJECTDEMOS_LSAN_SUPPRESSIONS':print_suppressions=0"
    fi
}

# Runs the cmake that made the build.
cmake() {
    "${OBJECTDEMOS_CMAKE:?no cmake given}" "$@"
}

# Runs the ctest that came with it.
ctest() {
    "${OBJECTDEMOS_CTEST:?no ctest given}" "$@"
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

# Prints, on one line, the sanitizers whose instrumentation the program given carries, as nm shows
# the symbols it calls: AddressSanitizer (__asan_*) and UndefinedBehaviorSanitizer
# (__ubsan_handle_*), in that order; nothing for a program with neither.
sanitizers_in() {
    local symbols found=()
    symbols=$(nm "$1" 2>/dev/null || true)
    ! grep -qE ' __asan_' <<<"$symbols" || found+=(AddressSanitizer)
    ! grep -qE ' __ubsan_handle_' <<<"$symbols" || found+=(UndefinedBehaviorSanitizer)
    echo "${found[*]}"
}

# Fails each PROGRAM that does not carry both sanitizers where WANT is ON, or that carries one where
# it is OFF; WHOSE names who wants that ("this build", "the preset asan"):
# check_sanitizers_carried WANT WHOSE PROGRAM...
check_sanitizers_carried() {
    local want=$1 whose=$2 program carried
    shift 2
    for program in "$@"; do
        carried=$(sanitizers_in "$program")
        if [ "$want" = ON ] && [ "$carried" != "AddressSanitizer UndefinedBehaviorSanitizer" ]; then
            fail "$(basename "$program") carries '${carried:-no sanitizer}', but $whose wants AddressSanitizer and UndefinedBehaviorSanitizer"
        elif [ "$want" = OFF ] && [ -n "$carried" ]; then
            fail "$(basename "$program") carries $carried, but $whose wants no sanitizers"
        fi
    done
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

# Configures a project under the scratch directory as configure_scratch does, with the ARGS, and
# builds it, all of it or each TARGET given, through ctest --build-and-test; then runs the COMMAND
# after --test-command, if any, in BUILD_DIR. A generator of several configurations builds the one
# under test, which ctest also gives the configure as CMAKE_BUILD_TYPE; others get no build type
# but the one in ARGS. The output is kept in the scratch directory's log, and shown on failure.
# Usage: build_and_test SOURCE_DIR BUILD_DIR [--target TARGET]... [ARGS...] [--test-command COMMAND...]
build_and_test() {
    local source=$1 build=$2 targets=() args=()
    shift 2
    while [ "$#" -ne 0 ] && [ "$1" != --test-command ]; do
        if [ "$1" = --target ]; then
            targets+=(--build-target "$2")
            shift 2
        else
            args+=("$1")
            shift
        fi
    done
    local config=
    [ "${OBJECTDEMOS_MULTI_CONFIG:?no kind of generator given}" != ON ] || config=${OBJECTDEMOS_CONFIG:?no configuration given}
    ctest --build-and-test "$source" "$build" --build-generator "${OBJECTDEMOS_GENERATOR:?no generator given}" \
        ${OBJECTDEMOS_MAKE_PROGRAM:+--build-makeprogram "$OBJECTDEMOS_MAKE_PROGRAM"} ${config:+--build-config "$config"} \
        --build-noclean "${targets[@]}" \
        --build-options -DCMAKE_CXX_COMPILER="${OBJECTDEMOS_CXX:?no compiler given}" \
        -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="\$<1:$build/bin>" "${args[@]}" "$@" >"$scratch/log" 2>&1 ||
        { cat "$scratch/log"; echo "FAIL: ctest --build-and-test of $source failed (above)"; exit 1; }
}

# Prints the words of the text given, each ended by a NUL byte, as a shell reads the words of a
# command line: split at blanks, with backslashes and quotes honoured and nothing expanded; the way
# a makefile's $(shell pkg-config ...) reaches the compiler, whose escaped blanks and bytes outside
# ASCII are then part of a path. Usage: mapfile -d '' -t ARRAY < <(shell_words TEXT)
shell_words() {
    xargs -r printf '%s\0' <<<"$1"
}

# The emulator that a cross build runs its programs through, as words, or none in a build for this
# machine: the words of the file that the tests' registration names, one a line.
emulator_words=()
[ -z "${OBJECTDEMOS_EMULATOR_FILE:-}" ] || mapfile -t emulator_words <"$OBJECTDEMOS_EMULATOR_FILE"

# Runs a program of the build, with the arguments given, through the build's emulator where it has
# one, as CTest runs a test's program. Usage: run_built PROGRAM [ARG...]
run_built() {
    "${emulator_words[@]}" "$@"
}

# Runs a program of the build as run_built does, its standard streams as the caller gives them,
# and writes into the file TRACE the size of each write(2) call on standard output that it makes,
# one a line: by strace, or, through a cross build's emulator, by qemu-user's own trace of the
# program's system calls, which needs no ptrace. LeakSanitizer cannot work under ptrace, so a
# sanitized program runs without leak checks. Usage: traced_writes TRACE PROGRAM [ARG...]
traced_writes() {
    local trace=$1 status=0
    shift
    if [ "${#emulator_words[@]}" -eq 0 ]; then
        ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
            strace -qq -e trace=write -e signal=none -o "$trace.log" "$@" || status=$?
        sed -nE 's/^write\(1, .*\) += ([0-9]+)$/\1/p' "$trace.log" >"$trace"
    elif [[ $(basename "${emulator_words[0]}") == qemu-* ]]; then
        # "PID write(1,0x4000a0,20) = 20", one line a call, in the file given to -D.
        "${emulator_words[0]}" -strace -D "$trace.log" "${emulator_words[@]:1}" "$@" || status=$?
        sed -nE 's/^[0-9]+ write\(1,[^,]*,[0-9]+\) = ([0-9]+)$/\1/p' "$trace.log" >"$trace"
    else
        echo "FAIL: the emulator ${emulator_words[0]} is no qemu-user, whose trace counts the write(2) calls" >&2
        return 2
    fi
    return "$status"
}

# Prints, on one line, why strace cannot trace a program here (some containers forbid ptrace), or
# nothing where it can.
ptrace_refusal() {
    local why
    if ! why=$(strace -qq -e trace=none -o /dev/null true 2>&1); then
        why=${why//$'\n'/; }
        echo "${why:-strace failed and said nothing}"
    fi
}

# Ends the script as a skipped test, saying why, unless strace can trace a program here; through a
# cross build's emulator, which traces the program itself, nothing needs ptrace.
# Usage: require_ptrace WHAT_NEEDS_IT
require_ptrace() {
    local why
    [ "${#emulator_words[@]}" -eq 0 ] || return 0
    why=$(ptrace_refusal)
    if [ -n "$why" ]; then
        echo "SKIP: $1 needs ptrace, which is not allowed here; strace says: $why"
        exit "$skipped_status"
    fi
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
# as machine code (checks.py functions, with pyelftools): none for GCC's intermediate code without
# a fat object's machine code, and a failure for clang's bitcode, which is no ELF file.
machine_code_functions() {
    "${OBJECTDEMOS_PYTHON:?no python given}" "$checks_py" functions "$1"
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

# Prints the bytes of FILE as text lines for a diff: "$" ends each line that ends in a newline,
# a byte that does not print stands as \xHH and a backslash as \\. Given the sizes in bytes of the
# write(2) calls that carried the bytes, "<flush>" marks where each write ends; one that ends
# inside a line cuts the line there. Usage: show_text FILE [WRITE_SIZE...]
show_text() {
    "${OBJECTDEMOS_PYTHON:?no python given}" "$checks_py" show-text "$@"
}

# Compares the output of a run, FILE, with the expected one, each shown by show_text with the
# write sizes given (none for a run that was not traced). The first run that differs gets a diff;
# a later one with the same wrong output is only named, so one fault shows one diff.
# Usage: check_text WHAT EXPECTED "EXPECTED_WRITE_SIZES" FILE "WRITE_SIZES"
shown_wrong_text=
check_text() {
    local what=$1 expected=$2 want=$3 file=$4 got=$5 actual
    # shellcheck disable=SC2086 # the sizes are words
    actual=$(show_text "$file" $got)
    # shellcheck disable=SC2086
    [ "$actual" != "$(show_text "$expected" $want)" ] || return 0
    if [ "$actual" = "$shown_wrong_text" ]; then
        fail "$what: the same output as above"
        return
    fi
    fail "$what: the output differs from $expected (< expected, > actual; \$ ends a line${want:+, <flush> ends a write(2)}):"
    # shellcheck disable=SC2086
    diff <(show_text "$expected" $want) <(printf '%s' "$actual${actual:+$'\n'}") || true
    shown_wrong_text=$actual
}
