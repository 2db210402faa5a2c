#include "shapes/circle.h"
#include "shapes/rect.h"
#include "shapes/triangle.h"
#include "tests/support/free_store.h"
#include "tests/unit/flush_recorder.h"
#include <shapes/listshapes.h>
#include <shapes/shape.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// Runs the action with std::cout captured and returns what it wrote, with its flush marks.
template <class Action> std::string captured(Action action) {
    CoutCapture capture;
    action();
    return capture.text();
}

static_assert(std::is_abstract_v<Shape>, "no plain Shape can be made");
static_assert(!std::has_virtual_destructor_v<Shape>, "Shape declares no destructor");
static_assert(!std::is_default_constructible_v<Circle> && !std::is_default_constructible_v<Triangle> &&
                  !std::is_default_constructible_v<Rect>,
              "every shape needs its position and sizes");

// One concrete class with a sample object at x 1, y 4 and its size fields, for the typed tests.
template <class T> struct Sample;

template <> struct Sample<Circle> {
    static constexpr const char* name = "Circle";
    static constexpr std::size_t fieldCount = 3;
    static constexpr std::array<std::int32_t, fieldCount> fields = {1, 4, 9};
    static Circle make(const std::array<std::int32_t, fieldCount>& values = fields) {
        return {values[0], values[1], values[2]};
    }
};

template <> struct Sample<Triangle> {
    static constexpr const char* name = "Triangle";
    static constexpr std::size_t fieldCount = 4;
    static constexpr std::array<std::int32_t, fieldCount> fields = {1, 4, 9, 8};
    static Triangle make(const std::array<std::int32_t, fieldCount>& values = fields) {
        return {values[0], values[1], values[2], values[3]};
    }
};

template <> struct Sample<Rect> {
    static constexpr const char* name = "Rect";
    static constexpr std::size_t fieldCount = 4;
    static constexpr std::array<std::int32_t, fieldCount> fields = {1, 4, 9, 8};
    static Rect make(const std::array<std::int32_t, fieldCount>& values = fields) {
        return {values[0], values[1], values[2], values[3]};
    }
};

// The reports that the approve target records from a real run, one case each, as the tests capture
// them: tests/unit/approved/shape-reports.txt, which the build names in OBJECTDEMOS_SHAPE_REPORTS.
// Each case is a line "[NAME]" and the captured text, flush marks and all, then a newline.
class ApprovedReports {
public:
    // Returns the approved text of the case, or a text that no report can be where there is none.
    static std::string of(const std::string& name) {
        const auto& all = cases();
        const auto found = all.find(name);
        return found == all.end() ? "(no approved report of " + name + ")" : found->second;
    }

    static const std::map<std::string, std::string>& cases() {
        static const std::map<std::string, std::string> read = load();
        return read;
    }

private:
    static std::map<std::string, std::string> load() {
        std::map<std::string, std::string> found;
        std::ifstream in(OBJECTDEMOS_SHAPE_REPORTS, std::ios::binary);
        std::ostringstream read;
        read << in.rdbuf();
        const std::string text = read.str();
        std::string name;
        std::size_t start = 0;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            if (text[at] == '[' && end > at + 1 && text[end - 1] == ']') {
                if (!name.empty()) {
                    found[name] = text.substr(start, at - 1 - start);
                }
                name = text.substr(at + 1, end - at - 2);
                start = end + 1;
            }
            at = end + 1;
        }
        if (!name.empty() && start <= text.size()) {
            found[name] = text.substr(start, text.size() - 1 - start);
        }
        return found;
    }
};

// Returns the case's name: the class, the sample's fields and the operation, "Circle(1, 4, 9) draw".
template <class T> std::string caseName(const std::string& operation) {
    std::string name = std::string(Sample<T>::name) + "(";
    for (std::size_t i = 0; i < Sample<T>::fieldCount; ++i) {
        name += (i == 0 ? "" : ", ") + std::to_string(Sample<T>::fields.at(i));
    }
    return name + ") " + operation;
}

// Returns the report's first line, its header, with its newline and flush mark.
std::string header(const std::string& report) {
    const std::size_t line = report.find('\n');
    if (line == std::string::npos) {
        return report;
    }
    const std::size_t mark = std::strlen(FlushRecorder::flushMark);
    return report.substr(0, report.compare(line + 1, mark, FlushRecorder::flushMark) == 0 ? line + 1 + mark : line + 1);
}

// Returns what follows the header.
std::string body(const std::string& report) {
    return report.substr(header(report).size());
}

// Returns the report that draw() writes for a fresh object of the given fields.
template <class T> std::string drawnWith(const std::array<std::int32_t, Sample<T>::fieldCount>& values) {
    T object = Sample<T>::make(values);
    Shape& shape = object;
    return captured([&] { shape.draw(); });
}

// Returns the sample's fields with each size field, those after x and y, multiplied by the factor.
template <class T> std::array<std::int32_t, Sample<T>::fieldCount> scaled(std::int32_t factor) {
    std::array<std::int32_t, Sample<T>::fieldCount> values = Sample<T>::fields;
    for (std::size_t i = 2; i < values.size(); ++i) {
        values.at(i) *= factor;
    }
    return values;
}

// The cases whose reports are approved: each class's sample through each operation, and a Circle
// elsewhere, drawn and resized by -1. Each returns what the operation writes.
std::vector<std::pair<std::string, std::function<std::string()>>> approvedCases() {
    std::vector<std::pair<std::string, std::function<std::string()>>> all;
    const auto addClass = [&all](auto sample) {
        using T = decltype(sample);
        const auto through = [](auto operation) {
            return [operation] {
                T object = Sample<T>::make();
                Shape& shape = object;
                return captured([&] { operation(shape); });
            };
        };
        all.emplace_back(caseName<T>("draw"), through([](Shape& shape) { shape.draw(); }));
        all.emplace_back(caseName<T>("rotate(90)"), through([](Shape& shape) { shape.rotate(90); }));
        all.emplace_back(caseName<T>("resize(1)"), through([](Shape& shape) { shape.resize(1); }));
        all.emplace_back(caseName<T>("move(2, -3)"), through([](Shape& shape) { shape.move(2, -3); }));
        all.emplace_back(caseName<T>("move(0, 0)"), through([](Shape& shape) { shape.move(0, 0); }));
    };
    addClass(Sample<Circle>::make());
    addClass(Sample<Triangle>::make());
    addClass(Sample<Rect>::make());
    all.emplace_back("Circle(5, 4, 9) draw", [] {
        Circle circle(5, 4, 9);
        return captured([&] { circle.draw(); });
    });
    all.emplace_back("Circle(5, 4, 9) resize(-1)", [] {
        Circle circle(5, 4, 9);
        return captured([&] { circle.resize(-1); });
    });
    return all;
}

// Every approved case writes its approved report. Where OBJECTDEMOS_RECORD_REPORTS names a file, as
// the approve target does, the reports of this run are recorded there instead.
TEST(ApprovedReports, EachCaseWritesItsApprovedReport) {
    const auto all = approvedCases();
    if (const char* record = std::getenv("OBJECTDEMOS_RECORD_REPORTS")) {
        std::ofstream out(record, std::ios::binary);
        for (const auto& [name, report] : all) {
            out << '[' << name << "]\n" << report() << '\n';
        }
        ASSERT_TRUE(out.good()) << "cannot record the reports in " << record;
        return;
    }
    ASSERT_FALSE(ApprovedReports::cases().empty()) << "no approved reports in " << OBJECTDEMOS_SHAPE_REPORTS;
    for (const auto& [name, report] : all) {
        EXPECT_EQ(report(), ApprovedReports::of(name)) << name << " (the approve target records what it writes now)";
    }
    EXPECT_EQ(ApprovedReports::cases().size(), all.size()) << "the approved reports hold cases that no test makes";
}

TEST(ApprovedReports, EveryLineOfAReportIsFlushed) {
    // std::endl ends every line of every report but the header of move's, which the position follows.
    for (const auto& [name, text] : ApprovedReports::cases()) {
        const bool move = name.find(" move(") != std::string::npos;
        std::size_t lines = 0;
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
            const bool flushed =
                text.compare(at + 1, std::strlen(FlushRecorder::flushMark), FlushRecorder::flushMark) == 0;
            EXPECT_EQ(flushed, !(move && lines == 0)) << name << ", line " << lines + 1;
            ++lines;
        }
        EXPECT_GE(lines, 3U) << name << ": a report holds its header and at least x and y";
    }
}

template <class T> class ShapeReportTest : public testing::Test {
protected:
    T object = Sample<T>::make();
    Shape& shape = object;
};

// Numbers each typed test by its class's place in the list, as GoogleTest does by default, so that
// gtest_discover_tests names it after the class, ShapeReportTest.MoveByZeroStillWritesTheMoveReport<Circle>;
// it cannot read a suite named after the class. Given because clang's -Wpedantic wants the
// macro's third argument.
struct ShapeClassIndex {
    template <class T> static std::string GetName(int index) { return std::to_string(index); }
};

using ShapeClasses = testing::Types<Circle, Triangle, Rect>;
TYPED_TEST_SUITE(ShapeReportTest, ShapeClasses, ShapeClassIndex);

TYPED_TEST(ShapeReportTest, DrawThroughBaseWritesOwnReportWithEveryLineFlushed) {
    EXPECT_EQ(captured([&] { this->shape.draw(); }), ApprovedReports::of(caseName<TypeParam>("draw")));
}

TYPED_TEST(ShapeReportTest, RotateWritesDrawFieldsUnderItsHeaderAndChangesNothing) {
    const std::string rotated = ApprovedReports::of(caseName<TypeParam>("rotate(90)"));
    EXPECT_EQ(body(rotated), body(drawnWith<TypeParam>(Sample<TypeParam>::fields))) << "rotate writes draw's fields";
    for (const std::int32_t angle : {0, 90, -45, INT_MAX}) {
        EXPECT_EQ(captured([&] { this->shape.rotate(angle); }), rotated) << angle;
    }
    EXPECT_EQ(captured([&] { this->shape.draw(); }), drawnWith<TypeParam>(Sample<TypeParam>::fields));
}

TYPED_TEST(ShapeReportTest, ResizeScalesOnlySizeFieldsAndShowsNewValues) {
    const std::string resizedHeader = header(ApprovedReports::of(caseName<TypeParam>("resize(1)")));
    for (const std::int32_t factor : {1, 0, -1}) {
        TypeParam fresh = Sample<TypeParam>::make();
        Shape& base = fresh;
        const std::string drawn = drawnWith<TypeParam>(scaled<TypeParam>(factor));
        EXPECT_EQ(captured([&] { base.resize(factor); }), resizedHeader + body(drawn)) << factor;
        EXPECT_EQ(captured([&] { base.draw(); }), drawn) << factor;
    }
}

TYPED_TEST(ShapeReportTest, ResizeTwiceByTwoMultipliesByFour) {
    // The Rect's sides 9 and 8 end as 36 and 32.
    this->shape.resize(2);
    EXPECT_EQ(captured([&] { this->shape.resize(2); }), header(ApprovedReports::of(caseName<TypeParam>("resize(1)"))) +
                                                            body(drawnWith<TypeParam>(scaled<TypeParam>(4))));
}

TYPED_TEST(ShapeReportTest, MoveWritesUnflushedHeaderThenOnlyTheTwoPositionLines) {
    EXPECT_EQ(captured([&] { this->shape.move(2, -3); }), ApprovedReports::of(caseName<TypeParam>("move(2, -3)")));
    std::array<std::int32_t, Sample<TypeParam>::fieldCount> moved = Sample<TypeParam>::fields;
    moved.at(0) = 3;
    moved.at(1) = 1;
    EXPECT_EQ(captured([&] { this->shape.draw(); }), drawnWith<TypeParam>(moved))
        << "the position moved and the size fields stayed as they were";
}

TYPED_TEST(ShapeReportTest, MoveByZeroStillWritesTheMoveReport) {
    EXPECT_EQ(captured([&] { this->shape.move(0, 0); }), ApprovedReports::of(caseName<TypeParam>("move(0, 0)")));
    EXPECT_EQ(captured([&] { this->shape.draw(); }), drawnWith<TypeParam>(Sample<TypeParam>::fields));
}

TEST(ShapeReportText, EveryClassMovesThroughShapesOneReport) {
    // move is Shape's alone: what it writes depends on the position only, whatever the class.
    EXPECT_EQ(ApprovedReports::of(caseName<Circle>("move(2, -3)")), ApprovedReports::of(caseName<Rect>("move(2, -3)")));
    EXPECT_EQ(ApprovedReports::of(caseName<Circle>("move(2, -3)")),
              ApprovedReports::of(caseName<Triangle>("move(2, -3)")));
}

// One wrap-around case: a start value, the operand of resize or move, and the result wrapped to
// 32 bits. The wrapped results are written out, not computed, so that they cannot share a fault
// with the code under test.
struct WrapCase {
    std::int32_t start;
    std::int32_t operand;
    std::int32_t wrapped;
};
// Tried with resize on every size field of every class.
constexpr std::array<WrapCase, 5> resizeWraps = {{
    {INT_MAX, 2, -2},
    {INT_MIN, -1, INT_MIN},
    {INT_MIN, 2, 0},
    {65536, 65536, 0},
    {46341, 46341, -2147479015},
}};
// Tried with move on both coordinates of every class, one case on x and the next on y in one call.
constexpr std::array<WrapCase, 4> moveWraps = {{
    {INT_MAX, 1, INT_MIN},
    {INT_MIN, -1, INT_MAX},
    {INT_MAX, INT_MAX, -2},
    {INT_MIN, INT_MIN, 0},
}};

TYPED_TEST(ShapeReportTest, EverySizeFieldAndBothCoordinatesWrapToThirtyTwoBits) {
    // The fields that a case does not reach are 0, which neither change alters. A resized object
    // must report what an object made with the wrapped values draws; a moved one what such an
    // object writes when moved by nothing.
    constexpr std::size_t count = Sample<TypeParam>::fieldCount;
    const std::string resizedHeader = header(ApprovedReports::of(caseName<TypeParam>("resize(1)")));
    for (const WrapCase& c : resizeWraps) {
        // The size fields follow x and y.
        for (std::size_t field = 2; field < count; ++field) {
            std::array<std::int32_t, count> values{};
            values.at(field) = c.start;
            TypeParam subject = Sample<TypeParam>::make(values);
            Shape& base = subject;
            values.at(field) = c.wrapped;
            EXPECT_EQ(captured([&] { base.resize(c.operand); }), resizedHeader + body(drawnWith<TypeParam>(values)))
                << "field " << field << ": " << c.start << " * " << c.operand;
        }
    }
    for (std::size_t i = 0; i < moveWraps.size(); ++i) {
        const WrapCase& onX = moveWraps.at(i);
        const WrapCase& onY = moveWraps.at((i + 1) % moveWraps.size());
        std::array<std::int32_t, count> values{};
        values.at(0) = onX.start;
        values.at(1) = onY.start;
        TypeParam subject = Sample<TypeParam>::make(values);
        Shape& base = subject;
        values.at(0) = onX.wrapped;
        values.at(1) = onY.wrapped;
        TypeParam wrapped = Sample<TypeParam>::make(values);
        Shape& expected = wrapped;
        EXPECT_EQ(captured([&] { base.move(onX.operand, onY.operand); }), captured([&] { expected.move(0, 0); }))
            << "xx: " << onX.start << " + " << onX.operand << ", yy: " << onY.start << " + " << onY.operand;
    }
}

// A fixture with an empty list, a list of one shape and a list of three, added in the order a, b, c.
class ListShapesTest : public testing::Test {
protected:
    ListShapesTest() {
        one.addShape(&a);
        many.addShape(&a);
        many.addShape(&b);
        many.addShape(&c);
    }

    // Returns the shapes that a walk from begin to end visits, in order.
    static std::vector<Shape*> walk(ListShapes& list) {
        std::vector<Shape*> seen;
        // NOLINTNEXTLINE(modernize-loop-convert): the walk under test is the explicit one
        for (ListShapes::Iterator it = list.begin(); it != list.end(); ++it) {
            seen.push_back(*it);
        }
        return seen;
    }

    Circle a{1, 1, 1};
    Triangle b{2, 2, 2, 2};
    Rect c{3, 3, 3, 3};
    ListShapes empty;
    ListShapes one;
    ListShapes many;
};

TEST_F(ListShapesTest, NewListIsEmpty) {
    EXPECT_TRUE(empty.begin() == empty.end());
    EXPECT_FALSE(empty.begin() != empty.end());
    EXPECT_EQ(*empty.begin(), nullptr);
    EXPECT_TRUE(walk(empty).empty());
}

// Builds the list over bytes that are not zero, so that a head left uninitialised fails every run.
TEST(ListShapesStorage, NewListIsEmptyWhateverItsStorageHeldBefore) {
    alignas(ListShapes) std::array<unsigned char, sizeof(ListShapes)> storage{};
    storage.fill(0xA5);
    auto* list = new (storage.data()) ListShapes;
    ASSERT_TRUE(list->begin() == list->end());
    EXPECT_EQ(*list->begin(), nullptr);
}

TEST_F(ListShapesTest, WalkYieldsShapesInReverseOrderOfAdding) {
    EXPECT_EQ(walk(one), std::vector<Shape*>{&a});
    EXPECT_EQ(walk(many), (std::vector<Shape*>{&c, &b, &a}));
}

TEST_F(ListShapesTest, WalkDispatchesToEachSubclass) {
    const std::string text = captured([&] {
        // NOLINTNEXTLINE(modernize-loop-convert): the walk under test is the explicit one
        for (ListShapes::Iterator it = many.begin(); it != many.end(); ++it) {
            (*it)->draw();
        }
    });
    const auto rect = text.find("Rect::draw() called");
    const auto triangle = text.find("Triangle::draw() called");
    const auto circle = text.find("Circle::draw() called");
    ASSERT_NE(circle, std::string::npos);
    EXPECT_LT(rect, triangle);
    EXPECT_LT(triangle, circle);
}

TEST_F(ListShapesTest, DuplicatesAndNullsAreStoredAsGiven) {
    ListShapes list;
    list.addShape(&a);
    list.addShape(nullptr);
    list.addShape(&a);
    EXPECT_EQ(walk(list), (std::vector<Shape*>{&a, nullptr, &a}));
    ListShapes::Iterator it = list.begin();
    ++it;
    EXPECT_EQ(*it, nullptr);
    EXPECT_TRUE(it != list.end()) << "a null shape is a node, not the end";
}

TEST_F(ListShapesTest, AdvancingAtTheEndStaysAtTheEnd) {
    for (ListShapes* list : {&empty, &one, &many}) {
        ListShapes::Iterator it = list->end();
        ++it;
        EXPECT_TRUE(it == list->end());
        const ListShapes::Iterator before = it++;
        EXPECT_TRUE(before == list->end());
        EXPECT_TRUE(it == list->end());
        EXPECT_EQ(*it, nullptr);
    }
    ListShapes::Iterator last = one.begin();
    ++last;
    ++last;
    EXPECT_TRUE(last == one.end());
}

TEST_F(ListShapesTest, PostfixIncrementReturnsOldPositionAndAdvances) {
    ListShapes::Iterator it = many.begin();
    const ListShapes::Iterator old = it++;
    EXPECT_TRUE(old == many.begin());
    EXPECT_EQ(*old, &c);
    EXPECT_EQ(*it, &b);
    ListShapes::Iterator& self = ++it;
    EXPECT_EQ(&self, &it) << "prefix increment returns the iterator itself";
    EXPECT_EQ(*it, &a);
}

TEST_F(ListShapesTest, IteratorsCompareByTheirNodeAloneWhicheverListTheyComeFrom) {
    // Iterators of different lists are compared on purpose: only their nodes count, for
    // operator== and operator!= alike.
    ListShapes copy(many);
    struct Case {
        const char* what;
        ListShapes::Iterator left;
        ListShapes::Iterator right;
        bool sameNode;
    };
    const std::array<Case, 7> cases = {{
        {"the ends of two lists", empty.end(), many.end(), true},
        {"the ends of two non-empty lists", one.end(), many.end(), true},
        {"an empty list's begin and another list's end", empty.begin(), one.end(), true},
        {"the begins of a list and its copy", copy.begin(), many.begin(), true},
        {"the ends of a list and its copy", copy.end(), many.end(), true},
        {"the begins of two non-empty lists", one.begin(), many.begin(), false},
        {"a non-empty list's begin and end", many.begin(), many.end(), false},
    }};
    for (const Case& pair : cases) {
        EXPECT_EQ(pair.left == pair.right, pair.sameNode) << pair.what;
        EXPECT_EQ(pair.left != pair.right, !pair.sameNode) << pair.what;
    }
}

TEST_F(ListShapesTest, AssignedIteratorWalksTheOtherListAndBothListsKeepTheirShapes) {
    ListShapes::Iterator it = one.begin();
    ListShapes::Iterator from = many.begin();
    ++from;
    ListShapes::Iterator& result = (it = from);
    EXPECT_EQ(&result, &it);
    std::vector<Shape*> seen;
    for (; it != many.end(); ++it) {
        seen.push_back(*it);
    }
    EXPECT_EQ(seen, (std::vector<Shape*>{&b, &a}));
    EXPECT_EQ(walk(one), std::vector<Shape*>{&a});
    EXPECT_EQ(walk(many), (std::vector<Shape*>{&c, &b, &a}));

    const ListShapes::Iterator copy(from);
    EXPECT_TRUE(copy == from);
    EXPECT_EQ(*copy, &b);
}

TEST_F(ListShapesTest, ShapeAddedDuringWalkIsSeenOnlyByTheNextWalk) {
    Circle late{9, 9, 9};
    std::vector<Shape*> seen;
    for (ListShapes::Iterator it = many.begin(); it != many.end(); ++it) {
        seen.push_back(*it);
        if (seen.size() == 2) {
            many.addShape(&late);
        }
    }
    EXPECT_EQ(seen, (std::vector<Shape*>{&c, &b, &a}));
    EXPECT_EQ(walk(many), (std::vector<Shape*>{&late, &c, &b, &a}));
}

TEST_F(ListShapesTest, StandardAlgorithmsTakeTheIterator) {
    static_assert(
        std::is_same_v<std::iterator_traits<ListShapes::Iterator>::iterator_category, std::input_iterator_tag>,
        "operator* yields a value, so the iterator is an input iterator");
    EXPECT_EQ(std::distance(empty.begin(), empty.end()), 0);
    EXPECT_EQ(std::distance(one.begin(), one.end()), 1);
    EXPECT_EQ(std::distance(many.begin(), many.end()), 3);

    ListShapes::Iterator found = std::find(many.begin(), many.end(), &b);
    ASSERT_TRUE(found != many.end());
    EXPECT_EQ(*found, &b);
    EXPECT_EQ(*++found, &a) << "find stops at the node of the shape it looks for";
    EXPECT_TRUE(std::find(many.begin(), many.end(), nullptr) == many.end());
    EXPECT_TRUE(std::find(one.begin(), one.end(), &c) == one.end());
}

TEST_F(ListShapesTest, CopiedListSharesItsNodesAndGrowsApart) {
    ListShapes copy(many);
    // cppcheck-suppress mismatchingContainerExpression ; the two lists start at the same node
    EXPECT_TRUE(copy.begin() == many.begin());
    copy.addShape(&a);
    many.addShape(&b);
    EXPECT_EQ(walk(copy), (std::vector<Shape*>{&a, &c, &b, &a}));
    EXPECT_EQ(walk(many), (std::vector<Shape*>{&b, &c, &b, &a}));
}

TEST_F(ListShapesTest, FailedAllocationPassesOutAndLeavesListUnchanged) {
    // Adding is the one operation that can fail; no other of the list or its iterator can.
    ListShapes::Iterator it = many.begin();
    static_assert(!noexcept(many.addShape(&a)), "adding allocates");
    static_assert(noexcept(ListShapes()));
    static_assert(noexcept(many.begin()));
    static_assert(noexcept(many.end()));
    static_assert(noexcept(ListShapes::Iterator(many, nullptr)));
    static_assert(std::is_nothrow_copy_constructible_v<ListShapes::Iterator>);
    static_assert(noexcept(it = many.end()));
    static_assert(noexcept(it == many.end()));
    static_assert(noexcept(it != many.end()));
    static_assert(noexcept(*it));
    static_assert(noexcept(++it));
    static_assert(noexcept(it++));

    free_store::failNextAllocation();
    EXPECT_THROW(many.addShape(&a), std::bad_alloc);
    EXPECT_FALSE(free_store::failurePending());
    EXPECT_EQ(walk(many), (std::vector<Shape*>{&c, &b, &a}));
    many.addShape(&b);
    EXPECT_EQ(walk(many), (std::vector<Shape*>{&b, &c, &b, &a}));
}

TEST_F(ListShapesTest, AddingAllocatesOneNodeAndIteratorsNeverAllocate) {
    const std::size_t beforeAdd = free_store::allocations();
    many.addShape(&a);
    EXPECT_EQ(free_store::allocations(), beforeAdd + 1);

    const std::size_t beforeWalk = free_store::allocations();
    std::size_t steps = 0;
    std::size_t shapesSeen = 0;
    std::size_t assignedToEnd = 0;
    // cppcheck-suppress postfixOperator ; the postfix increment must not allocate either
    for (ListShapes::Iterator it = many.begin(); it != many.end(); it++) {
        ListShapes::Iterator copy(it);
        shapesSeen += *copy != nullptr ? 1U : 0U;
        copy = many.end();
        assignedToEnd += copy == many.end() ? 1U : 0U;
        ++steps;
    }
    EXPECT_EQ(steps, 4U);
    EXPECT_EQ(shapesSeen, 4U);
    EXPECT_EQ(assignedToEnd, 4U);
    EXPECT_EQ(free_store::allocations(), beforeWalk);
}

} // namespace
