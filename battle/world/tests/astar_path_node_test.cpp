// The walk grid's A* search: result codes, the path it writes, and the rules that decide
// which of several equal paths wins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "battle/world/AStarPathNode.h"

using eng::Vec2;

namespace {
// The centre of a cell relative to the grid origin.
Vec2 at(int column, int row) { return Vec2(30.f * float(column) + 15.f, 30.f * float(row) + 15.f); }

std::vector<std::pair<int, int>> pathCells(const AStarPathNode& grid, int bank) {
    std::vector<std::pair<int, int>> cells;
    const auto& p = grid.pathBank(bank);
    for (int k = 0; k < grid.pathLength(bank); ++k) cells.emplace_back(p[size_t(k) * 2], p[size_t(k) * 2 + 1]);
    return cells;
}

using Cells = std::vector<std::pair<int, int>>;
}  // namespace

TEST(AStarPathNode, ResultCodesForStartAndEnd) {
    AStarPathNode grid;
    grid.initWalkAbility2dArray(4, 3, Vec2(100, 200));
    grid.setBlocked(3, 2, true);
    struct Case {
        const char* what;
        Vec2 start, end;
        int result;
    } cases[] = {
        {"same cell", Vec2(1, 1), Vec2(29, 29), AStarPathNode::kSameCell},
        {"blocked end", at(0, 0), at(3, 2), AStarPathNode::kInvalid},
        {"end right of the grid", at(0, 0), Vec2(120, 15), AStarPathNode::kInvalid},
        {"end above the grid", at(0, 0), Vec2(15, 90), AStarPathNode::kInvalid},
        {"start a few pixels left still column 0", Vec2(-5, 15), at(2, 0), AStarPathNode::kFound},
        {"start a few pixels below still row 0", Vec2(15, -29), at(2, 0), AStarPathNode::kFound},
        {"start more than a cell left is refused", Vec2(-31, 15), at(2, 0), AStarPathNode::kInvalid},
    };
    for (const Case& c : cases) EXPECT_EQ(grid.AStarFindPath(1, c.start, c.end), c.result) << c.what;
    // The search leaves every status at 0: storing it is the caller's job.
    EXPECT_EQ(grid.pathStatus(1), 0);
}

TEST(AStarPathNode, CorridorPathHoldsEveryCellButTheStart) {
    AStarPathNode grid;
    grid.initWalkAbility2dArray(5, 1, Vec2(10, 20));
    ASSERT_EQ(grid.AStarFindPath(1, at(0, 0), at(4, 0)), AStarPathNode::kFound);
    EXPECT_EQ(pathCells(grid, 1), (Cells{{1, 0}, {2, 0}, {3, 0}, {4, 0}}));
    std::vector<Vec2> points{Vec2(-1, -1)};
    grid.ReadPath(points, 1);
    ASSERT_EQ(points.size(), 5u);  // appended, not replaced
    EXPECT_EQ(points[1], Vec2(10 + 45, 20 + 15));
    EXPECT_EQ(points[4], Vec2(10 + 135, 20 + 15));

    Vec2 p;
    EXPECT_EQ(grid.getPathOnePoint(1, 1, &p), 0);  // status not stored yet
    grid.setPathStatus(1, AStarPathNode::kFound);
    EXPECT_EQ(grid.getPathOnePoint(1, 1, &p), 1);
    EXPECT_EQ(p, Vec2(55, 35));
    EXPECT_EQ(grid.getPathOnePoint(1, 4, &p), 1);
    EXPECT_EQ(grid.getPathOnePoint(1, 5, &p), 0);
    EXPECT_EQ(grid.getPathOnePoint(1, 0, &p), 0);
}

TEST(AStarPathNode, NoCornerCuttingBetweenTwoBlockedCells) {
    AStarPathNode grid;
    grid.initWalkAbility2dArray(2, 2, Vec2());
    grid.setBlocked(1, 0, true);
    grid.setBlocked(0, 1, true);
    EXPECT_EQ(grid.AStarFindPath(1, at(0, 0), at(1, 1)), AStarPathNode::kNoPath);
    // One blocked side is enough to forbid the diagonal: the path walks round.
    AStarPathNode one;
    one.initWalkAbility2dArray(2, 2, Vec2());
    one.setBlocked(1, 0, true);
    ASSERT_EQ(one.AStarFindPath(1, at(0, 0), at(1, 1)), AStarPathNode::kFound);
    EXPECT_EQ(pathCells(one, 1), (Cells{{0, 1}, {1, 1}}));
}

TEST(AStarPathNode, EqualPathsAreDecidedByNeighbourOrderAndHeapTies) {
    // Around a blocked centre both ways cost 40; the later-opened cell of equal F rises to
    // the heap's top, so the way through the row above wins.
    AStarPathNode grid;
    grid.initWalkAbility2dArray(3, 3, Vec2());
    grid.setBlocked(1, 1, true);
    ASSERT_EQ(grid.AStarFindPath(1, at(0, 0), at(2, 2)), AStarPathNode::kFound);
    EXPECT_EQ(pathCells(grid, 1), (Cells{{0, 1}, {0, 2}, {1, 2}, {2, 2}}));
    // Diagonal first where a diagonal and a straight step cost the same in sum.
    AStarPathNode open;
    open.initWalkAbility2dArray(3, 2, Vec2());
    ASSERT_EQ(open.AStarFindPath(2, at(0, 0), at(2, 1)), AStarPathNode::kFound);
    EXPECT_EQ(pathCells(open, 2), (Cells{{1, 1}, {2, 1}}));
}

TEST(AStarPathNode, WalledMazeAndUnreachableEnd) {
    // A wall across column 2 with one gap at the top row.
    AStarPathNode grid;
    grid.initWalkAbility2dArray(5, 4, Vec2());
    for (int r = 0; r < 3; ++r) grid.setBlocked(2, r, true);
    ASSERT_EQ(grid.AStarFindPath(1, at(0, 0), at(4, 0)), AStarPathNode::kFound);
    Cells path = pathCells(grid, 1);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), std::make_pair(4, 0));
    EXPECT_NE(std::find(path.begin(), path.end(), std::make_pair(2, 3)), path.end());
    grid.setBlocked(2, 3, true);
    EXPECT_EQ(grid.AStarFindPath(1, at(0, 0), at(4, 0)), AStarPathNode::kNoPath);
}

TEST(AStarPathNode, ClosedMarkerGrowsAndResets) {
    AStarPathNode grid;
    grid.initWalkAbility2dArray(3, 1, Vec2());
    EXPECT_EQ(grid.closedMarker(), 10);
    ASSERT_EQ(grid.AStarFindPath(1, at(0, 0), at(2, 0)), AStarPathNode::kFound);
    EXPECT_EQ(grid.closedMarker(), 12);
    // Early returns leave the marker alone.
    EXPECT_EQ(grid.AStarFindPath(1, at(0, 0), at(0, 0)), AStarPathNode::kSameCell);
    EXPECT_EQ(grid.closedMarker(), 12);
    grid.setClosedMarker(1000001);
    ASSERT_EQ(grid.AStarFindPath(1, at(0, 0), at(2, 0)), AStarPathNode::kFound);
    EXPECT_EQ(grid.closedMarker(), 12);
    EXPECT_EQ(pathCells(grid, 1), (Cells{{1, 0}, {2, 0}}));
}

TEST(AStarPathNode, EmptyOrOversizedGridFindsNothing) {
    AStarPathNode none;
    EXPECT_EQ(none.AStarFindPath(1, at(0, 0), at(1, 0)), AStarPathNode::kInvalid);
    AStarPathNode huge;
    huge.initWalkAbility2dArray(4000, 4000, Vec2());
    EXPECT_FALSE(huge.hasGrid());
    EXPECT_EQ(huge.AStarFindPath(1, at(0, 0), at(1, 0)), AStarPathNode::kInvalid);
    AStarPathNode grid;
    grid.initWalkAbility2dArray(2, 1, Vec2());
    EXPECT_EQ(grid.AStarFindPath(3, at(0, 0), at(1, 0)), AStarPathNode::kInvalid);
}

TEST(AStarPathNode, BlockedCellsRoundTripColumnByColumn) {
    // A grid wider than tall: a swapped column and row would land on other cells or none.
    AStarPathNode grid;
    grid.initWalkAbility2dArray(5, 3, Vec2(100, 200));
    EXPECT_EQ(grid.cell(4, 2)->centre, Vec2(100 + 4 * 30 + 15, 200 + 2 * 30 + 15));
    EXPECT_EQ(grid.cell(4, 2)->column, 4);
    EXPECT_EQ(grid.cell(4, 2)->row, 2);
    EXPECT_EQ(grid.cell(2, 3), nullptr);
    grid.setBlocked(4, 0, true);
    grid.setBlocked(1, 2, true);
    std::vector<uint8_t> blocked = grid.blockedCells();
    ASSERT_EQ(blocked.size(), 15u);
    EXPECT_EQ(blocked[4 * 3 + 0], 1);
    EXPECT_EQ(blocked[1 * 3 + 2], 1);
    EXPECT_EQ(std::count(blocked.begin(), blocked.end(), 1), 2);

    AStarPathNode copy;
    copy.initWalkAbility2dArray(5, 3, Vec2(100, 200));
    copy.setBlocked(0, 0, true);  // cleared by the list
    copy.setBlocked(4, 2, true);  // past the end of a shorter list: left alone
    blocked.resize(14);
    copy.setBlockedCells(blocked);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(copy.isBlocked(i, j), (i == 4 && j != 1) || (i == 1 && j == 2)) << i << "," << j;
    copy.setBlockedCells(std::vector<uint8_t>(20, 1));  // a longer one stops at the grid's end
    EXPECT_TRUE(copy.isBlocked(0, 1));
}

TEST(AStarPathNode, SearchesAfterSearchesMatchAFreshGrid) {
    // Nothing is cleared between searches: a search after others (found, blocked off, in
    // another bank, across the marker reset), and one on a grid made from kept cells, must
    // give what a fresh grid gives. The search arrays wait for the first search.
    auto maze = [](AStarPathNode& g) {
        g.initWalkAbility2dArray(7, 5, Vec2(40, 80));
        for (int r = 0; r < 4; ++r) g.setBlocked(2, r, true);
        for (int r = 1; r < 5; ++r) g.setBlocked(4, r, true);
        g.setBlocked(6, 1, true);
        for (auto [c, r] : {std::pair{5, 3}, {5, 4}, {6, 3}}) g.setBlocked(c, r, true);  // (6, 4) shut in
    };
    struct Case {
        int bank;
        std::pair<int, int> from, to;
    };
    const Case cases[] = {{1, {0, 0}, {6, 4}}, {1, {6, 4}, {0, 0}}, {2, {0, 4}, {5, 0}}, {1, {3, 4}, {6, 0}},
                          {1, {0, 0}, {2, 0}}, {1, {1, 2}, {5, 2}}, {0, {6, 2}, {0, 1}}, {1, {0, 0}, {6, 4}}};
    AStarPathNode reused;
    maze(reused);
    EXPECT_FALSE(reused.hasSearchArrays());
    AStarPathNode copied;
    ASSERT_TRUE(copied.initWithCells(7, 5, reused.cells()));
    EXPECT_FALSE(copied.initWithCells(5, 7 + 1, reused.cells()));
    EXPECT_EQ(copied.cell(6, 4)->centre, reused.cell(6, 4)->centre);
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        if (k == 5) reused.setClosedMarker(1000001);
        AStarPathNode fresh;
        maze(fresh);
        const Vec2 from = at(c.from.first, c.from.second), to = at(c.to.first, c.to.second);
        const int expected = fresh.AStarFindPath(c.bank, from, to);
        EXPECT_EQ(reused.AStarFindPath(c.bank, from, to), expected) << k;
        EXPECT_EQ(copied.AStarFindPath(c.bank, from, to), expected) << k;
        if (expected == AStarPathNode::kInvalid) continue;  // an early return leaves the bank as it was
        EXPECT_EQ(pathCells(reused, c.bank), pathCells(fresh, c.bank)) << k;
        EXPECT_EQ(pathCells(copied, c.bank), pathCells(fresh, c.bank)) << k;
        EXPECT_TRUE(reused.hasSearchArrays());
    }
}

TEST(AStarPathNode, SharedRouteMemoAnswersAsTheWalkWouldAndGoesWithAChange) {
    // A second grid of the same flags answers from the memo the first one filled: the result,
    // the bank's cells, the other banks emptied and the marker grown, as a walk leaves them.
    // A changed cell must never be answered from the memo of the flags before.
    auto walled = [](AStarPathNode& g) {
        g.initWalkAbility2dArray(6, 4, Vec2(10, 10));
        for (int r = 0; r < 3; ++r) g.setBlocked(2, r, true);
        for (int r = 1; r < 4; ++r) g.setBlocked(4, r, true);
        g.setBlocked(5, 2, true);  // (5, 3) shut in
    };
    struct Case {
        int bank;
        std::pair<int, int> from, to;
    };
    const Case cases[] = {{1, {0, 0}, {5, 1}}, {2, {0, 0}, {5, 1}}, {1, {0, 0}, {5, 3}}, {1, {3, 3}, {0, 1}}};
    auto memo = std::make_shared<AStarRouteMemo>();
    AStarPathNode filler, answering;
    walled(filler);
    walled(answering);
    filler.shareRouteMemo(memo);
    answering.shareRouteMemo(memo);
    for (const Case& c : cases)
        filler.AStarFindPath(c.bank, at(c.from.first, c.from.second), at(c.to.first, c.to.second));
    filler.AStarFindPath(1, at(0, 0), at(5, 1));
    const Cells walledWay = pathCells(filler, 1);
    const size_t routes = memo->routes.size();
    EXPECT_EQ(routes, 3u);  // one per pair of cells, whatever the bank
    for (const Case& c : cases) {
        AStarPathNode walker;
        walled(walker);
        const Vec2 from = at(c.from.first, c.from.second), to = at(c.to.first, c.to.second);
        walker.AStarFindPath(0, at(0, 0), at(1, 0));  // something in another bank to empty
        answering.AStarFindPath(0, at(0, 0), at(1, 0));
        walker.setClosedMarker(answering.closedMarker());
        const int expected = walker.AStarFindPath(c.bank, from, to);
        EXPECT_EQ(answering.AStarFindPath(c.bank, from, to), expected) << c.bank;
        EXPECT_EQ(answering.closedMarker(), walker.closedMarker());
        for (int b = 0; b < AStarPathNode::kBankCount; ++b) {
            EXPECT_EQ(pathCells(answering, b), pathCells(walker, b)) << b;
            EXPECT_EQ(answering.pathBank(b), walker.pathBank(b)) << b;
        }
    }
    EXPECT_EQ(memo->routes.size(), routes + 1);  // the (0, 0) to (1, 0) search
    // Opening the wall's top cell gives a shorter way; the memo of the walled grid must not
    // answer it, nor after a list of flags or a cell changed through its pointer.
    answering.setBlocked(2, 2, false);
    EXPECT_EQ(answering.routeMemo(), nullptr);
    AStarPathNode opened;
    walled(opened);
    opened.setBlocked(2, 2, false);
    ASSERT_EQ(answering.AStarFindPath(1, at(0, 0), at(5, 1)), opened.AStarFindPath(1, at(0, 0), at(5, 1)));
    EXPECT_EQ(pathCells(answering, 1), pathCells(opened, 1));
    EXPECT_NE(pathCells(opened, 1), walledWay);  // the case is a real change of route
    AStarPathNode listed, pointed;
    for (AStarPathNode* g : {&listed, &pointed}) {
        walled(*g);
        g->shareRouteMemo(memo);
    }
    listed.setBlockedCells(opened.blockedCells());
    pointed.cell(2, 2)->blocked = 0;
    EXPECT_EQ(listed.routeMemo(), nullptr);
    EXPECT_EQ(pointed.routeMemo(), nullptr);
    EXPECT_EQ(listed.AStarFindPath(1, at(0, 0), at(5, 1)), AStarPathNode::kFound);
    EXPECT_EQ(pathCells(listed, 1), pathCells(opened, 1));
}

TEST(AStarPathNode, RouteMemoStaysWithinItsBounds) {
    // A long session of searches on one grid starts the memo again rather than growing it.
    AStarPathNode grid;
    grid.initWalkAbility2dArray(40, 40, Vec2());
    auto memo = std::make_shared<AStarRouteMemo>();
    grid.shareRouteMemo(memo);
    for (int c = 0; c < 40; ++c)
        for (int r = 0; r < 40; ++r) {
            ASSERT_NE(grid.AStarFindPath(1, at(0, 0), at(c, r)), AStarPathNode::kInvalid);
            EXPECT_LE(memo->routes.size(), AStarRouteMemo::kMaxRoutes);
            EXPECT_LE(memo->pathCells, AStarRouteMemo::kMaxPathCells);
        }
    EXPECT_GT(memo->routes.size(), 0u);
}

TEST(AStarPathNode, SharedCellsStayWithTheListWhileAGridChangesItsOwn) {
    // Two grids made from one kept list: a change in one (through setBlocked, a list of
    // flags or a cell's pointer) must reach neither the list nor the other grid.
    AStarPathNode source;
    source.initWalkAbility2dArray(4, 3, Vec2(5, 5));
    source.setBlocked(1, 1, true);
    auto kept = std::make_shared<const std::vector<AStarNode>>(source.cells());
    EXPECT_FALSE(AStarPathNode().initWithCells(3, 3, kept));
    EXPECT_FALSE(AStarPathNode().initWithCells(4, 3, std::shared_ptr<const std::vector<AStarNode>>()));
    for (int how = 0; how < 3; ++how) {
        AStarPathNode changed, other;
        ASSERT_TRUE(changed.initWithCells(4, 3, kept));
        ASSERT_TRUE(other.initWithCells(4, 3, kept));
        EXPECT_EQ(changed.cells().data(), kept->data());  // shared, not copied
        EXPECT_EQ(std::as_const(changed).cell(3, 2)->centre, source.cell(3, 2)->centre);
        EXPECT_EQ(changed.cells().data(), kept->data());  // a look changes nothing
        if (how == 0) changed.setBlocked(2, 2, true);
        if (how == 1) changed.setBlockedCells(std::vector<uint8_t>(12, 1));
        if (how == 2) changed.cell(2, 2)->blocked = 1;
        EXPECT_TRUE(changed.isBlocked(2, 2)) << how;
        EXPECT_FALSE(other.isBlocked(2, 2)) << how;
        EXPECT_FALSE((*kept)[2 * 3 + 2].blocked) << how;
        EXPECT_EQ(changed.AStarFindPath(1, at(0, 0), at(2, 2)), AStarPathNode::kInvalid) << how;
        EXPECT_EQ(other.AStarFindPath(1, at(0, 0), at(2, 2)), AStarPathNode::kFound) << how;
    }
}
