#pragma once

#include <shapes/shape.h>

// Deletes the shape through its base class.
void release(Shape* shape);
