// Compiles only where the build uses the C++ standard it was configured with, the user's choice
// or the default 17.
#ifndef OBJECTDEMOS_CXX_STANDARD
#error "OBJECTDEMOS_CXX_STANDARD must name the standard that the build was configured with"
#endif

namespace {

// Returns the least value of __cplusplus that a compiler gives in the standard, 0 for one unknown.
constexpr long leastCplusplus(int standard) {
    switch (standard) {
    case 17:
        return 201703L;
    case 20:
        return 202002L;
    case 23:
        return 202100L;
    case 26:
        return 202400L;
    default:
        return 0;
    }
}

constexpr int standard = OBJECTDEMOS_CXX_STANDARD;
static_assert(leastCplusplus(standard) != 0, "a standard this check does not know");
static_assert(__cplusplus >= leastCplusplus(standard), "an older standard than the one configured");
static_assert(leastCplusplus(standard + 3) == 0 || __cplusplus < leastCplusplus(standard + 3),
              "a newer standard than the one configured");

} // namespace
