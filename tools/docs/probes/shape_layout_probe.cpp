// Compiled with debug information by the layout checks, so that the compiler describes the
// shape classes as it lays them out: fields with offsets and sizes, virtual functions with slots.
#include "shapes/circle.h"
#include "shapes/rect.h"
#include "shapes/triangle.h"

// Names every shape class, so that each is described in full.
void describeShapes(Circle& circle, Triangle& triangle, Rect& rect);
void describeShapes(Circle& /*circle*/, Triangle& /*triangle*/, Rect& /*rect*/) {}
