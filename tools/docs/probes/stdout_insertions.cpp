// Switches stdout's buffer off, then makes four insertions into std::cout, which is synchronised
// with stdout, so that each piece std::cout hands to stdout leaves in a write call of its own.
#include <cstdio>
#include <iostream>

int main() {
    if (std::setvbuf(stdout, nullptr, _IONBF, 0) != 0) {
        return 1;
    }
    std::cout << "abc" << 'd' << 42 << std::endl;
    return 0;
}
