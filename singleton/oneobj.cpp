// Sets up the standard output stream before building Singleton::s, so the instance can
// announce its construction before main starts and its destruction after main returns.
#include <iostream>

#include "singleton.h"
#include "common/outputcheck.h"

namespace {

// Registered before Singleton::s is built, so the check runs after its destructor has written.
const bool outputChecked = (checkOutputAtExit("singleton-demo"), true);

} // namespace

Singleton::Singleton() : name("Singleton object") {
    std::cout << "Singleton constructor called\n";
}

Singleton::~Singleton() {
    std::cout << "Singleton destructor called\n";
}

Singleton* Singleton::instance() noexcept {
    return &s;
}

Singleton Singleton::s;
