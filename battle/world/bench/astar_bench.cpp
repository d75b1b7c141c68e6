// A* on a 150 x 100 walk grid (open field corner to corner, a walled maze, an unreachable
// end, the maze's search again on a grid that shares the route memo of an earlier one), each
// beside a breadth-first flood of the same grid timed in the same run: the counters give
// microseconds per query and the ratio of a query to one flood.
#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <memory>
#include <vector>

#include "battle/world/AStarPathNode.h"

namespace {

constexpr int kW = 150, kH = 100;

eng::Vec2 at(int column, int row) { return eng::Vec2(30.f * float(column) + 15.f, 30.f * float(row) + 15.f); }

enum class Layout { Open, Maze, Unreachable, MazeFromTheMemo };

void build(AStarPathNode& grid, Layout layout) {
    grid.initWalkAbility2dArray(kW, kH, eng::Vec2());
    if (layout == Layout::Maze || layout == Layout::MazeFromTheMemo) {
        // Walls every 6 columns with a gap alternately at the top and the bottom.
        for (int c = 5; c < kW - 1; c += 6) {
            bool gapTop = (c / 6) % 2 == 0;
            for (int r = 0; r < kH; ++r)
                if (gapTop ? r < kH - 2 : r > 1) grid.setBlocked(c, r, true);
        }
    } else if (layout == Layout::Unreachable) {
        // The end corner is walled in.
        for (int c = kW - 4; c < kW; ++c) grid.setBlocked(c, kH - 4, true);
        for (int r = kH - 4; r < kH; ++r) grid.setBlocked(kW - 4, r, true);
    }
}

// Breadth-first flood over the free cells from the start (8 neighbours, no corner cutting).
int flood(const AStarPathNode& grid) {
    std::vector<char> seen(size_t(kW) * kH, 0);
    std::deque<std::pair<int, int>> queue{{0, 0}};
    seen[0] = 1;
    int reached = 0;
    while (!queue.empty()) {
        auto [x, y] = queue.front();
        queue.pop_front();
        ++reached;
        for (int b = y - 1; b <= y + 1; ++b)
            for (int a = x - 1; a <= x + 1; ++a) {
                if (a < 0 || b < 0 || a >= kW || b >= kH || seen[size_t(a) * kH + size_t(b)]) continue;
                if (grid.isBlocked(a, b)) continue;
                if (a != x && b != y && (grid.isBlocked(a, y) || grid.isBlocked(x, b))) continue;
                seen[size_t(a) * kH + size_t(b)] = 1;
                queue.emplace_back(a, b);
            }
    }
    return reached;
}

void run(benchmark::State& state, Layout layout) {
    AStarPathNode grid;
    build(grid, layout);
    const eng::Vec2 start = at(0, 0), end = at(kW - 1, kH - 1);
    if (layout == Layout::MazeFromTheMemo) {
        // An earlier grid of the same flags found the route.
        AStarPathNode earlier;
        build(earlier, layout);
        auto memo = std::make_shared<AStarRouteMemo>();
        earlier.shareRouteMemo(memo);
        earlier.AStarFindPath(1, start, end);
        grid.shareRouteMemo(memo);
    }
    int expected = layout == Layout::Unreachable ? AStarPathNode::kNoPath : AStarPathNode::kFound;
    for (auto _ : state) {
        int r = grid.AStarFindPath(1, start, end);
        if (r != expected) state.SkipWithError("unexpected search result");
        benchmark::DoNotOptimize(r);
    }
    // Time the same number of searches and floods here, so the ratio comes from one run.
    const int n = 20;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(grid.AStarFindPath(1, start, end));
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(flood(grid));
    auto t2 = std::chrono::steady_clock::now();
    double search = std::chrono::duration<double, std::micro>(t1 - t0).count() / n;
    double fill = std::chrono::duration<double, std::micro>(t2 - t1).count() / n;
    state.counters["us_per_query"] = search;
    state.counters["us_per_flood"] = fill;
    state.counters["ratio_to_flood"] = fill > 0 ? search / fill : 0;
}

void BM_AStarOpenField(benchmark::State& state) { run(state, Layout::Open); }
void BM_AStarWalledMaze(benchmark::State& state) { run(state, Layout::Maze); }
void BM_AStarUnreachable(benchmark::State& state) { run(state, Layout::Unreachable); }
void BM_AStarWalledMazeFromTheMemo(benchmark::State& state) { run(state, Layout::MazeFromTheMemo); }
BENCHMARK(BM_AStarOpenField)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AStarWalledMaze)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AStarUnreachable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AStarWalledMazeFromTheMemo)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
