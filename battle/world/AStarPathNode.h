// The walk grid of one tile map and its A* search.
//
// The grid covers a map's path-finding area in cells of 30 x 30 pixels. The search is the
// binary-heap A* over that grid: integer costs (10 straight, 14 diagonal, Manhattan
// heuristic times 10), neighbours tried row below first and left first, no corner cutting,
// open and closed cells told apart by markers that grow by 2 per search. Its costs,
// neighbour order and heap tie-breaks decide which of several equal paths a unit walks, so
// they are part of the behaviour, not an implementation detail.
//
// Results of AStarFindPath: 0 invalid start or end (outside the grid, end blocked), 1 found
// (the bank holds the path, start cell excluded, end cell included), 2 no path, 3 start and
// end in the same cell. Banks 0, 1 and 2 exist; the battle uses bank 1.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/base/Math.h"

// One grid cell.
struct AStarNode {
    eng::Vec2 anchor{0.5f, 0.5f};  // where the centre lies in the cell, as a fraction of it
    eng::Vec2 centre;              // battle-world pixels
    int32_t column = -1;
    int32_t row = -1;
    int32_t blocked = 0;  // 1: units cannot walk through
};

// Searches answered on one grid: the result and path cells of each start and end cell. A
// search on the grid is decided by its blocked flags and the two cells alone, so its owner can
// keep the memo with the grid's flags and hand it to every grid built with the same flags
// again. Bounded: it starts again when it holds kMaxRoutes searches or kMaxPathCells cells.
struct AStarRouteMemo {
    static constexpr size_t kMaxRoutes = 1024;
    static constexpr size_t kMaxPathCells = 1 << 15;
    struct Route {
        int result = 0;
        std::vector<int32_t> path;  // (column, row) pairs, as the bank holds them
    };
    std::unordered_map<uint64_t, Route> routes;
    size_t pathCells = 0;
    void clear() {
        routes.clear();
        pathCells = 0;
    }
};

class AStarPathNode {
public:
    static constexpr float kCellSize = 30.f;
    static constexpr int kBankCount = 3;
    // A grid of more cells than this is not built (its map then finds no paths).
    static constexpr int64_t kMaxCells = 1 << 18;

    enum Result { kInvalid = 0, kFound = 1, kNoPath = 2, kSameCell = 3 };

    AStarPathNode() = default;
    virtual ~AStarPathNode();
    AStarPathNode(const AStarPathNode&) = delete;
    AStarPathNode& operator=(const AStarPathNode&) = delete;

    // Frees every array and allocates the cells for the new size; nothing is allocated for a
    // size of 0 or less or one beyond kMaxCells (logged). Cell (i, j) gets its centre at
    // origin + (30 i + 15, 30 j + 15). The search's own arrays are made at the first search.
    void initWalkAbility2dArray(int width, int height, const eng::Vec2& origin);
    // Whether initWalkAbility2dArray makes a grid of that size.
    static bool acceptsSize(int width, int height) {
        return width > 0 && height > 0 && int64_t(width) * int64_t(height) <= kMaxCells;
    }
    // The same as initWalkAbility2dArray followed by setting every cell, from the cells of a
    // grid of that size made before (its cells(), copied); false (nothing changed) when the
    // list does not hold width x height cells or the size is refused.
    bool initWithCells(int width, int height, const std::vector<AStarNode>& cells);
    // The same, sharing a kept list instead of copying it: the grid takes a copy of its own
    // only when a cell is changed.
    bool initWithCells(int width, int height, std::shared_ptr<const std::vector<AStarNode>> cells);

    // Search in `bank` from start to end, both relative to the grid origin (pixels).
    int AStarFindPath(int bank, const eng::Vec2& start, const eng::Vec2& end);
    // Searches answer from this memo, and add to it, while the grid stays as it is now: any
    // change of a cell (setBlocked, setBlockedCells, a non-const cell(), a new grid) lets the
    // grid's hold on it go. The caller vouches that the memo belongs to these very flags.
    // A search answered from it leaves the banks, the status and the markers as the walk
    // would have left them.
    void shareRouteMemo(std::shared_ptr<AStarRouteMemo> memo) { routeMemo_ = std::move(memo); }
    const std::shared_ptr<AStarRouteMemo>& routeMemo() const { return routeMemo_; }
    // Appends the centre of every cell of the bank's path, in path order (cells outside the
    // grid skipped).
    void ReadPath(std::vector<eng::Vec2>& points, int bank) const;
    // The centre of the n-th cell (1-based) of the bank's path when its status is 1.
    int getPathOnePoint(int bank, int n, eng::Vec2* out) const;

    // ---- the grid
    int width() const { return width_; }
    int height() const { return height_; }
    bool hasGrid() const { return !cells().empty(); }
    // Every cell, column by column: cell (i, j) at i * height + j.
    const std::vector<AStarNode>& cells() const { return sharedCells_ ? *sharedCells_ : walkAbility_; }
    // Whether the search's arrays exist (tests: they wait for the first search).
    bool hasSearchArrays() const { return !whichList_.empty(); }
    eng::Vec2 cellSize() const { return cellSize_; }
    // Null outside the grid. The non-const form may change the cell: the route memo goes.
    AStarNode* cell(int column, int row) {
        routeMemo_.reset();
        ownCells();
        return inGrid(column, row) ? &walkAbility_[size_t(column) * size_t(height_) + size_t(row)] : nullptr;
    }
    const AStarNode* cell(int column, int row) const {
        return inGrid(column, row) ? &cells()[size_t(column) * size_t(height_) + size_t(row)] : nullptr;
    }
    bool isBlocked(int column, int row) const {
        const AStarNode* c = cell(column, row);
        return c && c->blocked != 0;
    }
    void setBlocked(int column, int row, bool blocked);
    // Every cell's blocked flag (1 or 0), column by column: cell (i, j) at i * height + j.
    std::vector<uint8_t> blockedCells() const;
    // Sets the flags from such a list; cells beyond its end are left as they are.
    void setBlockedCells(const std::vector<uint8_t>& blocked);

    // ---- search state
    int pathStatus(int bank) const { return validBank(bank) ? pathStatus_[bank] : 0; }
    void setPathStatus(int bank, int status) { if (validBank(bank)) pathStatus_[bank] = status; }
    int pathLength(int bank) const { return validBank(bank) ? pathLength_[bank] : 0; }
    // The bank's path as (column, row) pairs.
    const std::vector<int32_t>& pathBank(int bank) const { return pathBank_[validBank(bank) ? bank : 0]; }
    int closedMarker() const { return onClosedList_; }
    // Tests: puts the marker where a long battle would have taken it.
    void setClosedMarker(int marker) { onClosedList_ = marker; }
    int highestBank() const { return numberPeople_; }

    // ---- freeing, one array family each
    void deleteWalkAbility();
    void deleteOpenXY();
    void deleteFCost();
    void deleteHCost();
    void deleteWhichList();
    void deleteOpenList();
    void deleteParentXY();
    void deleteGCost();
    void deletePathLengthLocationStatus();
    void deletePathBank();
    void deleteAll();

private:
    static bool validBank(int bank) { return bank >= 0 && bank < kBankCount; }
    // Per-cell arrays are (width + 1) x (height + 1), indexed [x][y].
    size_t cellIndex(int x, int y) const { return size_t(x) * size_t(height_ + 1) + size_t(y); }
    bool inGrid(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    void resetBanks();
    // Turns shared cells into cells of this grid's own, before one is changed.
    void ownCells() {
        if (!sharedCells_) return;
        walkAbility_ = *sharedCells_;
        sharedCells_.reset();
    }
    // Makes the search's arrays for the grid's size where they are missing. Every entry a
    // search reads it has written itself first, apart from the list markers, which start at 0.
    void prepareSearchArrays();
    // Starts a search's markers: the closed marker grows by 2 (after starting again from 10
    // when it has grown too large) and the banks are emptied; the open marker is returned.
    int beginSearch(int bank);
    // The search itself, between cells known to lie in the grid, the end open.
    int walkSearch(int bank, int sx, int sy, int ex, int ey);

    std::vector<AStarNode> walkAbility_;  // column by column: cell (i, j) at i * height + j
    std::shared_ptr<const std::vector<AStarNode>> sharedCells_;  // in place of them while unchanged
    int32_t numberPeople_ = 2;
    int32_t width_ = 0;
    int32_t height_ = 0;
    eng::Vec2 cellSize_;
    int32_t pathStatus_[kBankCount] = {0, 0, 0};
    int32_t onClosedList_ = 10;
    std::vector<int32_t> whichList_;
    std::vector<int32_t> gCost_;
    std::vector<int32_t> openList_;
    std::vector<int32_t> openX_, openY_;
    std::vector<int32_t> fCost_, hCost_;
    std::vector<int32_t> parentX_, parentY_;
    int32_t pathLength_[kBankCount] = {0, 0, 0};
    int32_t pathLocation_[kBankCount] = {0, 0, 0};
    std::vector<int32_t> pathBank_[kBankCount];
    std::shared_ptr<AStarRouteMemo> routeMemo_;
};
