// Prints what built it: the compiler with its major version, and the value of __cplusplus, which
// names the C++ standard it was compiled in ([cpp.predefined]).
#include <cstdio>

int main() {
#if defined(__clang__)
    std::printf("compiler Clang %d\n", __clang_major__);
#elif defined(__GNUC__)
    std::printf("compiler GNU %d\n", __GNUC__);
#else
    std::printf("compiler unknown\n");
#endif
    std::printf("standard %ld\n", __cplusplus);
    return 0;
}
