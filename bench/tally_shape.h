#pragma once

#include <shapes/shape.h>

#include <cstdint>

// A shape whose draw counts its calls in the shape itself: the virtual call of shapes-demo's walk,
// through Shape into another file, as Circle::draw is, with an effect that the optimiser must keep
// and the benchmark checks, and no output.
class TallyShape : public Shape {
public:
    // Places the shape at the origin; it has no size fields.
    TallyShape() noexcept;

    void draw() override;
    void resize(std::int32_t factor) override;
    void rotate(std::int32_t angle) override;

    // Returns how many times draw ran since the last reset.
    [[nodiscard]] std::int64_t draws() const noexcept { return count; }
    // Sets the count of draws to zero.
    void reset() noexcept { count = 0; }

private:
    std::int64_t count = 0;
};
