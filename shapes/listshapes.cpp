#include <shapes/listshapes.h>

ListShapes::ListShapes() noexcept = default;

void ListShapes::addShape(Shape* shape) {
    // The allocation is the only step that can fail, and it comes before any change.
    // Nodes live as long as the program: the list never releases one.
    head = new Elem{shape, head};
}

ListShapes::Iterator ListShapes::begin() noexcept {
    return {*this, head};
}

ListShapes::Iterator ListShapes::end() noexcept {
    return {*this, nullptr};
}

ListShapes::Iterator::Iterator(ListShapes& owner, Elem* node) noexcept : list(&owner), current(node) {}

// Copies both fields by name: reading the list link here shows clang's unused-field check that the
// link is used, which an attribute in the header cannot do under every compiler (g++ 11 ignores
// [[maybe_unused]] on a member, with a warning).
ListShapes::Iterator::Iterator(const Iterator& other) noexcept : list(other.list), current(other.current) {}

ListShapes::Iterator& ListShapes::Iterator::operator=(const Iterator& other) noexcept = default;

bool ListShapes::Iterator::operator==(const Iterator& other) const noexcept {
    return current == other.current;
}

bool ListShapes::Iterator::operator!=(const Iterator& other) const noexcept {
    return !(*this == other);
}

Shape* ListShapes::Iterator::operator*() const noexcept {
    return current != nullptr ? current->shape : nullptr;
}

ListShapes::Iterator& ListShapes::Iterator::operator++() noexcept {
    if (current != nullptr) {
        current = current->next;
    }
    return *this;
}

ListShapes::Iterator ListShapes::Iterator::operator++(int) noexcept {
    Iterator before(*this);
    ++*this;
    return before;
}
