// An implementation of Complex whose output operator fails the stream without any system error,
// as an inserter that cannot format its value does: it sets failbit and writes nothing.
#include <complex/complex.h>

#include <ios>
#include <ostream>

Complex::Complex() : real(0.0), imag(0.0) {}

Complex::Complex(double re) : real(re), imag(0.0) {}

Complex::Complex(double re, double im) : real(re), imag(im) {}

Complex::Complex(const Complex& other) = default;

Complex& Complex::operator=(const Complex& other) = default;

Complex& Complex::operator+=(const Complex& other) {
    real += other.real;
    imag += other.imag;
    return *this;
}

Complex::~Complex() = default;

Complex operator+(const Complex& lhs, const Complex& rhs) {
    return {lhs.real + rhs.real, lhs.imag + rhs.imag};
}

std::ostream& operator<<(std::ostream& out, const Complex& /*value*/) {
    out.setstate(std::ios_base::failbit);
    return out;
}
