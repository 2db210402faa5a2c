#include "triangle.h"

Triangle::Triangle(std::int32_t xPos, std::int32_t yPos, std::int32_t sizeA, std::int32_t sizeB)
    : Shape(xPos, yPos), a(sizeA), b(sizeB) {}

void Triangle::draw() {
    writeHeader("Triangle::draw() called");
    writeAllFields();
}

void Triangle::resize(std::int32_t factor) {
    writeHeader("Triangle::resize() called");
    a = wrappingMul(a, factor);
    b = wrappingMul(b, factor);
    writeAllFields();
}

void Triangle::rotate(std::int32_t /*angle*/) {
    writeHeader("Triangle::rotate() called");
    writeAllFields();
}

void Triangle::writeAllFields() const {
    writeFields({{"    aa", a}, {"    bb", b}});
}
