// ListShapes beside std::forward_list<Shape*> and the out-of-line floor (FloorList): walking a long
// list the way shapes-demo walks its list, a virtual call on each shape, and adding shapes to a new
// list. Run with --once, every benchmark runs one iteration, one time.
#include "bench/floor_list.h"
#include "bench/tally_shape.h"
#include <shapes/listshapes.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t walkLength = 100'000;
constexpr std::size_t addCount = 1'000;
// ListShapes never releases a node, so the adding benchmarks run a fixed number of times
// (each repetition keeps 2 000 000 nodes).
constexpr benchmark::IterationCount addIterations = 2'000;

// Returns the shapes that every benchmark stores, allocated as shapes-demo allocates its own
// and, like them, never released.
const std::vector<TallyShape*>& shapes() {
    static const std::vector<TallyShape*> all = [] {
        std::vector<TallyShape*> made;
        made.reserve(walkLength);
        for (std::size_t i = 0; i < walkLength; ++i) {
            made.push_back(new TallyShape);
        }
        return made;
    }();
    return all;
}

// Walks the list as shapes-demo does, from begin to a fresh end at each step, drawing each shape
// through Shape, then checks that every shape was drawn once a pass.
template <class List> void walk(benchmark::State& state, List& list) {
    for (TallyShape* shape : shapes()) {
        shape->reset();
    }
    for (auto _ : state) {
        // NOLINTNEXTLINE(modernize-loop-convert): the walk of shapes-demo, step by step
        for (auto it = list.begin(); it != list.end(); ++it) {
            (*it)->draw();
        }
    }
    const bool eachOncePerPass = std::all_of(shapes().begin(), shapes().end(), [&](const TallyShape* shape) {
        return shape->draws() == state.iterations();
    });
    if (!eachOncePerPass) {
        state.SkipWithError("a walk missed a shape or drew one twice");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(walkLength));
}

void walkListShapes(benchmark::State& state) {
    ListShapes list;
    for (Shape* shape : shapes()) {
        list.addShape(shape);
    }
    walk(state, list);
}

void walkForwardList(benchmark::State& state) {
    std::forward_list<Shape*> list;
    for (Shape* shape : shapes()) {
        list.push_front(shape); // cppcheck-suppress useStlAlgorithm ; built as the ListShapes list is
    }
    walk(state, list);
}

void walkOutOfLineFloor(benchmark::State& state) {
    FloorList list;
    for (Shape* shape : shapes()) {
        list.add(shape);
    }
    walk(state, list);
}

void addListShapes(benchmark::State& state) {
    const std::vector<TallyShape*>& all = shapes();
    for (auto _ : state) {
        ListShapes list;
        for (std::size_t i = 0; i < addCount; ++i) {
            list.addShape(all[i]);
        }
        benchmark::DoNotOptimize(list);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(addCount));
}

// Adds to a std::forward_list, either keeping each list's nodes until the process ends, as
// ListShapes keeps its own, so that both take fresh memory for every node and neither is timed
// releasing one; or, for reference, the ordinary way: each list is released at once and the
// next one reuses its memory.
void addForwardList(benchmark::State& state, bool keepNodes) {
    static std::vector<std::forward_list<Shape*>> kept;
    const std::vector<TallyShape*>& all = shapes();
    for (auto _ : state) {
        std::forward_list<Shape*> list;
        for (std::size_t i = 0; i < addCount; ++i) {
            list.push_front(all[i]);
        }
        benchmark::DoNotOptimize(list);
        if (keepNodes) {
            kept.push_back(std::move(list));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(addCount));
}

// Registers every benchmark. The walks repeat as often as --benchmark_repetitions says (run-bench
// gives it); the adds five times, since every repetition keeps its nodes. With once, each runs one
// iteration, one time: a run that measures nothing, but checks that every benchmark works, as a
// test does in a sanitized build, where the kept nodes of the adds' 2 000 iterations would fill
// gigabytes.
void registerBenchmarks(bool once) {
    const benchmark::IterationCount adds = once ? 1 : addIterations;
    const int addRepetitions = once ? 1 : 5;
    for (auto* walks : {benchmark::RegisterBenchmark("walkListShapes", walkListShapes),
                        benchmark::RegisterBenchmark("walkForwardList", walkForwardList),
                        benchmark::RegisterBenchmark("walkOutOfLineFloor", walkOutOfLineFloor)}) {
        if (once) {
            walks->Iterations(1)->Repetitions(1);
        }
    }
    benchmark::RegisterBenchmark("addListShapes", addListShapes)->Iterations(adds)->Repetitions(addRepetitions);
    benchmark::RegisterBenchmark("addForwardList/kept", addForwardList, true)
        ->Iterations(adds)
        ->Repetitions(addRepetitions);
    benchmark::RegisterBenchmark("addForwardList/released", addForwardList, false)
        ->Iterations(adds)
        ->Repetitions(addRepetitions);
}

} // namespace

// Takes Google Benchmark's flags, and --once.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // What Google Benchmark leaves of the arguments, the program's name first, but --once.
    std::vector<char*> rest(argv, std::next(argv, argc));
    const auto onceFlags = std::remove_if(std::next(rest.begin()), rest.end(),
                                          [](const char* argument) { return std::string_view(argument) == "--once"; });
    const bool once = onceFlags != rest.end();
    rest.erase(onceFlags, rest.end());
    if (benchmark::ReportUnrecognizedArguments(static_cast<int>(rest.size()), rest.data())) {
        return 1;
    }
    registerBenchmarks(once);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
