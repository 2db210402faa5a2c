#include <shapes/shape.h>

#include "fields.h"

#include <iostream>

Shape::Shape(std::int32_t xPos, std::int32_t yPos) : x(xPos), y(yPos) {}

void Shape::move(std::int32_t dx, std::int32_t dy) {
    x = fields::wrappingAdd(x, dx);
    y = fields::wrappingAdd(y, dy);
    // The header's newline belongs to the literal: the header is flushed with the first field line.
    std::cout << "Shape::move called:\n";
    fields::writePosition(x, y);
}
