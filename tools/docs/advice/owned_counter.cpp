// What the counter-demo page advises for an object that a pointer owns: a std::unique_ptr, made by
// std::make_unique, whose destructor deletes the object however its block is left. The page quotes
// this file; the build compiles it, so that the advice always compiles.
#include "counting/manyobj.h"

#include <iostream>
#include <memory>

int main() {
    {
        const std::unique_ptr<ManyObj> first = std::make_unique<ManyObj>();
        std::cout << ManyObj::howMany() << " alive\n";
    } // Leaving the block, first's destructor deletes the ManyObj.
    std::cout << ManyObj::howMany() << " alive\n";
    return 0;
}
