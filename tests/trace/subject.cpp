// A program whose streams, arguments, environment and exit status the trace tool must leave as
// they are. Usage: objectdemos_trace_subject echo ARGS... | environment | status N | abort
//   echo         prints each argument in brackets, then copies standard input to standard output
//   environment  prints its environment, one variable a line
//   status N     exits with status N
//   abort        makes an object, says so on standard error, and ends by SIGABRT
#include "tests/trace/tracked.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(std::next(argv), std::next(argv, argc));
    const std::string mode = arguments.empty() ? "" : arguments.front();
    if (mode == "echo") {
        for (auto argument = std::next(arguments.begin()); argument != arguments.end(); ++argument) {
            std::cout << '[' << *argument << "]\n";
        }
        std::cout << std::cin.rdbuf();
        return 0;
    }
    if (mode == "environment") {
        for (char** variable = environ; *variable != nullptr; variable = std::next(variable)) {
            std::cout << *variable << '\n';
        }
        return 0;
    }
    if (mode == "status" && arguments.size() == 2) {
        return std::stoi(arguments[1]);
    }
    if (mode == "abort") {
        const Tracked doomed(1);
        std::fprintf(stderr, "aborting\n");
        std::abort();
    }
    std::fprintf(stderr, "usage: objectdemos_trace_subject echo ARGS... | environment | status N | abort\n");
    return 2;
}
