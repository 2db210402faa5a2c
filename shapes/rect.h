#pragma once

#include <shapes/shape.h>

// A rectangle with the sides a and b at its position.
class Rect : public Shape {
public:
    // Places the shape and sets its size fields.
    Rect(std::int32_t xPos, std::int32_t yPos, std::int32_t sizeA, std::int32_t sizeB);

    void draw() override;
    void resize(std::int32_t factor) override;
    void rotate(std::int32_t angle) override;

private:
    // Writes the field lines of a report: the position, then the size fields.
    void writeFields() const;

    std::int32_t a;
    std::int32_t b;
};
