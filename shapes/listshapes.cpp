#include <shapes/listshapes.h>

ListShapes::ListShapes() = default;

void ListShapes::addShape(Shape* shape) {
    // The allocation is the only step that can fail, and it comes before any change.
    // Nodes live as long as the program: the list never releases one.
    // cppcheck-suppress publicAllocationError
    head = new Elem{shape, head};
}

ListShapes::Iterator ListShapes::begin() {
    return {*this, head};
}

ListShapes::Iterator ListShapes::end() {
    return {*this, nullptr};
}

ListShapes::Iterator::Iterator(ListShapes& owner, Elem* node) : list(&owner), current(node) {}

ListShapes::Iterator::Iterator(const Iterator& other) = default;

ListShapes::Iterator& ListShapes::Iterator::operator=(const Iterator& other) = default;

bool ListShapes::Iterator::operator==(const Iterator& other) const {
    return current == other.current;
}

bool ListShapes::Iterator::operator!=(const Iterator& other) const {
    return !(*this == other);
}

Shape* ListShapes::Iterator::operator*() const {
    return current != nullptr ? current->shape : nullptr;
}

ListShapes::Iterator& ListShapes::Iterator::operator++() {
    if (current != nullptr) {
        current = current->next;
    }
    return *this;
}

ListShapes::Iterator ListShapes::Iterator::operator++(int) {
    Iterator before(*this);
    ++*this;
    return before;
}
