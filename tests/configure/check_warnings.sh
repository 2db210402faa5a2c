#!/usr/bin/env bash
# Compiles a probe with the build's compiler and the project's warning flags alone, as every target
# of the project gets them, and checks that each flag still warns of the slip that the probe makes
# for it: the probe's line marked "// FLAG: NAME..." must draw a warning that names one of the
# NAMEs, the diagnostics by which the compilers report that flag's finding. A flag that one of the
# compilers does not have (GCC's own), or that warns of nothing on this platform (GCC's
# -Wcast-align on x86-64), is checked where it can warn.
# Usage: check_warnings.sh CXX COMPILER_ID FLAGS   (FLAGS: the project's flags, separated by ;)
set -euo pipefail
cxx=$1 compiler_id=$2
IFS=';' read -ra flags <<<"$3"
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

cat >"$scratch/probe.cpp" <<'CPP'
#include <cstdio>

#if OBJECTDEMOS_NEVER_DEFINED // -Wundef: -Wundef
#endif

// A slip whose parts each compiler reports at another place stands on one line.
struct Base { virtual ~Base() = default; virtual void act(int) {} }; struct Derived : Base { void act(double) {} }; // -Woverloaded-virtual: -Woverloaded-virtual

double promoted(float value) {
    return value * 2.0; // -Wdouble-promotion: -Wdouble-promotion
}

int probe(int number, const char* format, int unused) { // -Wextra: -Wunused-parameter
    int unusedLocal = 0;                   // -Wall: -Wunused-variable
    short narrow = number;                 // -Wconversion: -Wconversion -Wimplicit-int-conversion
    unsigned sign = number;                // -Wsign-conversion: -Wsign-conversion
    int oldCast = (int)promoted(1.0F);     // -Wold-style-cast: -Wold-style-cast
    int same = static_cast<int>(number);   // -Wuseless-cast: -Wuseless-cast
    char bytes[8] = {};
    int* misaligned = (int*)(bytes + 1);   // -Wcast-align: -Wcast-align
    std::printf(format, number);           // -Wformat=2: -Wformat-nonliteral
    int lengths[number];                   // -Wpedantic: -Wvla -Wvla-extension
    lengths[0] = 0;
    {
        int number = 1;                    // -Wshadow: -Wshadow
        sign += static_cast<unsigned>(number);
    }
    if (number > 1) {
        sign = 1;
    } else if (number > 1) {               // -Wduplicated-cond: -Wduplicated-cond
        sign = 2;
    }
    if (number > 2) { sign = 3; } else { sign = 3; } // -Wduplicated-branches: -Wduplicated-branches
    bool twice = number == 3 && number == 3; // -Wlogical-op: -Wlogical-op
    switch (number) { case 1: sign = 4; case 2: sign = 5; break; default: break; } // -Wimplicit-fallthrough: -Wimplicit-fallthrough -Wimplicit-fallthrough=
    return narrow + oldCast + same + *misaligned + lengths[0] + static_cast<int>(sign) + twice +
           *static_cast<int*>(nullptr);    // -Wnull-dereference: -Wnull-dereference
}
CPP
# GCC reports some findings only once it optimises.
"$cxx" -std=c++17 -O2 "${flags[@]}" -c "$scratch/probe.cpp" -o "$scratch/probe.o" >"$scratch/log" 2>&1 || true
checked=()
while IFS=: read -r line flag names; do
    case "$compiler_id:$flag" in
        Clang:-Wduplicated-cond | Clang:-Wduplicated-branches | Clang:-Wlogical-op | Clang:-Wuseless-cast | GNU:-Wcast-align)
            continue ;;
    esac
    pattern=$(sed -E 's/^ +//; s/ +$//; s/ +/|/g' <<<"$names")
    if ! grep -qE "probe\\.cpp:$line:[0-9]+: warning: .*\\[($pattern)\\]" "$scratch/log"; then
        fail "the project's warnings no longer include $flag: nothing warns of the probe's line $line ($(sed -n "${line}p" "$scratch/probe.cpp" | sed -E 's/ *\/\/.*//; s/^ +//'))"
    fi
    checked+=("$flag")
done < <(grep -nE '// -W[a-z0-9=-]+:' "$scratch/probe.cpp" | sed -E 's|^([0-9]+):.*// (-W[a-z0-9=-]+): (.*)$|\1:\2:\3|')
[ "${#checked[@]}" -gt 0 ] || fail "the probe checked no flag"
[ "$failures" -eq 0 ] || { echo "the compiler said:"; cat "$scratch/log"; }
finish_checks "each of the project's warnings that $cxx can give warns of its slip: ${checked[*]}"
