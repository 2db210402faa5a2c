// Runs an unchanged driver, whose main is compiled under another name, and reports on standard
// error where its standard output stands as main begins and as it returns: the bytes produced
// (written or still buffered) and the bytes already written. What follows the second report is
// written during static destruction and at exit.
#include "tools/docs/probes/output_position.h"

#include <cstdio>

int objectdemos_traced_main();

int main() {
    std::fprintf(stderr, "main begins produced %lld written %lld\n", output_position::produced(),
                 output_position::written());
    const int status = objectdemos_traced_main();
    std::fprintf(stderr, "main returns produced %lld written %lld\n", output_position::produced(),
                 output_position::written());
    return status;
}
