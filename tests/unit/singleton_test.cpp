/*
 * Pins down at compile time that outside code cannot default-construct, copy, move or assign a
 * Singleton, then checks at run time that repeated instance() calls give the same non-null pointer
 * and that getName() hands out one stored string.
 */
#include "singleton/singleton.h"
#include "tests/unit/flush_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

static_assert(!std::is_default_constructible_v<Singleton>, "only the class builds its instance");
static_assert(!std::is_copy_constructible_v<Singleton> && !std::is_move_constructible_v<Singleton>,
              "the instance cannot be copied or moved into a second one");
static_assert(!std::is_copy_assignable_v<Singleton> && !std::is_move_assignable_v<Singleton>,
              "the instance cannot be assigned");
static_assert(noexcept(Singleton::instance()), "fetching the instance cannot fail");

TEST(Singleton, InstanceReturnsOneAddressOnEveryCallAndWritesNothing) {
    CoutCapture capture;
    Singleton* const first = Singleton::instance();
    ASSERT_NE(first, nullptr);
    for (int call = 0; call < 100; ++call) {
        EXPECT_EQ(Singleton::instance(), first);
    }
    EXPECT_EQ(capture.text(), "");
}

TEST(Singleton, GetNameRefersToOneStoredString) {
    // Binding to non-const references needs getName() to return an lvalue, and comparing addresses
    // tells one shared string from two with equal text.
    std::string& first = Singleton::instance()->getName();
    std::string& second = Singleton::instance()->getName();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first, "Singleton object");
    EXPECT_EQ(first.size(), 16U);
}

} // namespace
