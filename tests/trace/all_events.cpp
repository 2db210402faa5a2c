// Makes a Tracked object in every way that the trace tool must see: a static object, automatic
// ones, a copy, a move, both assignments, a temporary, a by-value parameter, a returned object
// with and without elision, one on the free store, and one that an exception's unwinding destroys.
#include "tests/trace/tracked.h"

#include <stdexcept>
#include <utility>

namespace {

Tracked global(1);

// Takes its parameter by value: the caller makes it and destroys it.
int byValue(Tracked parameter) { // NOLINT(performance-unnecessary-value-param): the copy is the point
    return parameter.value();
}

// Returns a prvalue: the caller's object is made in place, with no copy or move.
Tracked elided() {
    storage = "automatic";
    return Tracked(7);
}

// Returns one of two named objects, which no compiler can build in the caller's place: a move.
Tracked notElided(bool first) {
    storage = "automatic";
    Tracked one(1);
    Tracked two(2);
    if (first) {
        return one;
    }
    return two;
}

// Throws while an object of its scope is alive, which the unwinding destroys.
void throwing() {
    storage = "automatic";
    const Tracked doomed(9);
    throw std::runtime_error("unwound");
}

} // namespace

int main() {
    storage = "automatic";
    Tracked local;
    Tracked copy(local);
    Tracked moved(std::move(copy));
    copy = local;
    moved = Tracked(3); // a temporary, moved from, then destroyed
    int sum = byValue(local);
    Tracked made = elided();
    Tracked chosen = notElided(sum == 0);
    storage = "dynamic";
    auto* onTheFreeStore = new Tracked("on the free store");
    delete onTheFreeStore;
    storage = "automatic";
    try {
        throwing();
    } catch (const std::runtime_error&) {
        sum += 1;
    }
    return made.value() + chosen.value() + sum == 0 ? 1 : 0;
}
