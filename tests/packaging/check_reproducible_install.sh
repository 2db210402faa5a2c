#!/usr/bin/env bash
# Builds the development files of this source tree twice, from two copies at different paths, the
# way a distribution builds a package: the build folder inside the source folder (Debian's
# obj-x86_64-linux-gnu) and the source path mapped away with -ffile-prefix-map=SOURCE=., which
# then covers the build folder that the debug information names too. The two installs, into
# different prefixes, must hold the same files with the same bytes.
# Usage: check_reproducible_install.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

for copy in first second-copy; do
    src=$scratch/$copy/objectdemos-src
    mkdir -p "$src"
    # The tree as a source package holds it: no build folder, no repository.
    find "$source_dir" -mindepth 1 -maxdepth 1 ! -name 'build' ! -name 'build-*' ! -name '.git' \
        -exec cp -a {} "$src/" \;
    build=$src/obj-x86_64-linux-gnu
    CXXFLAGS="-ffile-prefix-map=$src=." build_and_test "$src" "$build" \
        --target objectdemos_shape_list --target objectdemos_complex_demo -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DOBJECTDEMOS_BUILD_TESTS=OFF -DOBJECTDEMOS_BUILD_BENCHMARKS=OFF -DCMAKE_INSTALL_LIBDIR="$OBJECTDEMOS_LIBDIR"
    cmake --install "$build" --prefix "$scratch/$copy/prefix" --component ObjectDemos_Development \
        ${OBJECTDEMOS_CONFIG:+--config "$OBJECTDEMOS_CONFIG"} >"$scratch/log" 2>&1 || { cat "$scratch/log"; exit 1; }
done

# Lists the files of an install, relative to its prefix.
installed_files() {
    (cd "$1" && find . -type f | LC_ALL=C sort)
}
first=$scratch/first/prefix second=$scratch/second-copy/prefix
if ! diff <(installed_files "$first") <(installed_files "$second"); then
    fail "the two installs hold different files (diff above)"
fi
count=0
while read -r file; do
    count=$((count + 1))
    [ -f "$second/$file" ] || continue
    cmp -s "$first/$file" "$second/$file" || fail "$file differs between the two installs"
done < <(installed_files "$first")
[ "$count" -gt 0 ] || fail "the installs hold no files"
[ -f "$first/$OBJECTDEMOS_LIBDIR/shape-list.o" ] || fail "the installs hold no shape-list.o"
finish_checks "two builds from two source paths install the same $count files, byte for byte"
