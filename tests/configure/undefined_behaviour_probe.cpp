// Overflows a signed int at run time, which the standard leaves undefined ([expr.pre]): built with
// the project's sanitizer options, the program must report the overflow and end there.
#include <climits>
#include <cstdio>

int main(int argc, char** /*argv*/) {
    // Read through a volatile, so that no compiler folds the overflow away at compile time.
    volatile int largest = INT_MAX;
    const int sum = largest + argc; // argc is 1 when the program is run without arguments
    std::printf("carried on after the overflow, with %d\n", sum);
    return 0;
}
