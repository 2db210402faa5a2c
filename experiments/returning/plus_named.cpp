// Complex's addition, traced: its two files differ in their return statement alone.
#include "trace.h"

#include <complex/complex.h>

#include <iostream>

Complex operator+(const Complex& lhs, const Complex& rhs) {
    std::cout << "  operator+ adds #" << traceName(&lhs) << " and #" << traceName(&rhs) << "\n";
    return Complex(lhs.real + rhs.real, lhs.imag + rhs.imag);
}
