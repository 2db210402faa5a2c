#include "tests/support/free_store.h"

#include <cstdlib>
#include <new>

namespace {

// Constant-initialised, so they hold before the first allocation of static initialisation.
free_store::AllocationWatcher allocationWatcher = nullptr;
free_store::ReleaseWatcher releaseWatcher = nullptr;
bool failNext = false;
std::size_t allocationCount = 0;

} // namespace

void free_store::watch(AllocationWatcher allocated, ReleaseWatcher released) noexcept {
    allocationWatcher = allocated;
    releaseWatcher = released;
}

void free_store::failNextAllocation() noexcept {
    failNext = true;
}

bool free_store::failurePending() noexcept {
    return failNext;
}

std::size_t free_store::allocations() noexcept {
    return allocationCount;
}

// NOLINTBEGIN(cppcoreguidelines-no-malloc): the free store itself

// Allocates like the standard operator new, unless told to fail, and tells the watcher.
void* operator new(std::size_t size) {
    if (failNext) {
        failNext = false;
        throw std::bad_alloc();
    }
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    ++allocationCount;
    if (allocationWatcher != nullptr) {
        allocationWatcher(block, size);
    }
    return block;
}

// Tells the watcher, then releases like the standard operator delete.
void operator delete(void* block) noexcept {
    if (releaseWatcher != nullptr) {
        releaseWatcher(block);
    }
    std::free(block);
}

// Releases a block whose size the caller knows, as the unsized form does.
void operator delete(void* block, std::size_t /*size*/) noexcept {
    ::operator delete(block);
}

// NOLINTEND(cppcoreguidelines-no-malloc)
