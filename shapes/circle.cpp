#include "circle.h"

Circle::Circle(std::int32_t xPos, std::int32_t yPos, std::int32_t radius) : Shape(xPos, yPos), r(radius) {}

void Circle::draw() {
    writeHeader("Circle::draw() called");
    writeAllFields();
}

void Circle::resize(std::int32_t factor) {
    writeHeader("Circle::resize() called");
    r = wrappingMul(r, factor);
    writeAllFields();
}

void Circle::rotate(std::int32_t /*angle*/) {
    writeHeader("Circle::rotate() called");
    writeAllFields();
}

void Circle::writeAllFields() const {
    writeFields({{"    rr", r}});
}
