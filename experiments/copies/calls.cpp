// Passes counter-demo's ManyObj to a function in three ways and marks each call, so that the
// output shows which calls copy the object.
#include "counting/manyobj.h"

#include <iostream>

namespace {

// Receives a copy of the argument, destroyed once the call's full-expression ends.
void byValue(ManyObj /*copy*/) { // NOLINT(performance-unnecessary-value-param): the copy is the point
    std::cout << "  in byValue\n";
}

// Receives a reference to the caller's object: nothing is copied.
void byReference(const ManyObj& /*object*/) {
    std::cout << "  in byReference\n";
}

} // namespace

int main() {
    ManyObj named;
    std::cout << "byValue(named);\n";
    byValue(named);
    std::cout << "byValue(ManyObj{});\n";
    byValue(ManyObj{});
    std::cout << "byReference(named);\n";
    byReference(named);
    std::cout << "return 0;\n";
    return 0;
}
