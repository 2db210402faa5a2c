// Inserts ten thousand bytes into std::cout, which is synchronised with stdout, in lines of ten
// that nothing flushes, so that the write calls on standard output show the size of stdout's buffer.
#include <iostream>

int main() {
    constexpr int lineCount = 1000;
    for (int line = 0; line < lineCount; ++line) {
        std::cout << "123456789\n";
    }
    return 0;
}
