#include "singleton.h"

#include <iostream>

// Fetches the one instance twice and prints its name once for each handle.
int main() {
    std::cout << "Main has been called!\n";
    Singleton* const first = Singleton::instance();
    Singleton* const second = Singleton::instance();
    std::cout << first->getName() << std::endl;
    std::cout << second->getName() << std::endl;
    return 0;
}
