/*
 * Prints one line through report for each construction, assignment and destruction, once number
 * holds its value.
 */
#include "tests/trace/tracked.h"

#include <cstdio>
#include <cstring>

// Each constructor that sets number copies this pointer into where, so it must be set before the
// object is made.
const char* storage = "static";

// Delegates: one object, one construction, though two constructors run.
Tracked::Tracked() : Tracked(0) {}

Tracked::Tracked(int value) : number(value) {
    report("construct", nullptr);
}

Tracked::Tracked(const char* label) : number(static_cast<int>(std::strlen(label))) {
    report("construct", nullptr);
}

// Takes where from storage, not from other, since the copy may live elsewhere.
Tracked::Tracked(const Tracked& other) : number(other.number) {
    report("copy-construct", &other);
}

Tracked::Tracked(Tracked&& other) noexcept : number(other.number) {
    report("move-construct", &other);
}

Tracked& Tracked::operator=(const Tracked& other) {
    if (this != &other) {
        number = other.number;
    }
    // Stands outside the check, so self-assignment still prints its line, with the same address
    // twice.
    report("copy-assign", &other);
    return *this;
}

Tracked& Tracked::operator=(Tracked&& other) noexcept {
    number = other.number;
    report("move-assign", &other);
    return *this;
}

Tracked::~Tracked() {
    report("destroy", nullptr);
}

void Tracked::report(const char* event, const Tracked* source) const {
    if (source == nullptr) {
        std::printf("%s %s %p\n", event, where, static_cast<const void*>(this));
    } else {
        std::printf("%s %s %p %p\n", event, where, static_cast<const void*>(this), static_cast<const void*>(source));
    }
}
