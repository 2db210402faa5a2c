// An example implementation of Complex, linked with the driver module to make a runnable
// complex-demo. It stores both parts, adds part by part and prints a value as (re,im),
// the text that std::complex<double> prints.
#include <complex/complex.h>

#include <ostream>
#include <sstream>

// complex-demo.o sizes every Complex as two doubles; an implementation must not differ.
static_assert(sizeof(Complex) == 2 * sizeof(double), "Complex must hold exactly its two double parts");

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

std::ostream& operator<<(std::ostream& out, const Complex& value) {
    // Formatted as a whole, so that a field width applies to the whole value.
    std::ostringstream text;
    text.flags(out.flags());
    text.imbue(out.getloc());
    text.precision(out.precision());
    text << '(' << value.real << ',' << value.imag << ')';
    return out << text.str();
}
