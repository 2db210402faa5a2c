// What the singleton-demo page advises for the one object of a class: a function-local static, built
// on first use, and a getter that lets callers read the name but not change it. The page quotes this
// file; the build compiles it, so that the advice always compiles.
#include <iostream>
#include <string>

class Singleton {
public:
    // Returns the one instance, built the first time control passes through here.
    static Singleton& instance() {
        static Singleton s;
        return s;
    }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    // Returns the name for reading; a const Singleton may be asked for it too.
    const std::string& getName() const { return name; }

private:
    Singleton() : name("Singleton object") {}

    std::string name;
};

int main() {
    const Singleton& only = Singleton::instance();
    std::cout << only.getName() << '\n';
    return 0;
}
