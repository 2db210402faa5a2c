// Fills a list defined in another file from this file's static initialiser, then counts in main
// what the list still holds. Which file's initialisation runs first is the link order's choice on
// this platform (the .init_array entries run in the order of the linked objects), so the build
// links this program twice, this file before and after the list's own.
#include "tests/unit/static_list.h"

#include <cstdio>
#include <iterator>

namespace {

// Adds three shapes to staticList and returns their number.
std::size_t fillEarly() {
    constexpr std::size_t count = 3;
    for (std::size_t i = 0; i < count; ++i) {
        staticList.addShape(nullptr);
    }
    return count;
}

} // namespace

std::size_t shapesAddedEarly = fillEarly();

// Prints how many shapes were added during static initialisation and how many a walk finds now.
int main() {
    const auto found = std::distance(staticList.begin(), staticList.end());
    std::printf("added %zu, found %td\n", shapesAddedEarly, found);
    return 0;
}
