// Prints the size and the alignment of each shape class, as the compiler that builds this file
// lays them out for its target.
#include "shapes/circle.h"
#include "shapes/rect.h"
#include "shapes/triangle.h"

#include <cstddef>
#include <cstdio>

namespace {

// Prints one class's line: its name, its size and its alignment in bytes.
void report(const char* name, std::size_t size, std::size_t alignment) {
    std::printf("%-9s sizeof %2zu  alignof %zu\n", name, size, alignment);
}

} // namespace

int main() {
    report("Shape", sizeof(Shape), alignof(Shape));
    report("Circle", sizeof(Circle), alignof(Circle));
    report("Triangle", sizeof(Triangle), alignof(Triangle));
    report("Rect", sizeof(Rect), alignof(Rect));
    return 0;
}
