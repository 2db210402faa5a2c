// Fills a list defined in another file from this file's static initialiser, then counts in main
// what the list still holds: all three shapes, or none where the list's own constructor ran after
// this file's initialiser. Which file's initialisation runs first the language leaves open; on this
// platform a plain link runs the .init_array entries in the order of the linked objects, and GCC's
// link-time optimisation in another, so the build links this program twice, this file before and
// after the list's own, and either may find either number.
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
