#!/usr/bin/env bash
# Installs the build into a scratch prefix and moves the install elsewhere, then builds a program
# against each object module the way a build without CMake does, with the flags that pkg-config
# gives for objectdemos-shape-list and objectdemos-complex-demo, and runs it.
# Usage: check_pkg_config.sh BUILD_DIR SOURCE_DIR LIBDIR PKG_CONFIG CXX [FLAGS...]
#   LIBDIR is the install's library directory, relative to its prefix.
set -euo pipefail
build=$1 source_dir=$2 libdir=$3 pkg_config=$4 cxx=$5
shift 5
tests=$(dirname "${BASH_SOURCE[0]}")
source "$tests/checks.sh"
install_build "$build"
moved=$scratch/moved
mv "$prefix" "$moved"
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
    [ "$include" = "$moved/include" ] || fail "objectdemos-$module gives the include directory $include"
    [ "$object" = "$moved/$libdir/$module.o" ] || fail "objectdemos-$module gives the object file $object"
}

# Each entry: module, the program's own source, and the program's expected standard output.
programs=(
    "shape-list:$tests/shape_list_consumer.cpp:$tests/expected/shape-list-consumer.txt"
    "complex-demo:$source_dir/complex/sample/complex.cpp:$tests/expected/complex-demo.txt"
)
for program in "${programs[@]}"; do
    IFS=: read -r module program_source expected_output <<<"$program"
    flags=$("$pkg_config" --cflags --libs "objectdemos-$module") || { fail "pkg-config finds no objectdemos-$module"; continue; }
    # shellcheck disable=SC2086 # the flags are words, as in a makefile's $(shell pkg-config ...)
    check_flags "$module" $flags
    # shellcheck disable=SC2086
    "$cxx" -std=c++17 "$@" "$program_source" $flags -o "$scratch/$module-app"
    "$scratch/$module-app" >"$scratch/out"
    diff "$expected_output" "$scratch/out" || fail "the program linked from objectdemos-$module printed the wrong lines (diff above)"
done
finish_checks "pkg-config's flags build and run a program with each object module of a moved install"
