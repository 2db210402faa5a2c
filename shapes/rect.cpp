#include "rect.h"

Rect::Rect(std::int32_t xPos, std::int32_t yPos, std::int32_t sizeA, std::int32_t sizeB)
    : Shape(xPos, yPos), a(sizeA), b(sizeB) {}

void Rect::draw() {
    writeHeader("Rect::draw() called");
    writeAllFields();
}

void Rect::resize(std::int32_t factor) {
    writeHeader("Rect::resize() called");
    a = wrappingMul(a, factor);
    b = wrappingMul(b, factor);
    writeAllFields();
}

void Rect::rotate(std::int32_t /*angle*/) {
    writeHeader("Rect::rotate() called");
    writeAllFields();
}

void Rect::writeAllFields() const {
    writeFields({{"    aa", a}, {"    bb", b}});
}
