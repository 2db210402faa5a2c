// A tracing implementation of ManyObj, linked with the unchanged counter-demo driver. It behaves
// and writes exactly like the real class, and reports on standard error every construction and
// destruction: the object's number, its index, whether it lives on the free store, and where
// standard output stands before and after the operation (bytes produced and bytes written).
#include "counting/manyobj.h"
#include "tests/output_position.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <new>
#include <string>

namespace {

// The blocks of ManyObj size that operator new has handed out and not yet taken back.
std::array<void*, 16> freeStoreObjects{};

std::map<const ManyObj*, int> ids;
int nextId = 1;

// Tells whether the object lives in a block of the free store.
bool onFreeStore(const void* object) {
    return std::any_of(freeStoreObjects.begin(), freeStoreObjects.end(),
                       [object](const void* block) { return block == object; });
}

// Notes where standard output stands when an operation begins.
struct Before {
    long long produced = output_position::produced();
    long long written = output_position::written();
};

// Writes one report line: what happened, the object's index, and the output positions around it.
void report(const std::string& what, std::int32_t index, const Before& before) {
    std::fprintf(stderr, "%s index %" PRId32 " produced %lld %lld written %lld %lld\n", what.c_str(), index,
                 before.produced, output_position::produced(), before.written, output_position::written());
}

// Returns the object's number as "#N".
std::string id(const ManyObj* object) {
    return "#" + std::to_string(ids.at(object));
}

// Returns where the object lives.
const char* storage(const ManyObj* object) {
    return onFreeStore(object) ? "free-store" : "automatic";
}

} // namespace

// Allocates like the standard operator new and remembers the blocks that can hold a ManyObj.
void* operator new(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size); // NOLINT(cppcoreguidelines-no-malloc): operator new itself
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    if (size == sizeof(ManyObj)) {
        auto* const free = std::find(freeStoreObjects.begin(), freeStoreObjects.end(), nullptr);
        if (free != freeStoreObjects.end()) {
            *free = block;
        }
    }
    return block;
}

// GCC takes the free of this replacement operator delete for one of a block from the standard
// operator new once it inlines the delete expressions of the driver; the block comes from malloc.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Releases like the standard operator delete and forgets the block.
void operator delete(void* block) noexcept {
    std::replace(freeStoreObjects.begin(), freeStoreObjects.end(), block, static_cast<void*>(nullptr));
    std::free(block); // NOLINT(cppcoreguidelines-no-malloc): operator delete itself
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Releases a block whose size the caller knows, as the unsized form does.
void operator delete(void* block, std::size_t /*size*/) noexcept {
    ::operator delete(block);
}

std::int32_t ManyObj::count = 0;

ManyObj::ManyObj() : index(count) {
    const Before before;
    ++count;
    ids[this] = nextId++;
    report("new " + id(this) + " " + storage(this), index, before);
}

ManyObj::ManyObj(const ManyObj& source) : index(source.index) {
    const Before before;
    ++count;
    std::cout << "copy constructor called\n";
    ids[this] = nextId++;
    report("copy " + id(this) + " " + storage(this) + " of " + id(&source), index, before);
}

ManyObj::~ManyObj() {
    const Before before;
    std::cout << "destructor called\n";
    --count;
    report("end " + id(this), index, before);
    ids.erase(this);
}

std::int32_t ManyObj::getIndex() { // NOLINT(readability-make-member-function-const): as the real class
    return index;
}

std::int32_t ManyObj::howMany() {
    return count;
}
