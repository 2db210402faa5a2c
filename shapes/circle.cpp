/*
 * Writes a heading and then the current fields for every operation on a circle; only resizing
 * changes a field, and it does so before the fields are written.
 */
#include "circle.h"

#include "fields.h"

#include <iostream>

Circle::Circle(std::int32_t xPos, std::int32_t yPos, std::int32_t radius) : Shape(xPos, yPos), r(radius) {}

void Circle::draw() {
    std::cout << "Circle::draw() called" << std::endl;
    writeFields();
}

void Circle::resize(std::int32_t factor) {
    std::cout << "Circle::resize() called" << std::endl;
    // Wraps instead of overflowing, which would be undefined for signed operands: 65536 times
    // 65536 gives 0.
    r = fields::wrappingMul(r, factor);
    writeFields();
}

void Circle::rotate(std::int32_t /*angle*/) {
    std::cout << "Circle::rotate() called" << std::endl;
    writeFields();
}

void Circle::writeFields() const {
    fields::writePosition(x, y);
    fields::writeLine("    rr", r);
}
