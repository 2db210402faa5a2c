// ListShapes beside std::forward_list<Shape*>: walking a long list the way shapes-demo walks
// its list, and adding shapes to a new list.
#include "shapes/circle.h"
#include <shapes/listshapes.h>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <forward_list>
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
const std::vector<Shape*>& shapes() {
    static const std::vector<Shape*> all = [] {
        std::vector<Shape*> made;
        made.reserve(walkLength);
        for (std::size_t i = 0; i < walkLength; ++i) {
            made.push_back(new Circle(0, 0, static_cast<std::int32_t>(i)));
        }
        return made;
    }();
    return all;
}

void walkListShapes(benchmark::State& state) {
    ListShapes list;
    for (Shape* shape : shapes()) {
        list.addShape(shape);
    }
    for (auto _ : state) {
        // NOLINTNEXTLINE(modernize-loop-convert): the walk of shapes-demo, step by step
        for (ListShapes::Iterator it = list.begin(); it != list.end(); ++it) {
            Shape* shape = *it;
            benchmark::DoNotOptimize(shape);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(walkLength));
}

void walkForwardList(benchmark::State& state) {
    std::forward_list<Shape*> list;
    for (Shape* shape : shapes()) {
        list.push_front(shape); // cppcheck-suppress useStlAlgorithm ; built as the ListShapes list is
    }
    for (auto _ : state) {
        // NOLINTNEXTLINE(modernize-loop-convert): the same steps as the ListShapes walk
        for (auto it = list.begin(); it != list.end(); ++it) {
            Shape* shape = *it;
            benchmark::DoNotOptimize(shape);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(walkLength));
}

void addListShapes(benchmark::State& state) {
    const std::vector<Shape*>& all = shapes();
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
    const std::vector<Shape*>& all = shapes();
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

} // namespace

BENCHMARK(walkListShapes)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(walkForwardList)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(addListShapes)->Iterations(addIterations)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(addForwardList, kept, true)->Iterations(addIterations)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(addForwardList, released, false)
    ->Iterations(addIterations)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
