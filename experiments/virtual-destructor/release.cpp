// Releases a shape through a pointer to its base, as the program's own list would if it released
// its shapes. Without a virtual destructor in Shape, this is undefined behaviour for every shape.
#include "release.h"

void release(Shape* shape) {
    delete shape;
}
