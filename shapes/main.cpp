#include "circle.h"
#include "rect.h"
#include "common/outputcheck.h"
#include <shapes/listshapes.h>

// Puts two circles and a rectangle in a list and draws each through the Shape interface.
// The shapes and the list's nodes stay allocated until the process ends.
int main() {
    checkOutputAtExit("shapes-demo");

    ListShapes shapes;
    shapes.addShape(new Circle(5, 4, 9));
    shapes.addShape(new Circle(1, 2, 3));
    shapes.addShape(new Rect(1, 4, 9, 8));

    for (ListShapes::Iterator it = shapes.begin(); it != shapes.end(); ++it) {
        (*it)->draw();
    }
    return 0;
}
