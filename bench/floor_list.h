#pragma once

class Shape;

// The out-of-line floor of the benchmark: the least that a singly linked list of shape pointers
// can do per step of a walk when begin, end, !=, * and ++ are calls into another file, compiled
// without link-time optimisation. Its iterator is one trivially copied pointer, passed and
// returned in a register; nothing is checked that a walk from begin to end does not need.
class FloorList {
public:
    // One node of the chain.
    struct Node {
        Shape* shape;
        Node* next;
    };

    // A forward walk over the nodes; end() is the null node.
    class Iterator {
    public:
        // Places the iterator on a node, null for the end.
        explicit Iterator(Node* node) noexcept : current(node) {}

        // Tells whether the iterators stand on different nodes.
        [[nodiscard]] bool operator!=(Iterator other) const noexcept;
        // Returns the shape of the current node, which must not be the end.
        [[nodiscard]] Shape* operator*() const noexcept;
        // Moves to the next node; the current one must not be the end.
        Iterator& operator++() noexcept;

    private:
        Node* current;
    };

    // Makes an empty list.
    FloorList() noexcept = default;
    // Not copied: each list frees its own nodes.
    FloorList(const FloorList&) = delete;
    FloorList& operator=(const FloorList&) = delete;
    // Frees every node.
    ~FloorList();

    // Puts the shape in a new node in front of all others, as ListShapes::addShape does.
    void add(Shape* shape);
    // Returns an iterator at the first node.
    [[nodiscard]] Iterator begin() const noexcept;
    // Returns the end iterator.
    [[nodiscard]] Iterator end() const noexcept;

private:
    Node* head = nullptr;
};
