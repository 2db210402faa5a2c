// A program of its own that links the installed list module alone: it stores shape pointers
// that it never dereferences, so the module is all it needs besides the declaration of Shape.
// It walks the list by hand and through std::distance and std::find.
#include <shapes/listshapes.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <iterator>

namespace {

// Returns a distinct, never dereferenced Shape pointer for each slot of the storage.
Shape* tag(unsigned char* slot) {
    return reinterpret_cast<Shape*>(slot); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast): only compared
}

} // namespace

int main() {
    std::array<unsigned char, 3> storage{};
    ListShapes list;
    if (list.begin() != list.end() || *list.begin() != nullptr) {
        std::puts("a new list is not empty");
        return 1;
    }
    for (unsigned char& slot : storage) {
        list.addShape(tag(&slot));
    }
    list.addShape(nullptr);

    const std::array<Shape*, 4> expected = {nullptr, tag(&storage.at(2)), tag(&storage.at(1)), tag(&storage.at(0))};
    std::size_t position = 0;
    // cppcheck-suppress postfixOperator ; both increments are part of the interface being linked
    for (ListShapes::Iterator it = list.begin(); it != list.end(); it++) {
        if (position >= expected.size() || *it != expected.at(position)) {
            std::printf("wrong shape at position %zu\n", position);
            return 1;
        }
        ListShapes::Iterator copy(it);
        copy = it;
        // cppcheck-suppress knownConditionTrueFalse ; checks the linked copy operations
        if (!(copy == it)) {
            std::puts("a copied iterator differs from its source");
            return 1;
        }
        ++position;
    }
    if (position != 4) {
        std::printf("walked %zu shapes instead of 4\n", position);
        return 1;
    }
    if (std::distance(list.begin(), list.end()) != 4) {
        std::puts("std::distance does not count the 4 shapes");
        return 1;
    }
    ListShapes::Iterator found = std::find(list.begin(), list.end(), tag(&storage.at(1)));
    if (found == list.end() || *++found != tag(&storage.at(0))) {
        std::puts("std::find does not stop at the shape it looks for");
        return 1;
    }
    std::puts("walked 4 shapes");
    return 0;
}
