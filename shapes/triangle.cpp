/*
 * Keeps two size fields beside the inherited position and reports them on standard output; draw,
 * resize and rotate all end in writeFields, but only resize changes a value.
 */
#include "triangle.h"

#include "fields.h"

#include <iostream>

Triangle::Triangle(std::int32_t xPos, std::int32_t yPos, std::int32_t sizeA, std::int32_t sizeB)
    : Shape(xPos, yPos), a(sizeA), b(sizeB) {}

void Triangle::draw() {
    std::cout << "Triangle::draw() called" << std::endl;
    writeFields();
}

void Triangle::resize(std::int32_t factor) {
    std::cout << "Triangle::resize() called" << std::endl;
    a = fields::wrappingMul(a, factor);
    b = fields::wrappingMul(b, factor);
    writeFields();
}

void Triangle::rotate(std::int32_t /*angle*/) {
    std::cout << "Triangle::rotate() called" << std::endl;
    writeFields();
}

void Triangle::writeFields() const {
    // The position is read here, so a report after move shows the shifted one.
    fields::writePosition(x, y);
    fields::writeLine("    aa", a);
    fields::writeLine("    bb", b);
}
