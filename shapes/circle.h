#pragma once

#include <shapes/shape.h>

// A circle of radius r around its position.
class Circle : public Shape {
public:
    // Places the shape and sets its size fields.
    Circle(std::int32_t xPos, std::int32_t yPos, std::int32_t radius);

    void draw() override;
    void resize(std::int32_t factor) override;
    void rotate(std::int32_t angle) override;

private:
    // Writes the field lines of a report: the position, then the size fields.
    void writeFields() const;

    std::int32_t r;
};
