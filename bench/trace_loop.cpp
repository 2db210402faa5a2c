// Makes and destroys COUNT automatic LoopObjects, one after the other: two events each for the
// trace tool's benchmark. Usage: objectdemos_trace_loop COUNT
#include "bench/trace_loop_object.h"

#include <iterator>
#include <string>

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::stoi(*std::next(argv)) : 0;
    int last = 0;
    for (int i = 0; i < count; ++i) {
        const LoopObject object;
        last = object.number();
    }
    return last == count - 1 || count == 0 ? 0 : 1;
}
