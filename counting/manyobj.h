#pragma once

#include <cstdint>

// An object that counts the live instances of its class and carries a number given at construction.
class ManyObj {
public:
    // Takes the number of live instances as the new object's index; writes nothing.
    ManyObj();
    // Takes the source's index and announces the copy.
    ManyObj(const ManyObj& source);
    // Announces the destruction, then lowers the live count by one.
    ~ManyObj();

    // An index never changes after construction, so objects cannot be assigned to one another.
    ManyObj& operator=(const ManyObj&) = delete;

    // Returns the index given to this object when it was constructed.
    std::int32_t getIndex();

    // Returns the number of live objects.
    static std::int32_t howMany() noexcept;

private:
    static std::int32_t count;
    std::int32_t index;
};
