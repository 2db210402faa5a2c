// A tracing implementation of ManyObj, linked with the unchanged counter-demo driver. It behaves
// and writes exactly like the real class, and reports on standard error every construction and
// destruction: the object's number, its index, whether it lives on the free store, and where
// standard output stands before and after the operation (bytes produced and bytes written).
#include "counting/manyobj.h"
#include "tests/free_store.h"
#include "tests/output_position.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <map>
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

// Remembers a block of the free store that can hold a ManyObj.
void remember(void* block, std::size_t size) {
    if (size == sizeof(ManyObj)) {
        auto* const free = std::find(freeStoreObjects.begin(), freeStoreObjects.end(), nullptr);
        if (free != freeStoreObjects.end()) {
            *free = block;
        }
    }
}

// Forgets a block that the free store takes back.
void forget(void* block) {
    std::replace(freeStoreObjects.begin(), freeStoreObjects.end(), block, static_cast<void*>(nullptr));
}

// Watches the free store from before the driver runs.
const bool watching = (free_store::watch(remember, forget), true);

} // namespace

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

std::int32_t ManyObj::howMany() noexcept {
    return count;
}
