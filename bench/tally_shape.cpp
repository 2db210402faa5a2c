/*
 * Counts draws in the object itself and ignores resizing and rotation.
 */
#include "bench/tally_shape.h"

TallyShape::TallyShape() noexcept : Shape(0, 0) {}

void TallyShape::draw() {
    ++count;
}

void TallyShape::resize(std::int32_t /*factor*/) {}

void TallyShape::rotate(std::int32_t /*angle*/) {}
