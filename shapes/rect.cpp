/*
 * Writes a rectangle's reports to standard output: draw, resize and rotate each print their own
 * header, then share writeFields for the field lines.
 */
#include "rect.h"

#include "fields.h"

#include <iostream>

Rect::Rect(std::int32_t xPos, std::int32_t yPos, std::int32_t sizeA, std::int32_t sizeB)
    : Shape(xPos, yPos), a(sizeA), b(sizeB) {}

void Rect::draw() {
    std::cout << "Rect::draw() called" << std::endl;
    writeFields();
}

void Rect::resize(std::int32_t factor) {
    std::cout << "Rect::resize() called" << std::endl;
    // Sides 9 and 8 with factor 2 become 18 and 16.
    a = fields::wrappingMul(a, factor);
    b = fields::wrappingMul(b, factor);
    writeFields();
}

void Rect::rotate(std::int32_t /*angle*/) {
    std::cout << "Rect::rotate() called" << std::endl;
    writeFields();
}

void Rect::writeFields() const {
    fields::writePosition(x, y);
    fields::writeLine("    aa", a);
    fields::writeLine("    bb", b);
}
