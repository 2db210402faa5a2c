#!/usr/bin/env bash
# Builds the object modules of this source tree the way distributions do, with LTO switched on for
# the whole build, installs their development files, and checks both installed objects: each must
# hold ordinary machine code alone, no LTO code of any compiler, and with every compiler given the
# module checks must pass, plain links included. With the fat objects asked for, under GCC each
# must hold GCC's LTO code beside the machine code.
#   MODE ipo   configures with -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON
#   MODE flto  configures with CXXFLAGS=-flto=auto in the environment
#   MODE fat   configures with -DOBJECTDEMOS_FAT_LTO_OBJECTS=ON and CXXFLAGS=-flto=auto
# Usage: check_distribution_flags.sh SOURCE_DIR MODE COMPILER_ID CXX [OTHER_CXX...]
set -euo pipefail
source_dir=$1 mode=$2 compiler_id=$3
shift 3
tests=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=../checks.sh
source "$tests/../checks.sh"

settings=(-DCMAKE_BUILD_TYPE=Release -DOBJECTDEMOS_BUILD_TESTS=OFF -DOBJECTDEMOS_BUILD_BENCHMARKS=OFF
    -DCMAKE_INSTALL_LIBDIR="$OBJECTDEMOS_LIBDIR" -DCMAKE_INSTALL_INCLUDEDIR="$OBJECTDEMOS_INCLUDEDIR")
unset CXXFLAGS
case $mode in
    ipo) settings+=(-DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON) ;;
    flto) export CXXFLAGS=-flto=auto ;;
    fat) settings+=(-DOBJECTDEMOS_FAT_LTO_OBJECTS=ON) && export CXXFLAGS=-flto=auto ;;
    *) echo "unknown mode: $mode" >&2; exit 2 ;;
esac
build=$scratch/build
# The objects, their headers and their packages alone: the programs play no part in what is checked.
build_and_test "$source_dir" "$build" --target objectdemos_shape_list --target objectdemos_complex_demo "${settings[@]}"
unset CXXFLAGS
# This build is the one under test here, and in the module checks, which install it themselves.
export OBJECTDEMOS_BUILD_DIR=$build
install_build ObjectDemos_Development

if [ "$mode" = fat ]; then
    export OBJECTDEMOS_FAT_LTO_OBJECTS=ON
    for object in shape-list.o complex-demo.o; do
        lto=$(lto_sections "$libdir/$object") || { fail "$object cannot be read as an ELF object"; continue; }
        [ "$compiler_id" != GNU ] || grep -qF '.gnu.lto_' <<<"$lto" ||
            fail "$object holds no LTO code: the fat objects were asked for"
    done
else
    # The module checks below fail on any LTO code in the objects.
    export OBJECTDEMOS_FAT_LTO_OBJECTS=OFF
fi

for cxx in "$@"; do
    "$tests/check_shape_list_module.sh" "$tests/shape_list_consumer.cpp" "$cxx" || fail "shape-list.o, linked by $cxx"
    "$tests/check_complex_module.sh" "$source_dir/complex/sample/complex.cpp" \
        "$tests/../programs/approved/complex-demo.txt" "$cxx" || fail "complex-demo.o, linked by $cxx"
done
finish_checks "the $mode build installs objects with machine code that $* link plainly"
