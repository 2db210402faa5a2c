# Builds for 64-bit RISC-V Linux with clang++ and runs the programs under qemu-riscv64 (see ClangCross.cmake).
set(OBJECTDEMOS_TARGET riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/ClangCross.cmake)
