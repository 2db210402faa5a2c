// Compiles only in C++17 or later: the consumer asks for C++14, and a target of the package that
// it links must raise that to the C++17 that the package's headers are written in.
static_assert(__cplusplus >= 201703L, "the ObjectDemos targets must ask their consumers for C++17");
