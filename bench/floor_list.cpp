/*
 * Builds a chain by prepending and walks it through a bare node pointer, so shapes come out in
 * reverse order of adding.
 */
#include "bench/floor_list.h"

FloorList::~FloorList() {
    while (head != nullptr) {
        const Node* node = head;
        // The step reads the node's link, so it must come before the delete; the shapes themselves
        // are not freed.
        head = head->next;
        delete node;
    }
}

void FloorList::add(Shape* shape) {
    // cppcheck-suppress publicAllocationError ; the destructor frees the chain
    head = new Node{shape, head};
}

FloorList::Iterator FloorList::begin() const noexcept {
    return Iterator(head);
}

// NOLINTNEXTLINE(readability-convert-member-functions-to-static): a member, as every list's end is
FloorList::Iterator FloorList::end() const noexcept {
    return Iterator(nullptr);
}

bool FloorList::Iterator::operator!=(Iterator other) const noexcept {
    return current != other.current;
}

Shape* FloorList::Iterator::operator*() const noexcept {
    return current->shape;
}

FloorList::Iterator& FloorList::Iterator::operator++() noexcept {
    current = current->next;
    return *this;
}
