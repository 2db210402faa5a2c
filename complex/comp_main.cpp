#include "common/outputcheck.h"

#include <complex/complex.h>

#include <iostream>

// Exercises Complex through construction, assignment, compound and binary addition and output,
// flushing each of its six lines as it ends.
int main() {
    checkOutputAtExit("complex-demo");

    Complex c1;
    Complex c2(2.0);
    Complex c3(1.0, 2.0);
    Complex c4(c3);
    std::cout << "c1=" << c1 << std::endl;
    c1 = c2;
    std::cout << "c1=" << c1 << std::endl;
    std::cout << "c1" // the label in two insertions, on purpose: the same text as "c1="
              << "=" << c1 << std::endl;
    c2 = Complex(3.0);
    c3 += c2;
    c2 += Complex(5.0);
    c4 = c1 + c3;
    std::cout << "c2=" << c2 << std::endl;
    std::cout << "c3=" << c3 << std::endl;
    std::cout << "c4=" << c4 << std::endl;
    return 0;
}
