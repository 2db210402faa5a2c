// Makes a Circle and releases it through a Shape*.
#include "release.h"
#include "shapes/circle.h"

int main() {
    release(new Circle(5, 4, 9));
    return 0;
}
