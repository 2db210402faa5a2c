#include "shape.h"

#include <iostream>

namespace {

// Writes "    LL = value" and ends the line with std::endl.
void writeFieldLine(const char* label, std::int32_t value) {
    std::cout << label << " = " << value << std::endl;
}

// Converts the low 32 bits of a wrapped result back to a signed value.
std::int32_t toSigned(std::uint32_t bits) {
    return static_cast<std::int32_t>(bits);
}

// Returns a + b wrapped to 32 bits, as a plain machine addition gives it.
std::int32_t wrappingAdd(std::int32_t a, std::int32_t b) {
    return toSigned(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

} // namespace

Shape::Shape(std::int32_t xPos, std::int32_t yPos) : x(xPos), y(yPos) {}

void Shape::move(std::int32_t dx, std::int32_t dy) {
    x = wrappingAdd(x, dx);
    y = wrappingAdd(y, dy);
    std::cout << "Shape::move called:\n";
    writeFieldLine("    xx", x);
    writeFieldLine("    yy", y);
}

void Shape::writeHeader(const char* header) {
    std::cout << header << std::endl;
}

void Shape::writeFields(std::initializer_list<Field> sizes) const {
    writeFieldLine("    xx", x);
    writeFieldLine("    yy", y);
    for (const Field& field : sizes) {
        writeFieldLine(field.label, field.value);
    }
}

std::int32_t Shape::wrappingMul(std::int32_t value, std::int32_t factor) {
    return toSigned(static_cast<std::uint32_t>(value) * static_cast<std::uint32_t>(factor));
}
