#pragma once

// Where a traced program stands in its standard output, for the probes that report on
// standard error. Standard output must be a regular file, so that both positions are known.

#include <cstdio>

#include <sys/types.h>
#include <unistd.h>

namespace output_position {

// Returns the bytes the program has put into standard output so far, written or still buffered.
inline long long produced() {
    return static_cast<long long>(std::ftell(stdout));
}

// Returns the bytes that write(2) calls have passed to standard output so far.
inline long long written() {
    return static_cast<long long>(lseek(STDOUT_FILENO, 0, SEEK_CUR));
}

} // namespace output_position
