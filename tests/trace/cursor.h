#pragma once

// A class with a constructor and no destructor, as an iterator often is: no event marks the end of
// one of its objects, so a new object made where an old one was is told only by its construction.
// The constructor, defined in cursor.cpp so that a call of it stays a call at any optimisation,
// prints "construct THIS".
class Cursor {
public:
    explicit Cursor(int position);

    int position() const { return at; }

private:
    int at;
};
