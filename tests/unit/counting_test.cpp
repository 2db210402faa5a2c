/*
 * Checks ManyObj's shared live count and its std::cout messages by building objects in nested
 * scopes, then comparing howMany(), the indexes and the captured text. The count is shared by all
 * tests in the process, so the expected indexes hold only if every earlier object is gone when a
 * test starts. Each CoutCapture is declared before the objects it observes: destruction runs in
 * reverse, so the redirection outlasts their destructor messages.
 */
#include "counting/manyobj.h"
#include "tests/unit/flush_recorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// The copies made here are what the tests count.
// NOLINTBEGIN(performance-unnecessary-copy-initialization)

namespace {

static_assert(!std::is_copy_assignable_v<ManyObj>, "an index never changes, so assignment is not offered");
static_assert(std::is_copy_constructible_v<ManyObj>);
static_assert(noexcept(ManyObj::howMany()), "reading the count cannot fail");

// Records the live count at the moment each message is written.
class CountAtWrite : public std::streambuf {
public:
    std::vector<std::pair<std::string, std::int32_t>> writes;

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        // Sampling the count inside the write call shows whether a message comes before or after
        // the count changes.
        writes.emplace_back(std::string(text, static_cast<std::size_t>(count)), ManyObj::howMany());
        return count;
    }
};

// Receives a copy of its argument.
void takeByValue(ManyObj copy) { // NOLINT(performance-unnecessary-value-param): the copy is under test
    EXPECT_EQ(copy.getIndex(), 0);
}

TEST(ManyObj, HowManyIsZeroWithNoInstanceAndAgainOnceAllAreGone) {
    ASSERT_EQ(ManyObj::howMany(), 0);
    {
        CoutCapture quiet;
        ManyObj a;
        const ManyObj b(a);
        auto c = std::make_unique<ManyObj>();
        EXPECT_EQ(ManyObj::howMany(), 3);
    }
    EXPECT_EQ(ManyObj::howMany(), 0);
}

TEST(ManyObj, DefaultConstructionsTakeTheLiveCountInOrderAndWriteNothing) {
    CoutCapture capture;
    {
        ManyObj a;
        ManyObj b;
        ManyObj c;
        EXPECT_EQ(a.getIndex(), 0);
        EXPECT_EQ(b.getIndex(), 1);
        EXPECT_EQ(c.getIndex(), 2);
        EXPECT_EQ(capture.text(), "");
    }
    EXPECT_EQ(capture.text(), "destructor called\ndestructor called\ndestructor called\n");
}

TEST(ManyObj, CopySharesItsSourceIndexAndAnnouncesItselfOnceUnflushed) {
    CoutCapture capture;
    ManyObj a;
    ManyObj b;
    {
        const ManyObj copy(b);
        // The temporary is a copy of a copy and still reports b's index, 1. It dies within this
        // statement, so the next line counts only a, b and copy.
        EXPECT_EQ(ManyObj(copy).getIndex(), 1);
        EXPECT_EQ(ManyObj::howMany(), 3);
    }
    EXPECT_EQ(capture.text(), "copy constructor called\n"
                              "copy constructor called\n"
                              "destructor called\n"
                              "destructor called\n");
    EXPECT_EQ(b.getIndex(), 1);
}

TEST(ManyObj, NextObjectAfterADestructionTakesTheReducedCount) {
    CoutCapture quiet;
    auto first = std::make_unique<ManyObj>();
    const ManyObj second;
    ManyObj third;
    ASSERT_EQ(first->getIndex(), 0);
    first.reset();
    ManyObj next;
    // The indexes 0, 1 and 2 were taken; releasing first lowers the count from 3 to 2, and next
    // takes that 2.
    EXPECT_EQ(next.getIndex(), 2);
    EXPECT_EQ(third.getIndex(), 2) << "two live objects share the index";
}

TEST(ManyObj, EveryKindOfDestructionAnnouncesItselfOnce) {
    CoutCapture capture;
    ManyObj outer;
    { const ManyObj scoped; }
    EXPECT_EQ(capture.text(), "destructor called\n");
    delete new ManyObj;
    EXPECT_EQ(capture.text(), "destructor called\ndestructor called\n");
    // The parameter is copied from outer and destroyed before the next statement, adding one
    // message of each kind.
    takeByValue(outer);
    EXPECT_EQ(capture.text(), "destructor called\ndestructor called\ncopy constructor called\ndestructor called\n");
}

TEST(ManyObj, CopyAnnouncesAfterTheCountRisesAndDestructionBeforeItFalls) {
    CountAtWrite recorder;
    std::streambuf* previous = std::cout.rdbuf(&recorder);
    {
        const ManyObj a;
        const ManyObj copy(a);
    }
    // Restored before recorder goes out of scope, or std::cout would keep a pointer to a destroyed
    // buffer.
    std::cout.rdbuf(previous);
    // The copy makes the count 2 before it writes. The first destructor writes while it is still
    // 2, the second after it has dropped to 1.
    const std::vector<std::pair<std::string, std::int32_t>> expected = {
        {"copy constructor called\n", 2}, {"destructor called\n", 2}, {"destructor called\n", 1}};
    EXPECT_EQ(recorder.writes, expected);
}

} // namespace

// NOLINTEND(performance-unnecessary-copy-initialization)
