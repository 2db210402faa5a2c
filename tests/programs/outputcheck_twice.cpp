// A program that arms the output check twice and writes two lines, each flushed. The second
// call must change nothing: one watch, and at most one report, under the name given first.
#include "common/outputcheck.h"

#include <iostream>

int main() {
    checkOutputAtExit("objectdemos_outputcheck_twice");
    checkOutputAtExit("armed-again");
    std::cout << "first line" << std::endl;
    std::cout << "second line" << std::endl;
    return 0;
}
