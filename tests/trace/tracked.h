#pragma once

// A class whose every special member prints what it does and to which object, with the storage
// that the driver said the object gets: "EVENT STORAGE THIS [SOURCE]", one line each. Its members
// are defined in tracked.cpp, so that a call of them stays a call at any optimisation.

// The storage of the objects that the driver makes next, as it knows it.
extern const char* storage;

class Tracked {
public:
    Tracked();
    explicit Tracked(int value);
    explicit Tracked(const char* label);
    Tracked(const Tracked& other);
    Tracked(Tracked&& other) noexcept;
    Tracked& operator=(const Tracked& other);
    Tracked& operator=(Tracked&& other) noexcept;
    ~Tracked();

    int value() const { return number; }

private:
    void report(const char* event, const Tracked* source) const;

    int number = 0;
    const char* where = storage;
};
