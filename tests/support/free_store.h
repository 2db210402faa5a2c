#pragma once

// The free store of a test program that links free_store.cpp: operator new and operator delete,
// replaced there, allocate and release with malloc and free as the standard ones do, count the
// blocks handed out, can be made to fail once, and tell a watcher of every block.

#include <cstddef>

namespace free_store {

// Is told of each block that operator new hands out, with its size; must not allocate.
using AllocationWatcher = void (*)(void* block, std::size_t size);
// Is told of each block that operator delete takes back, before it is freed; must not allocate.
using ReleaseWatcher = void (*)(void* block);

// Makes operator new and operator delete tell these watchers from now on; null tells no one.
void watch(AllocationWatcher allocated, ReleaseWatcher released) noexcept;

// Makes the next allocation throw std::bad_alloc instead of handing out a block.
void failNextAllocation() noexcept;
// Tells whether an allocation is still to fail.
bool failurePending() noexcept;

// Returns the number of blocks handed out since the program started.
std::size_t allocations() noexcept;

} // namespace free_store
