// An implementation of Complex that writes one line for each call it receives, naming the
// objects it works on; operator+ is defined in a file of its own, in two forms.
#include "trace.h"

#include <complex/complex.h>

#include <iostream>
#include <map>
#include <ostream>

namespace {

// Returns the table of live objects and their names, and the last name given.
std::map<const void*, int>& names() {
    static std::map<const void*, int> table;
    return table;
}
int lastName = 0;

} // namespace

int traceBirth(const void* object) {
    names()[object] = ++lastName;
    return lastName;
}

int traceName(const void* object) {
    const auto found = names().find(object);
    return found == names().end() ? 0 : found->second;
}

int traceDeath(const void* object) {
    const int name = traceName(object);
    names().erase(object);
    return name;
}

Complex::Complex() : real(0.0), imag(0.0) {
    std::cout << "  Complex() makes #" << traceBirth(this) << "\n";
}

Complex::Complex(double re) : real(re), imag(0.0) {
    std::cout << "  Complex(double) makes #" << traceBirth(this) << "\n";
}

Complex::Complex(double re, double im) : real(re), imag(im) {
    std::cout << "  Complex(double, double) makes #" << traceBirth(this) << "\n";
}

Complex::Complex(const Complex& other) : real(other.real), imag(other.imag) {
    std::cout << "  Complex(const Complex&) makes #" << traceBirth(this) << " from #" << traceName(&other) << "\n";
}

Complex& Complex::operator=(const Complex& other) {
    real = other.real;
    imag = other.imag;
    std::cout << "  operator= gives #" << traceName(this) << " the value of #" << traceName(&other) << "\n";
    return *this;
}

Complex& Complex::operator+=(const Complex& other) {
    real += other.real;
    imag += other.imag;
    std::cout << "  operator+= adds #" << traceName(&other) << " to #" << traceName(this) << "\n";
    return *this;
}

Complex::~Complex() {
    std::cout << "  ~Complex() ends #" << traceDeath(this) << "\n";
}

std::ostream& operator<<(std::ostream& out, const Complex& value) {
    return out << '(' << value.real << ',' << value.imag << ')';
}
