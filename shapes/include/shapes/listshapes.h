#pragma once

#include <cstddef>
#include <iterator>

class Shape;

// A singly linked list of shape pointers; the newest shape comes first.
// The list allocates one node per shape and nothing ever frees one: the nodes live until the
// program ends. It never owns the shapes. A copy of a list shares its nodes; shapes added to
// one copy afterwards stay out of the other.
//
// The list holds no lock and is not safe to use from two threads: while one thread adds to a
// list, no other thread may use that list or its iterators (a data race, [intro.races]).
//
// A list with static storage duration must not be filled from another file's static
// initialiser. Its constructor is defined out of line, so it is no constant initialisation: it
// runs in its own file's turn of the static initialisation, whose order among files the language
// leaves open ([basic.start.dynamic]), and sets the list empty. Whatever another file added
// before is lost without a word, its nodes never freed: a program whose other file adds three
// shapes first finds none in main.
class ListShapes {
    struct Elem;

public:
    class Iterator;

    // Makes an empty list.
    ListShapes() noexcept;

    // Puts the shape in front of all others; a null pointer is stored like any other.
    // Throws std::bad_alloc where no node can be allocated, and then leaves the list unchanged.
    void addShape(Shape* shape);
    // Returns an iterator at the first shape, or at the end of an empty list.
    Iterator begin() noexcept;
    // Returns an iterator at the end position.
    Iterator end() noexcept;

private:
    // One node of the chain.
    struct Elem {
        Shape* shape;
        Elem* next;
    };

    Elem* head = nullptr;

public:
    // An input iterator over the shapes of a list. It is not a forward iterator: operator*
    // yields the stored pointer by value, not a reference, and there is no default constructor.
    class Iterator {
    public:
        // Describes the iterator to std::iterator_traits and so to the standard algorithms.
        using iterator_category = std::input_iterator_tag;
        using value_type = Shape*;
        using difference_type = std::ptrdiff_t;
        using pointer = void;     // there is no operator->: the shape pointer is the value
        using reference = Shape*; // what operator* returns, a copy of the stored pointer

        // Places the iterator on a node of the list; a null node is the end position.
        Iterator(ListShapes& owner, Elem* node) noexcept;

        // The copy operations do what the implicit ones would, but they are declared and defined
        // out of line on purpose: the module must define every iterator operation, so shape-list.o
        // carries them and a program linking it calls them there. Implicit ones would be inline,
        // defined wherever they are used, and shape-list.o would lack them.
        // Copies the other iterator's list and position.
        Iterator(const Iterator& other) noexcept;
        // Takes the other iterator's list and position.
        Iterator& operator=(const Iterator& other) noexcept;

        // Tells whether both iterators stand on the same node; the lists are not compared.
        [[nodiscard]] bool operator==(const Iterator& other) const noexcept;
        // Tells whether the iterators stand on different nodes.
        [[nodiscard]] bool operator!=(const Iterator& other) const noexcept;

        // Returns the shape at the current node, or null at the end position.
        [[nodiscard]] Shape* operator*() const noexcept;

        // Moves to the next node; at the end position it stays there.
        Iterator& operator++() noexcept;
        // Moves to the next node and returns the iterator as it was.
        Iterator operator++(int) noexcept;

    private:
        ListShapes* list; // carried along and copied, never navigated
        Elem* current;
    };
};
