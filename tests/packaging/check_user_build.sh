#!/usr/bin/env bash
# Builds this source tree as a user does, in a scratch folder, through ctest --build-and-test: a
# top-level configure with the user's own choices and nothing of the presets (a Release build type,
# -DBUILD_TESTING=OFF, the benchmarks off and an absolute include directory) and a build; then
# run-demos and an install of each component. Checks what the user gets:
# - it is built by the build's own compiler;
# - every compile line has the Release flags (where the generator has a build type at all),
#   strict ISO C++ (-std=c++17, not gnu++17) and no -Werror;
# - no test is registered and no test tool is looked up;
# - run-demos runs every program given, each after its name, and through the emulator that a cross
#   build sets, where one is set, and shows no command line;
# - the Runtime component installs those programs in the bindir and the licence in
#   share/doc/objectdemos, and nothing else; the Development component the headers, both objects,
#   the CMake package, the pkg-config files and the licence, and no program; a whole install is the
#   two together;
# - pkg-config, given the Development component alone, reads the project's version and the
#   absolute include directory as it is.
# Usage: check_user_build.sh SOURCE_DIR VERSION PKG_CONFIG PROGRAM...
set -euo pipefail
source_dir=$1 version=$2 pkg_config=$3
shift 3
demos=("$@")
[ "${#demos[@]}" -ne 0 ] || { echo "FAIL: no program given"; exit 1; }
tests=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=../checks.sh
source "$tests/../checks.sh"

build=$scratch/build
headers=$scratch/headers
build_and_test "$source_dir" "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DOBJECTDEMOS_BUILD_BENCHMARKS=OFF -DCMAKE_INSTALL_INCLUDEDIR="$headers"
cache=$build/CMakeCache.txt
# Prints the value of a cache entry of the scratch build.
cached() {
    sed -nE "s/^$1:[^=]*=//p" "$cache"
}

compiler=$(cached CMAKE_CXX_COMPILER)
[ "$(realpath -- "$compiler")" = "$(realpath -- "$OBJECTDEMOS_CXX")" ] ||
    fail "the user's build uses the compiler $compiler, not the build's $OBJECTDEMOS_CXX"

mapfile -t lines < <(sed -nE 's/^ *"command": "(.*)",?$/\1/p' "$build/compile_commands.json")
[ "${#lines[@]}" -ne 0 ] || fail "compile_commands.json holds no compile line"
# Each entry: what every compile line must have (+) or must not have (-), and an extended
# regular expression that finds it.
line_cases=(
    "+strict ISO C++17 (-std=c++17): -std=c\+\+17( |$)"
    "-GNU extensions (-std=gnu++): -std=gnu\+\+"
    "-warnings as errors (-Werror): -Werror( |$)"
)
for case in "${line_cases[@]}"; do
    sign=${case:0:1} what=${case%%: *} pattern=${case#*: }
    what=${what:1}
    for line in "${lines[@]}"; do
        if [ "$sign" = + ] && ! grep -qE -- "$pattern" <<<"$line"; then
            fail "a compile line lacks $what: $line"
            break
        elif [ "$sign" = - ] && grep -qE -- "$pattern" <<<"$line"; then
            fail "a compile line has $what: $line"
            break
        fi
    done
done
# A multi-config generator has no build type: there every configuration's flags are the user's.
if [ -z "$(cached CMAKE_CONFIGURATION_TYPES)" ]; then
    release_flags=$(cached CMAKE_CXX_FLAGS_RELEASE)
    for line in "${lines[@]}"; do
        if [[ "$line " != *" $release_flags "* ]]; then
            fail "a compile line lacks the flags of the user's build type, Release ($release_flags): $line"
            break
        fi
    done
fi

registered=$(cd "$build" && ctest -N | grep -E '^ *Test +#' || true)
[ -z "$registered" ] || fail "$(printf 'with -DBUILD_TESTING=OFF, tests are still registered:\n%s' "$registered")"
if grep -E '^(GTest_DIR|GTEST_[[:upper:]_]+|OBJECTDEMOS_(STRACE|VALGRIND|PRLIMIT|PKG_CONFIG|DWARF_READELF))[:=]' "$cache"; then
    fail "with -DBUILD_TESTING=OFF, the configure looked for test tools (above)"
fi

want=
for demo in "${demos[@]}"; do
    expected=$tests/../programs/expected/$demo.txt
    [ -f "$expected" ] || { fail "$demo has no expected output, $expected"; continue; }
    want+="== $demo"$'\n'"$(<"$expected")"$'\n'
done
if ! cmake --build "$build" ${OBJECTDEMOS_CONFIG:+--config "$OBJECTDEMOS_CONFIG"} --target run-demos \
    >"$scratch/run-demos" 2>&1; then
    cat "$scratch/run-demos"
    fail "run-demos failed (above)"
elif [[ "$(<"$scratch/run-demos")"$'\n' != *"$want"* ]]; then
    fail "run-demos does not run the programs, each after its name, in order (< expected, > run-demos):"
    diff <(printf '%s' "$want") "$scratch/run-demos" || true
elif grep -E -- '-E echo|&&' "$scratch/run-demos"; then
    fail "run-demos shows its command line (above), not only the programs' names and output"
fi

# Prints the files of the last install, the prefix's as they lie under it and the headers under
# INCLUDEDIR, sorted.
installed_files() {
    {
        [ ! -d "$scratch/prefix" ] || (cd "$scratch/prefix" && find . -type f -o -type l) | sed 's|^\./||'
        [ ! -d "$headers" ] || (cd "$headers" && find . -type f -o -type l) | sed 's|^\./|INCLUDEDIR/|'
    } | LC_ALL=C sort
}
# Installs the component given, or everything, into empty folders and lists its files in the
# file named. Usage: install_component LIST [COMPONENT]
install_component() {
    local list=$1
    shift
    rm -rf "$headers"
    OBJECTDEMOS_BUILD_DIR=$build install_build "$@"
    installed_files >"$list"
}
bindir=$(cached CMAKE_INSTALL_BINDIR) libdir_name=$(cached CMAKE_INSTALL_LIBDIR)
licence=$(cached CMAKE_INSTALL_DATAROOTDIR)/doc/objectdemos/LICENSE
install_component "$scratch/runtime" ObjectDemos_Runtime
install_component "$scratch/development" ObjectDemos_Development
install_component "$scratch/everything"
runtime=$(<"$scratch/runtime") development=$(<"$scratch/development") everything=$(<"$scratch/everything")
cmp -s "$source_dir/LICENSE" "$scratch/prefix/$licence" || fail "the installed $licence is not the source tree's LICENSE"

want_runtime=$({ printf "$bindir/%s\n" "${demos[@]}"; echo "$licence"; } | LC_ALL=C sort)
if [ "$runtime" != "$want_runtime" ]; then
    fail "the Runtime component is not the programs in $bindir and the licence (< expected, > installed):"
    diff <(echo "$want_runtime") <(echo "$runtime") || true
fi
want_development=(
    INCLUDEDIR/complex/complex.h INCLUDEDIR/shapes/listshapes.h INCLUDEDIR/shapes/shape.h
    "$libdir_name/shape-list.o" "$libdir_name/complex-demo.o"
    "$libdir_name/cmake/ObjectDemos/ObjectDemosConfig.cmake"
    "$libdir_name/cmake/ObjectDemos/ObjectDemosConfigVersion.cmake"
    "$libdir_name/pkgconfig/objectdemos-shape-list.pc" "$libdir_name/pkgconfig/objectdemos-complex-demo.pc"
    "$licence"
)
for file in "${want_development[@]}"; do
    grep -qxF "$file" <<<"$development" || fail "the Development component lacks $file"
done
for demo in "${demos[@]}"; do
    ! grep -E "(^|/)$demo\$" <<<"$development" || fail "the Development component holds the program $demo (above)"
done
# The licence is in both components, and once in the whole install.
if [ "$everything" != "$(printf '%s\n%s\n' "$runtime" "$development" | LC_ALL=C sort -u)" ]; then
    fail "a whole install is not the Runtime and the Development components together (< components, > whole):"
    diff <(printf '%s\n%s\n' "$runtime" "$development" | LC_ALL=C sort -u) <(echo "$everything") || true
fi

# pkg-config as a user runs it, on the Development component's files alone.
install_component "$scratch/development" ObjectDemos_Development
unset PKG_CONFIG_PATH
export PKG_CONFIG_LIBDIR=$scratch/prefix/$libdir_name/pkgconfig
for module in shape-list complex-demo; do
    package=objectdemos-$module
    got=$("$pkg_config" --modversion "$package" 2>&1) || got="no package: $got"
    [ "$got" = "$version" ] || fail "pkg-config --modversion $package gives '$got', expected $version"
    "$pkg_config" --atleast-version="$version" "$package" || fail "pkg-config finds $package older than $version"
    mapfile -d '' -t flags < <(shell_words "$("$pkg_config" --cflags "$package" 2>&1 || true)")
    [ "${flags[*]}" = "-I$headers" ] || fail "pkg-config --cflags $package gives '${flags[*]}', expected -I$headers"
done

# Where a cross build sets an emulator, run-demos runs each program through it: the same build,
# configured anew with an emulator that records what it is asked to run.
emulator=$scratch/emulator
cat >"$emulator" <<'SCRIPT'
#!/bin/sh
# Records the name of the program it is asked to run, then runs it.
basename "$1" >>"${0%/*}/ran"
exec "$@"
SCRIPT
chmod +x "$emulator"
if ! cmake "$build" -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" >"$scratch/log" 2>&1 ||
    ! cmake --build "$build" ${OBJECTDEMOS_CONFIG:+--config "$OBJECTDEMOS_CONFIG"} --target run-demos \
        >"$scratch/run-demos" 2>&1; then
    cat "$scratch/log" "$scratch/run-demos"
    fail "run-demos through an emulator failed (above)"
fi
ran=$(cat "$scratch/ran" 2>/dev/null || true)
[ "$ran" = "$(printf '%s\n' "${demos[@]}")" ] ||
    fail "$(printf 'the emulator ran, in order:\n%s\nexpected, in order: %s' "$ran" "${demos[*]}")"

finish_checks "a user's build keeps the user's choices, runs the ${#demos[@]} programs, through an emulator too, and installs each component whole"
