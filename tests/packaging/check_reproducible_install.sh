#!/usr/bin/env bash
# Builds the development files of this source tree twice, from two copies at different paths, the
# way a distribution builds a package: the build folder inside the source folder (Debian's
# obj-x86_64-linux-gnu) and the source path mapped away with -ffile-prefix-map=SOURCE=., which
# then covers the build folder that the debug information names too. The two installs, into
# different prefixes, must hold the same files with the same bytes. Under GCC, the fat objects of
# OBJECTDEMOS_FAT_LTO_OBJECTS are built twice as well, each time anew in one build folder of one
# copy: GCC writes the source and build folders' paths into their LTO code unmapped, so only builds
# in one place can match, and they must.
# Usage: check_reproducible_install.sh SOURCE_DIR COMPILER_ID
set -euo pipefail
source_dir=$1 compiler_id=$2
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

# The flag goes in as one item of a CMake list, so that a path with a blank stays whole, as it
# would not in CXXFLAGS, which CMake splits at blanks.
cat >"$scratch/prefix-map.cmake" <<'CMAKE'
add_compile_options("-ffile-prefix-map=${OBJECTDEMOS_MAPPED_SOURCE}=.")
CMAKE

# Builds the objects of the copy SOURCE in its folder BUILD with the ARGS and installs their
# development files into PREFIX. Usage: build_install SOURCE BUILD PREFIX [ARGS...]
build_install() {
    local src=$1 build=$2 prefix=$3
    shift 3
    build_and_test "$src" "$build" --target objectdemos_shape_list --target objectdemos_complex_demo \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOBJECTDEMOS_BUILD_TESTS=OFF -DOBJECTDEMOS_BUILD_BENCHMARKS=OFF \
        -DCMAKE_INSTALL_LIBDIR="$OBJECTDEMOS_LIBDIR" -DCMAKE_PROJECT_INCLUDE="$scratch/prefix-map.cmake" \
        -DOBJECTDEMOS_MAPPED_SOURCE="$src" "$@"
    cmake --install "$build" --prefix "$prefix" --component ObjectDemos_Development \
        ${OBJECTDEMOS_CONFIG:+--config "$OBJECTDEMOS_CONFIG"} >"$scratch/log" 2>&1 || { cat "$scratch/log"; exit 1; }
}

# Prints the value of a cache entry of a build folder: cached BUILD NAME
cached() {
    sed -nE "s/^$2:[^=]*=//p" "$1/CMakeCache.txt"
}

# Lists the files of an install, relative to its prefix.
installed_files() {
    (cd "$1" && find . -type f | LC_ALL=C sort)
}

# Fails the check unless the installs FIRST and SECOND hold the same files, byte for byte, among
# them shape-list.o. Usage: compare_installs WHAT FIRST SECOND
compare_installs() {
    local what=$1 first=$2 second=$3 count=0 file
    if ! diff <(installed_files "$first") <(installed_files "$second"); then
        fail "$what: the two installs hold different files (diff above)"
    fi
    while read -r file; do
        count=$((count + 1))
        [ -f "$second/$file" ] || continue
        cmp -s "$first/$file" "$second/$file" || fail "$what: $file differs between the two installs"
    done < <(installed_files "$first")
    [ "$count" -gt 0 ] || fail "$what: the installs hold no files"
    [ -f "$first/$OBJECTDEMOS_LIBDIR/shape-list.o" ] || fail "$what: the installs hold no shape-list.o"
}

built_from=()
for copy in first second-copy; do
    src=$scratch/$copy/objectdemos-src
    mkdir -p "$src"
    # The tree as a source package holds it: no build folder, no repository.
    find "$source_dir" -mindepth 1 -maxdepth 1 ! -name 'build' ! -name 'build-*' ! -name '.git' \
        -exec cp -a {} "$src/" \;
    build_install "$src" "$src/obj-x86_64-linux-gnu" "$scratch/$copy/prefix"
    built_from+=("$(cached "$src/obj-x86_64-linux-gnu" CMAKE_HOME_DIRECTORY)")
done
# Two builds from one source path would prove nothing here.
[ "${built_from[0]}" != "${built_from[1]}" ] || fail "both builds were made from one source path, ${built_from[0]}"
compare_installs "two source paths" "$scratch/first/prefix" "$scratch/second-copy/prefix"
checked="two builds from two source paths install the same files, byte for byte"

if [ "$compiler_id" = GNU ]; then
    src=$scratch/first/objectdemos-src
    for build in fat-1 fat-2; do
        rm -rf "$src/obj-fat"
        build_install "$src" "$src/obj-fat" "$scratch/$build" -DOBJECTDEMOS_FAT_LTO_OBJECTS=ON
    done
    lto_sections "$scratch/fat-1/$OBJECTDEMOS_LIBDIR/shape-list.o" | grep -qF '.gnu.lto_' ||
        fail "the fat build's shape-list.o holds no LTO code, so none was compared"
    compare_installs "fat objects" "$scratch/fat-1" "$scratch/fat-2"
    checked+=", and so do two builds of the fat objects"
fi
finish_checks "$checked"
