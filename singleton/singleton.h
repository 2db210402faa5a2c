#pragma once

#include <string>

// The class of the program's one static object, built before main and destroyed after it.
class Singleton {
public:
    // Announces the destruction, then releases the name.
    ~Singleton();

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;
    Singleton(Singleton&&) = delete;
    Singleton& operator=(Singleton&&) = delete;

    // Returns the address of the one instance.
    static Singleton* instance() noexcept;

    // Returns the stored name itself, not a copy.
    std::string& getName() { return name; }

private:
    // Sets the name, then announces the construction; only the class builds its instance.
    Singleton();

    static Singleton s;
    std::string name;
};
