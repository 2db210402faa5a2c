// Prints what built it: the compiler with its major version, the value of __cplusplus, which
// names the C++ standard it was compiled in ([cpp.predefined]), and the processor that it was
// compiled for, as the first word of a GNU target triple names it.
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
#if defined(__x86_64__)
    std::printf("machine x86_64\n");
#elif defined(__aarch64__)
    std::printf("machine aarch64\n");
#elif defined(__riscv) && __riscv_xlen == 64
    std::printf("machine riscv64\n");
#else
    std::printf("machine unknown\n");
#endif
    return 0;
}
