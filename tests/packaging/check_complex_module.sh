#!/usr/bin/env bash
# Checks with nm that the installed complex-demo.o defines main and nothing else of its own, and
# leaves exactly the nine operations of Complex unresolved, and with readelf that main is there
# as machine code. Given an implementation of Complex, it then links the object with it by a
# plain link by CXX and compares what the program prints.
# Usage: check_complex_module.sh [COMPLEX_SOURCE EXPECTED_OUTPUT CXX [FLAGS...]]
set -euo pipefail
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
install_build ObjectDemos_Development
object=$libdir/complex-demo.o
[ -f "$includedir/complex/complex.h" ] || fail "complex/complex.h is not installed"

# Succeeds when the weak symbol given is type information that clang's -fsanitize=function adds
# for the type of each function it instruments ("typeinfo for void (char const*)"). It is the
# compiler's own only while the function type names fundamental and standard types alone: a type
# of the module's own in it would make it a definition of the module's own.
sanitizer_typeinfo() {
    local type word
    type=$(sed -nE 's/^typeinfo (name )?for (.*\)( noexcept)?)$/\2/p' <<<"$1")
    [ -n "$type" ] || return 1
    for word in $(grep -oE '[[:alpha:]_][[:alnum:]_]*(::[[:alpha:]_][[:alnum:]_]*)*' <<<"$type"); do
        case $word in
            std::* | void | bool | char | wchar_t | char8_t | char16_t | char32_t | signed | unsigned | short | int | \
                long | float | double | const | volatile | noexcept) ;;
            *) return 1 ;;
        esac
    done
}

# Strong definitions must be main alone. Weak ones are inline code or data, allowed only where it
# is the standard library's or the compiler's own (templates, placement new, the terminate helper,
# the sanitizer's type information).
defined=$(nm -C --defined-only --extern-only "$object" | cut -d' ' -f2-)
strong=$(grep -vE '^[WVwv] ' <<<"$defined" | cut -d' ' -f2- || true)
if [ "$strong" != "main" ]; then
    fail "$(printf 'complex-demo.o should define main alone, it defines:\n%s' "$strong")"
fi
foreign='^(std::|__gnu_cxx::|DW\.ref\.|__clang_call_terminate$|operator new\(unsigned long, void\*\)$|operator delete\(void\*, void\*\)$)'
own=
while IFS= read -r symbol; do
    sanitizer_typeinfo "$symbol" || own+="$symbol"$'\n'
done < <(grep -E '^[WVwv] ' <<<"$defined" | cut -d' ' -f2- | grep -vE "$foreign" || true)
if [ -n "$own" ]; then
    printf '%s' "$own"
    fail "complex-demo.o defines inline code or data of its own (above)"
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
check_plain_object "$object"
code=$(machine_code_functions "$object") || fail "complex-demo.o cannot be read as an ELF object"
grep -qxF main <<<"$code" || fail "complex-demo.o holds no machine code for main"

linked=
if [ "$#" -ne 0 ]; then
    sample=$1 expected_output=$2 cxx=$3
    shift 3
    "$cxx" -std=c++17 "$@" -I"$includedir" "$sample" "$object" -o "$scratch/complex-demo"
    check_prints "$expected_output" "complex-demo.o linked by $cxx" "$scratch/complex-demo"
    linked=", and a plain link by $cxx runs"
fi
finish_checks "complex-demo.o defines main alone and needs the nine operations of Complex$linked"
