#include "announcer.h"

// Runs after the start-up has built the static objects of every file.
int main() {
    programLog().line("main");
    return 0;
}
