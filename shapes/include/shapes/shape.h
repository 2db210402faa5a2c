#pragma once

#include <cstdint>

// An abstract shape at a position; each subclass adds its size fields and writes its own reports.
class Shape {
public:
    // Writes the shape's report.
    virtual void draw() = 0;
    // Writes the report's header line, multiplies every size field by the factor, then writes
    // the field lines with the new values.
    virtual void resize(std::int32_t factor) = 0;
    // Writes the report; the angle is ignored and nothing changes.
    virtual void rotate(std::int32_t angle) = 0;

    // Shifts the position by the offsets, then writes the new position.
    void move(std::int32_t dx, std::int32_t dy);

protected:
    // Stores the position; the size fields belong to the subclass.
    Shape(std::int32_t xPos, std::int32_t yPos);

    std::int32_t x;
    std::int32_t y;
};
