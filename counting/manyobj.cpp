/*
 * Keeps one live count for the class, raised by both constructors and lowered by the destructor.
 */
#include "manyobj.h"

#include <iostream>

std::int32_t ManyObj::count = 0;

// The index is read before the increment: with two objects alive, the new one gets 2.
ManyObj::ManyObj() : index(count) {
    ++count;
}

ManyObj::ManyObj(const ManyObj& source) : index(source.index) {
    ++count;
    std::cout << "copy constructor called\n";
}

ManyObj::~ManyObj() {
    std::cout << "destructor called\n";
    --count;
}

std::int32_t ManyObj::getIndex() {
    return index;
}

std::int32_t ManyObj::howMany() noexcept {
    return count;
}
