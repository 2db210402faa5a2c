/*
 * Prints the address of each Cursor built from an int; copying prints nothing.
 */
#include "tests/trace/cursor.h"

#include <cstdio>

Cursor::Cursor(int position) : at(position) {
    std::printf("construct %p\n", static_cast<const void*>(this));
}
