#pragma once

#include <cstdint>
#include <initializer_list>

// An abstract shape at a position; subclasses add their size fields and reports.
class Shape {
public:
    // Writes the shape's report.
    virtual void draw() = 0;
    // Multiplies every size field by the factor, then writes the report.
    virtual void resize(std::int32_t factor) = 0;
    // Writes the report; the angle is ignored and nothing changes.
    virtual void rotate(std::int32_t angle) = 0;

    // Shifts the position by the offsets, then writes the new position.
    void move(std::int32_t dx, std::int32_t dy);

protected:
    // Stores the position; the size fields belong to the subclass.
    Shape(std::int32_t xPos, std::int32_t yPos);

    // One labelled size field of a report.
    struct Field {
        const char* label;
        std::int32_t value;
    };

    // Writes a report's header line, flushed.
    static void writeHeader(const char* header);
    // Writes the position lines, then the given size fields, each line flushed.
    void writeFields(std::initializer_list<Field> sizes) const;

    // Returns value * factor wrapped to 32 bits, as a plain machine multiplication gives it.
    static std::int32_t wrappingMul(std::int32_t value, std::int32_t factor);

    std::int32_t x;
    std::int32_t y;
};
