// Makes a Cursor three times in one block of a loop, each a new object in the same place.
#include "tests/trace/cursor.h"

int main() {
    int sum = 0;
    for (int step = 0; step < 3; ++step) {
        const Cursor cursor(step);
        sum += cursor.position();
    }
    return sum == 3 ? 0 : 1;
}
