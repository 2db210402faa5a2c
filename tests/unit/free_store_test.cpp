#include "tests/support/free_store.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <new>

namespace {

// What the watchers were last told, and how often; kept in plain globals, since a watcher must
// not allocate.
void* lastAllocated = nullptr;
std::size_t lastAllocatedSize = 0;
void* lastReleased = nullptr;
int releases = 0;

// Records the block handed out and its size.
void recordAllocation(void* block, std::size_t size) {
    lastAllocated = block;
    lastAllocatedSize = size;
}

// Records the block taken back.
void recordRelease(void* block) {
    lastReleased = block;
    ++releases;
}

// Makes the free store tell the recording watchers for as long as the object lives.
class Watching {
public:
    Watching() {
        lastAllocated = lastReleased = nullptr;
        lastAllocatedSize = 0;
        releases = 0;
        free_store::watch(recordAllocation, recordRelease);
    }
    ~Watching() { free_store::watch(nullptr, nullptr); }
    Watching(const Watching&) = delete;
    Watching& operator=(const Watching&) = delete;
    Watching(Watching&&) = delete;
    Watching& operator=(Watching&&) = delete;
};

TEST(FreeStore, CountsEachBlockHandedOutAndNoFailedAllocation) {
    const std::size_t before = free_store::allocations();
    void* block = ::operator new(16);
    const std::size_t afterOne = free_store::allocations();
    ::operator delete(block);

    free_store::failNextAllocation();
    const bool pending = free_store::failurePending();
    bool threw = false;
    try {
        ::operator delete(::operator new(16));
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    const std::size_t afterFailure = free_store::allocations();
    const bool stillPending = free_store::failurePending();

    EXPECT_EQ(afterOne, before + 1);
    EXPECT_TRUE(pending);
    EXPECT_TRUE(threw);
    EXPECT_FALSE(stillPending) << "only the next allocation fails";
    EXPECT_EQ(afterFailure, afterOne) << "a failed allocation hands out no block, and counts none";
}

TEST(FreeStore, TellsTheWatchersOfEachBlockWhicheverDeleteTakesItBack) {
    // Each way a block is given back: the unsized operator delete, and the sized one that a
    // delete-expression calls where it knows the size.
    using Release = void (*)(void*, std::size_t);
    const std::array<std::pair<const char*, Release>, 2> ways = {{
        {"unsized", [](void* block, std::size_t) { ::operator delete(block); }},
        {"sized", [](void* block, std::size_t size) { ::operator delete(block, size); }},
    }};
    for (const auto& [name, release] : ways) {
        void* block = nullptr;
        void* allocated = nullptr;
        std::size_t allocatedSize = 0;
        void* released = nullptr;
        int count = 0;
        {
            const Watching watching;
            block = ::operator new(24);
            allocated = lastAllocated;
            allocatedSize = lastAllocatedSize;
            release(block, 24);
            released = lastReleased;
            count = releases;
        }
        EXPECT_EQ(allocated, block) << name;
        EXPECT_EQ(allocatedSize, 24U) << name;
        EXPECT_EQ(released, block) << name << " delete does not tell the release watcher";
        EXPECT_EQ(count, 1) << name;
    }
}

} // namespace
