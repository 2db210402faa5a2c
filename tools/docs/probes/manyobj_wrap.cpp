// Reports every construction and destruction of the real ManyObj, linked unchanged with the
// unchanged counter-demo driver. The link wraps the class's special members (ld's --wrap): each
// call the driver makes lands here, which notes where standard output stands, calls the real
// member and reports on standard error the object's number, its index, whether it lives on the
// free store, and the bytes produced and written before and after the call.
#include "counting/manyobj.h"
#include "tests/support/free_store.h"
#include "tools/docs/probes/output_position.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>

// The real members, under the names that --wrap gives them.
extern "C" void __real__ZN7ManyObjC1Ev(ManyObj* self);                         // NOLINT: ld's name
extern "C" void __real__ZN7ManyObjC1ERKS_(ManyObj* self, const ManyObj* from); // NOLINT: ld's name
extern "C" void __real__ZN7ManyObjD1Ev(ManyObj* self);                         // NOLINT: ld's name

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

// Reads the object's index from its bytes, as the real class stores it, without calling one of its
// members: a standard-layout class keeps its first member at its start.
std::int32_t indexOf(const ManyObj* object) {
    std::int32_t index = 0;
    static_assert(std::is_standard_layout_v<ManyObj> && sizeof(ManyObj) == sizeof(index),
                  "ManyObj holds its index alone, at its start");
    std::memcpy(&index, static_cast<const void*>(object), sizeof(index));
    return index;
}

// Writes one report line: what happened, the object's index, and the output positions around it.
void report(const std::string& what, std::int32_t index, const Before& before) {
    std::fprintf(stderr, "%s index %" PRId32 " produced %lld %lld written %lld %lld\n", what.c_str(), index,
                 before.produced, output_position::produced(), before.written, output_position::written());
}

// Gives a newly built object the next number and returns it as "#N".
std::string name(const ManyObj* object) {
    ids[object] = nextId++;
    return "#" + std::to_string(ids.at(object));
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

// Runs the real default constructor and reports the new object.
extern "C" void __wrap__ZN7ManyObjC1Ev(ManyObj* self) { // NOLINT: ld's name
    const Before before;
    __real__ZN7ManyObjC1Ev(self);
    report("new " + name(self) + " " + storage(self), indexOf(self), before);
}

// Runs the real copy constructor and reports the copy and its source.
extern "C" void __wrap__ZN7ManyObjC1ERKS_(ManyObj* self, const ManyObj* from) { // NOLINT: ld's name
    const Before before;
    __real__ZN7ManyObjC1ERKS_(self, from);
    report("copy " + name(self) + " " + storage(self) + " of " + id(from), indexOf(self), before);
}

// Runs the real destructor and reports the object that it ended.
extern "C" void __wrap__ZN7ManyObjD1Ev(ManyObj* self) { // NOLINT: ld's name
    const Before before;
    const std::string ended = "end " + id(self);
    const std::int32_t index = indexOf(self);
    __real__ZN7ManyObjD1Ev(self);
    report(ended, index, before);
    ids.erase(self);
}
