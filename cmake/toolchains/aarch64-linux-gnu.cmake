# Builds for 64-bit Arm Linux with clang++ and runs the programs under qemu-aarch64 (see ClangCross.cmake).
set(OBJECTDEMOS_TARGET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/ClangCross.cmake)
