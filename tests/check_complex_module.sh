#!/usr/bin/env bash
# Checks with nm that the installed complex-demo.o defines main and nothing else of its own, and
# leaves exactly the nine operations of Complex unresolved.
# Usage: check_complex_module.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
use_install
object=$libdir/complex-demo.o
[ -f "$includedir/complex/complex.h" ] || fail "complex/complex.h is not installed"

# Strong definitions must be main alone. Weak ones are inline code, allowed only where it is the
# standard library's or the compiler's own (templates, placement new, the terminate helper).
defined=$(nm -C --defined-only --extern-only "$object" | cut -d' ' -f2-)
strong=$(grep -vE '^[WVwv] ' <<<"$defined" | cut -d' ' -f2- || true)
if [ "$strong" != "main" ]; then
    fail "$(printf 'complex-demo.o should define main alone, it defines:\n%s' "$strong")"
fi
foreign='^(std::|__gnu_cxx::|DW\.ref\.|__clang_call_terminate$|operator new\(unsigned long, void\*\)$|operator delete\(void\*, void\*\)$)'
if grep -E '^[WVwv] ' <<<"$defined" | cut -d' ' -f2- | grep -vE "$foreign"; then
    fail "complex-demo.o defines inline code of its own (above)"
fi

expected='Complex::Complex()
Complex::Complex(Complex const&)
Complex::Complex(double)
Complex::Complex(double, double)
Complex::operator+=(Complex const&)
Complex::operator=(Complex const&)
Complex::~Complex()
operator+(Complex const&, Complex const&)
operator<<(std::ostream&, Complex const&)'
unresolved=$(nm -C --undefined-only "$object" | sed -E 's/^ *U //' | grep -E 'Complex' | sed -E 's/std::basic_ostream<char, std::char_traits<char> ?>/std::ostream/g' | LC_ALL=C sort -u)
if [ "$unresolved" != "$(LC_ALL=C sort <<<"$expected")" ]; then
    diff <(LC_ALL=C sort <<<"$expected") <(echo "$unresolved") || true
    fail "complex-demo.o should leave exactly the nine operations of Complex unresolved (diff above)"
fi
finish_checks "complex-demo.o defines main alone and needs the nine operations of Complex"
