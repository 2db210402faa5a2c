#!/usr/bin/env bash
# Installs the build's development files and copies them elsewhere, as a package moved after its
# install, then builds a program against each object module the way a build without CMake does,
# with the flags that pkg-config gives for objectdemos-shape-list and objectdemos-complex-demo, and
# runs it.
# Usage: check_pkg_config.sh SOURCE_DIR PKG_CONFIG CXX [FLAGS...]
set -euo pipefail
source_dir=$1 pkg_config=$2 cxx=$3
shift 3
tests=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=../checks.sh
source "$tests/../checks.sh"
install_build ObjectDemos_Development
libdir=$OBJECTDEMOS_LIBDIR includedir=$OBJECTDEMOS_INCLUDEDIR
moved=$scratch/moved
cp -a "$prefix" "$moved"
unset PKG_CONFIG_PATH
export PKG_CONFIG_LIBDIR=$moved/$libdir/pkgconfig

# Fails unless the flags given are the include flag of the moved install and its object file MODULE.o.
check_flags() {
    local module=$1 include object
    shift
    if [ "$#" -ne 2 ] || [[ $1 != -I* ]]; then
        fail "objectdemos-$module gives other flags than -IINCLUDEDIR OBJECT: $*"
        return
    fi
    include=$(realpath -m -- "${1#-I}") object=$(realpath -m -- "$2")
    [ "$include" = "$moved/$includedir" ] || fail "objectdemos-$module gives the include directory $include"
    [ "$object" = "$moved/$libdir/$module.o" ] || fail "objectdemos-$module gives the object file $object"
}

# Each entry: module, the program's own source, and the program's expected standard output.
programs=(
    "shape-list:$tests/shape_list_consumer.cpp:$tests/expected/shape-list-consumer.txt"
    "complex-demo:$source_dir/complex/sample/complex.cpp:$tests/../programs/approved/complex-demo.txt"
)
for program in "${programs[@]}"; do
    IFS=: read -r module program_source expected_output <<<"$program"
    output=$("$pkg_config" --cflags --libs "objectdemos-$module") || { fail "pkg-config finds no objectdemos-$module"; continue; }
    mapfile -d '' -t flags < <(shell_words "$output")
    check_flags "$module" "${flags[@]}"
    "$cxx" -std=c++17 "$@" "$program_source" "${flags[@]}" -o "$scratch/$module-app"
    check_prints "$expected_output" "the program linked from objectdemos-$module" "$scratch/$module-app"
done
finish_checks "pkg-config's flags build and run a program with each object module of a moved install"
