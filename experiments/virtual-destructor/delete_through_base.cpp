// Deletes a Circle through a pointer to its base, as the program's own list would if it released
// its shapes. Without a virtual destructor in Shape this is undefined behaviour.
#include "shapes/circle.h"

int main() {
    Shape* shape = new Circle(5, 4, 9);
    delete shape;
    return 0;
}
