#include "manyobj.h"
#include "common/outputcheck.h"

#include <cstdint>
#include <iostream>

namespace {

// Writes "label) How many: N" with the live count, ended by a plain newline.
void writeCount(std::int32_t label) {
    const std::int32_t live = ManyObj::howMany();
    std::cout << label << ") How many: " << live << "\n";
}

// Receives a copy of the caller's object, which the caller destroys after the call returns.
void func(ManyObj /*copy*/) {
    writeCount(0);
}

} // namespace

// Makes objects of three lifetimes and traces the live count as they come and go.
int main() {
    checkOutputAtExit("counter-demo");

    ManyObj* first = nullptr;
    ManyObj* second = nullptr;

    ManyObj outer;
    first = new ManyObj;
    writeCount(1);
    {
        ManyObj innerFirst;
        ManyObj innerSecond;
        writeCount(2);
        second = new ManyObj;
        writeCount(3);
    }
    writeCount(4);
    delete first;
    delete second;
    writeCount(5);
    func(outer);
    writeCount(6);
    return 0;
}
