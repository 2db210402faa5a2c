#pragma once

#include <iosfwd>

// A complex number held as its real and imaginary parts. This header only declares the class:
// a program that uses it links an implementation of every operation below.
//
// The two double members are fixed by complex-demo.o: its main reserves the storage of every
// Complex on its own stack, sized and laid out by this declaration. An implementation defines
// the operations and is compiled with this very declaration: one compiled with another (a
// member added, removed or reordered) breaks the one-definition rule, and the program's
// behaviour is undefined, with no diagnostic required. It still links; an added member, for
// one, makes the implementation write past the storage the driver reserved.
class Complex {
public:
    // Makes the value zero.
    Complex();
    // Makes a value with the given real part and no imaginary part.
    explicit Complex(double re);
    // Makes the value re + im i.
    Complex(double re, double im);
    // Copies the other value, which is left unchanged.
    Complex(const Complex& other);
    // Takes the other value.
    Complex& operator=(const Complex& other);
    // Adds the other value into this one.
    Complex& operator+=(const Complex& other);
    // Releases the value.
    ~Complex();

private:
    double real;
    double imag;

    friend Complex operator+(const Complex& lhs, const Complex& rhs);
    friend std::ostream& operator<<(std::ostream& out, const Complex& value);
};

// Returns the sum of both values as a new value; both operands are left unchanged.
Complex operator+(const Complex& lhs, const Complex& rhs);

// Writes the value to the stream and returns the stream.
std::ostream& operator<<(std::ostream& out, const Complex& value);
