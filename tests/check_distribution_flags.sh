#!/usr/bin/env bash
# Builds the deliverables of this source tree the way distributions do, with LTO switched on for
# the whole build, installs them, and checks both installed objects: under GCC each must be a fat
# object (GCC's LTO code beside the machine code), and with every compiler given the module checks
# must pass, plain links included.
#   MODE ipo   configures with -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON
#   MODE flto  configures with CXXFLAGS=-flto=auto in the environment
# Usage: check_distribution_flags.sh SOURCE_DIR GENERATOR MAKE_PROGRAM MODE COMPILER_ID CXX [OTHER_CXX...]
set -euo pipefail
source_dir=$1 generator=$2 make_program=$3 mode=$4 compiler_id=$5
shift 5
tests=$(dirname "${BASH_SOURCE[0]}")
source "$tests/checks.sh"

settings=(-G "$generator" -DCMAKE_MAKE_PROGRAM="$make_program" -DCMAKE_CXX_COMPILER="$1"
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DOBJECTDEMOS_BUILD_TESTS=OFF -DOBJECTDEMOS_BUILD_BENCHMARKS=OFF)
case $mode in
    ipo)
        environment=(env -u CXXFLAGS)
        settings+=(-DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON)
        ;;
    flto) environment=(env CXXFLAGS=-flto=auto) ;;
    *) echo "unknown mode: $mode" >&2; exit 2 ;;
esac
build=$scratch/build
"${environment[@]}" cmake -S "$source_dir" -B "$build" "${settings[@]}" >"$scratch/log" 2>&1 &&
    cmake --build "$build" --config Release >>"$scratch/log" 2>&1 || { cat "$scratch/log"; exit 1; }
install_build "$build"

if [ "$compiler_id" = GNU ]; then
    for object in shape-list.o complex-demo.o; do
        sections=$("${READELF:-readelf}" -SW "$prefix/lib/$object")
        grep -qF '.gnu.lto_' <<<"$sections" || fail "$object holds no LTO code: the $mode build did not reach it"
    done
fi

for cxx in "$@"; do
    "$tests/check_shape_list_module.sh" "$build" "$tests/shape_list_consumer.cpp" "$cxx" || fail "shape-list.o, linked by $cxx"
    "$tests/check_complex_module.sh" "$build" "$source_dir/complex/sample/complex.cpp" \
        "$tests/expected/complex-demo.txt" "$cxx" || fail "complex-demo.o, linked by $cxx"
done
finish_checks "the $mode build installs objects with machine code that $* link plainly"
