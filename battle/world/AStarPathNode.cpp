/*
 * Finds walking paths over a grid of square cells with an A* search and stores them as column and
 * row pairs in numbered banks. A grid has to be set first, either built from a size and origin or
 * taken over as ready cells. AStarFindPath then turns both points into cells and answers from the
 * route memo, if one is attached, or runs walkSearch. The search arrays are made on first use and
 * stay for later searches, which tell their marks apart by rising numbers. Starting a search
 * empties all banks, so a path must be read before the next search.
 */
#include "battle/world/AStarPathNode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/base/Log.h"

using eng::Vec2;

namespace {
// The cell index of a coordinate: its integer part, truncated toward zero, of coord / 30.
// Coordinates too far out for an int count as far outside the grid.
int cellOf(float coordinate) {
    // The range is tested before the cast, because converting a float that does not fit an int is
    // undefined; NaN and infinity go the same way. A coordinate of 95 is cell 3 and -29 is still
    // cell 0, while -30 gives -1 and lies outside.
    float c = coordinate / AStarPathNode::kCellSize;
    if (!std::isfinite(c) || c > 1e9f || c < -1e9f) return -1;
    return int(c);  // toward zero: -0.5 is cell 0
}
}  // namespace

AStarPathNode::~AStarPathNode() { deleteAll(); }

// Width and height keep their old values here, so the init methods set them right after calling
// this.
void AStarPathNode::deleteAll() {
    deleteWalkAbility();
    deleteOpenXY();
    deleteFCost();
    deleteHCost();
    deleteWhichList();
    deleteOpenList();
    deleteParentXY();
    deleteGCost();
    deletePathLengthLocationStatus();
    deletePathBank();
}

void AStarPathNode::deleteWalkAbility() {
    // Swapping with a temporary gives the memory back, which clear() would not do; the other
    // delete methods use the same trick.
    std::vector<AStarNode>().swap(walkAbility_);
    sharedCells_.reset();
    // The kept routes were worked out on these cells and mean nothing for others. Every init
    // method passes through here, so a memo has to be attached after the grid is set.
    routeMemo_.reset();
}
void AStarPathNode::deleteOpenXY() {
    std::vector<int32_t>().swap(openX_);
    std::vector<int32_t>().swap(openY_);
}
void AStarPathNode::deleteFCost() { std::vector<int32_t>().swap(fCost_); }
void AStarPathNode::deleteHCost() { std::vector<int32_t>().swap(hCost_); }
void AStarPathNode::deleteWhichList() { std::vector<int32_t>().swap(whichList_); }
void AStarPathNode::deleteOpenList() { std::vector<int32_t>().swap(openList_); }
void AStarPathNode::deleteParentXY() {
    std::vector<int32_t>().swap(parentX_);
    std::vector<int32_t>().swap(parentY_);
}
void AStarPathNode::deleteGCost() { std::vector<int32_t>().swap(gCost_); }
void AStarPathNode::deletePathLengthLocationStatus() {
    for (int b = 0; b < kBankCount; ++b) pathLength_[b] = pathLocation_[b] = pathStatus_[b] = 0;
}
void AStarPathNode::deletePathBank() {
    for (auto& bank : pathBank_) std::vector<int32_t>().swap(bank);
}

// Clears every bank, not only the one about to be used.
void AStarPathNode::resetBanks() {
    for (int b = 0; b < kBankCount; ++b) {
        pathLength_[b] = pathLocation_[b] = pathStatus_[b] = 0;
        pathBank_[b].assign(4, 0);  // room for 2 pairs
    }
}

void AStarPathNode::initWalkAbility2dArray(int width, int height, const Vec2& origin) {
    deleteAll();
    // A size refused below leaves an empty grid, as the old cells are already gone.
    width_ = height_ = 0;
    if (width <= 0 || height <= 0) return;
    // Multiplied in 64 bits, since the product of two large ints could overflow before it is
    // compared.
    if (int64_t(width) * int64_t(height) > kMaxCells) {
        ENG_WARN("walk grid of %d x %d cells is too large; the map finds no paths", width, height);
        return;
    }
    width_ = width;
    height_ = height;
    cellSize_ = Vec2(kCellSize, kCellSize);
    walkAbility_.resize(size_t(width) * size_t(height));
    // The pointer runs on through both loops, so cells lie column by column at column * height +
    // row: with height 10, cell (2, 3) is number 23. The route key and the blocked test in
    // walkSearch count on this order.
    AStarNode* n = walkAbility_.data();
    for (int i = 0; i < width; ++i) {
        // Centres lie half a cell in: with origin 0, column 2 has its centre at 60 + 15 = 75.
        const float x = origin.x + kCellSize * float(i) + kCellSize / 2;
        for (int j = 0; j < height; ++j, ++n) {
            n->column = i;
            n->row = j;
            n->centre = Vec2(x, origin.y + kCellSize * float(j) + kCellSize / 2);
        }
    }
    resetBanks();
}

bool AStarPathNode::initWithCells(int width, int height, const std::vector<AStarNode>& cells) {
    // Checked before anything is freed, so a refused call keeps the present grid and its banks.
    if (!acceptsSize(width, height) || cells.size() != size_t(width) * size_t(height)) return false;
    deleteAll();
    width_ = width;
    height_ = height;
    cellSize_ = Vec2(kCellSize, kCellSize);
    walkAbility_ = cells;
    resetBanks();
    return true;
}

bool AStarPathNode::initWithCells(int width, int height, std::shared_ptr<const std::vector<AStarNode>> cells) {
    if (!cells || !acceptsSize(width, height) || cells->size() != size_t(width) * size_t(height)) return false;
    deleteAll();
    width_ = width;
    height_ = height;
    cellSize_ = Vec2(kCellSize, kCellSize);
    // Only the pointer is taken, so several nodes can use one set of cells. They are const;
    // setBlockedCells calls ownCells before it writes to walkAbility_.
    sharedCells_ = std::move(cells);
    resetBanks();
    return true;
}

void AStarPathNode::prepareSearchArrays() {
    // Each array on its own, so one freed by its delete call comes back.
    auto ensure = [](std::vector<int32_t>& v, size_t n) {
        // An array that already has the right size is left as it is. Clearing it would cost a pass
        // over the grid for every search, and the markers make that needless.
        if (v.size() != n) v.assign(n, 0);
    };
    // Heap places and item numbers both start at 1, and a cell gets at most one item in a search,
    // so width * height items fit with place 0 unused.
    const size_t openSize = size_t(width_) * size_t(height_) + 2;
    for (std::vector<int32_t>* v : {&openList_, &openX_, &openY_, &fCost_, &hCost_}) ensure(*v, openSize);
    const size_t cells = size_t(width_ + 1) * size_t(height_ + 1);
    for (std::vector<int32_t>* v : {&whichList_, &gCost_, &parentX_, &parentY_}) ensure(*v, cells);
}

void AStarPathNode::setBlocked(int column, int row, bool blocked) {
    if (AStarNode* c = cell(column, row)) c->blocked = blocked ? 1 : 0;
}

std::vector<uint8_t> AStarPathNode::blockedCells() const {
    // One byte for each cell in the grid's own order, the layout that setBlockedCells takes back.
    const std::vector<AStarNode>& all = cells();
    std::vector<uint8_t> blocked(all.size());
    for (size_t i = 0; i < all.size(); ++i) blocked[i] = all[i].blocked != 0;
    return blocked;
}
void AStarPathNode::setBlockedCells(const std::vector<uint8_t>& blocked) {
    // Routes found with the old flags may now cross blocked cells or miss a shorter way.
    routeMemo_.reset();
    ownCells();
    // A list shorter than the grid leaves the remaining cells unchanged, and surplus entries are
    // ignored.
    const size_t n = std::min(blocked.size(), walkAbility_.size());
    for (size_t i = 0; i < n; ++i) walkAbility_[i].blocked = blocked[i] != 0 ? 1 : 0;
}

int AStarPathNode::AStarFindPath(int bank, const Vec2& start, const Vec2& end) {
    if (!validBank(bank) || !hasGrid()) return kInvalid;
    const int sx = cellOf(start.x), sy = cellOf(start.y);
    const int ex = cellOf(end.x), ey = cellOf(end.y);
    if (sx < 0 || sy < 0 || ex < 0 || ey < 0 || sx >= width_ || ex >= width_ || sy >= height_ || ey >= height_)
        return kInvalid;
    // Tested before the blocked flag, so a unit inside a blocked cell still gets kSameCell for its
    // own cell. Only the end is checked for being blocked; a search may start from a blocked cell.
    // These early returns leave the banks as they were.
    if (sx == ex && sy == ey) return kSameCell;
    if (isBlocked(ex, ey)) return kInvalid;

    prepareSearchArrays();
    // Start and end cells in the grid's cell order: the memo's key.
    const uint64_t routeKey = (uint64_t(size_t(sx) * size_t(height_) + size_t(sy)) << 32) |
                              uint64_t(size_t(ex) * size_t(height_) + size_t(ey));
    if (routeMemo_) {
        if (auto it = routeMemo_->routes.find(routeKey); it != routeMemo_->routes.end()) {
            // A remembered route must leave the banks just as a real search would, with all of
            // them emptied and only this one filled.
            beginSearch(bank);
            if (it->second.result == kFound) {
                // The path is a flat list of column and row, two numbers for each step.
                pathLength_[bank] = int32_t(it->second.path.size() / 2);
                pathBank_[bank] = it->second.path;
            }
            return it->second.result;
        }
    }
    const int result = walkSearch(bank, sx, sy, ex, ey);
    // Failed searches are kept too, since finding no path means going through every cell that can
    // be reached.
    if (routeMemo_ && (result == kFound || result == kNoPath)) {
        AStarRouteMemo& memo = *routeMemo_;
        const size_t cells = result == kFound ? pathBank_[bank].size() : 0;
        // When either limit would be passed the whole memo is emptied, which saves tracking the
        // age of single routes.
        if (memo.routes.size() >= AStarRouteMemo::kMaxRoutes || memo.pathCells + cells > AStarRouteMemo::kMaxPathCells)
            memo.clear();
        // A path longer than the limit by itself is not kept, even in an empty memo.
        if (cells <= AStarRouteMemo::kMaxPathCells) {
            AStarRouteMemo::Route& route = memo.routes[routeKey];
            route.result = result;
            if (result == kFound) route.path = pathBank_[bank];
            memo.pathCells += cells;
        }
    }
    return result;
}

// Returns the marker for open cells and sets the one for closed cells. From an old marker of 10,
// open is 11 and closed is 12, and the next search gets 13 and 14, so leftover marks match
// neither.
int AStarPathNode::beginSearch(int bank) {
    // Cells are told open or closed by markers no earlier search used, so nothing is cleared
    // between searches; only when the markers would grow too large do they start again.
    if (onClosedList_ > 1000000) {
        std::fill(whichList_.begin(), whichList_.end(), 0);
        onClosedList_ = 10;
    }
    resetBanks();
    const int oldMarker = onClosedList_;
    onClosedList_ = oldMarker + 2;
    pathLength_[bank] = 0;
    pathLocation_[bank] = 0;
    return oldMarker + 1;
}

// Both cells must lie in the grid and differ, and the arrays must be ready; AStarFindPath sees to
// that. openList_ is a binary heap of item numbers ordered by fCost_. Position, fCost_ and hCost_
// are stored by item number, while gCost_, the parents and whichList_ are stored by cell.
int AStarPathNode::walkSearch(int bank, int sx, int sy, int ex, int ey) {
    const int onOpenList = beginSearch(bank);

    gCost_[cellIndex(sx, sy)] = 0;
    int openCount = 1;
    int newItemId = 1;
    openList_[1] = 1;
    openX_[1] = sx;
    openY_[1] = sy;

    bool found = false;
    for (;;) {
        if (openCount == 0) return kNoPath;
        // Pop the top of the heap.
        const int px = openX_[size_t(openList_[1])];
        const int py = openY_[size_t(openList_[1])];
        whichList_[cellIndex(px, py)] = onClosedList_;
        --openCount;
        // The last item takes the free top place and then sinks until no child is cheaper or
        // equal.
        openList_[1] = openList_[size_t(openCount + 1)];
        int v = 1;
        for (;;) {
            const int u = v;
            if (2 * u + 1 <= openCount) {
                // Two tests in a row pick the cheaper child: with a parent of 50 and children of
                // 40 and 30, v goes to the left one first and then to the right one, as 30 beats
                // 40.
                if (fCost_[size_t(openList_[size_t(u)])] >= fCost_[size_t(openList_[size_t(2 * u)])]) v = 2 * u;
                if (fCost_[size_t(openList_[size_t(v)])] >= fCost_[size_t(openList_[size_t(2 * u + 1)])]) v = 2 * u + 1;
            } else if (2 * u <= openCount) {
                if (fCost_[size_t(openList_[size_t(u)])] >= fCost_[size_t(openList_[size_t(2 * u)])]) v = 2 * u;
            }
            if (u == v) break;
            std::swap(openList_[size_t(u)], openList_[size_t(v)]);
        }

        const int parentG = gCost_[cellIndex(px, py)];
        // Every cell looked at below lies in the grid, so its flag is read directly.
        const AStarNode* cells = this->cells().data();
        auto blockedAt = [cells, h = size_t(height_)](int x, int y) { return cells[size_t(x) * h + size_t(y)].blocked != 0; };
        for (int b = py - 1; b <= py + 1; ++b) {
            for (int a = px - 1; a <= px + 1; ++a) {
                if (!inGrid(a, b)) continue;
                const size_t ci = cellIndex(a, b);
                // This also skips the middle of the 3 x 3 block, the popped cell itself, which was
                // closed above.
                if (whichList_[ci] == onClosedList_) continue;
                if (blockedAt(a, b)) continue;
                const bool diagonal = a != px && b != py;
                // A diagonal step needs both cells beside it free, so paths do not cut corners:
                // going from (2, 2) to (3, 3) requires (3, 2) and (2, 3).
                if (diagonal && (blockedAt(a, py) || blockedAt(px, b))) continue;
                // 14 stands for 10 times the square root of 2, which keeps the costs in whole
                // numbers.
                const int step = diagonal ? 14 : 10;
                if (whichList_[ci] != onOpenList) {
                    ++newItemId;
                    int m = openCount + 1;
                    openList_[size_t(m)] = newItemId;
                    openX_[size_t(newItemId)] = a;
                    openY_[size_t(newItemId)] = b;
                    gCost_[ci] = parentG + step;
                    // Counts straight steps only: 3 columns and 2 rows away gives 50, though two
                    // diagonals and one straight step cost 38. The estimate can therefore exceed
                    // the real cost, which draws the search towards the end but means the path
                    // need not be the cheapest.
                    hCost_[size_t(newItemId)] = 10 * (std::abs(a - ex) + std::abs(b - ey));
                    fCost_[size_t(newItemId)] = gCost_[ci] + hCost_[size_t(newItemId)];
                    parentX_[ci] = px;
                    parentY_[ci] = py;
                    while (m != 1) {
                        // On equal cost the newer item rises above the older one, so the search
                        // carries on from where it last was.
                        if (fCost_[size_t(openList_[size_t(m)])] <= fCost_[size_t(openList_[size_t(m / 2)])]) {
                            std::swap(openList_[size_t(m)], openList_[size_t(m / 2)]);
                            m /= 2;
                        } else {
                            break;
                        }
                    }
                    ++openCount;
                    whichList_[ci] = onOpenList;
                } else {
                    const int g = parentG + step;
                    // The open cell can be reached more cheaply through the popped one, so its
                    // parent and costs change.
                    if (g < gCost_[ci]) {
                        parentX_[ci] = px;
                        parentY_[ci] = py;
                        gCost_[ci] = g;
                        // An item does not know its place in the heap, so it is looked up by its
                        // cell. Its cost has only gone down, so it can only need to move up.
                        for (int x = 1; x <= openCount; ++x) {
                            const size_t item = size_t(openList_[size_t(x)]);
                            if (openX_[item] == a && openY_[item] == b) {
                                fCost_[item] = gCost_[ci] + hCost_[item];
                                int m = x;
                                while (m != 1) {
                                    if (fCost_[size_t(openList_[size_t(m)])] < fCost_[size_t(openList_[size_t(m / 2)])]) {
                                        std::swap(openList_[size_t(m)], openList_[size_t(m / 2)]);
                                        m /= 2;
                                    } else {
                                        break;
                                    }
                                }
                                break;
                            }
                        }
                    }
                }
            }
        }
        // The search ends as soon as the end cell is opened, without waiting for it to be popped,
        // so later and cheaper ways to it are not tried.
        if (whichList_[cellIndex(ex, ey)] == onOpenList) {
            found = true;
            break;
        }
    }
    if (!found) return kNoPath;

    // Count the steps back to the start, then fill the bank from its end.
    int x = ex, y = ey, length = 0;
    // Start and end differ, so there is at least one step. The count takes in the end cell but not
    // the start, and the bound on the length stops the walk if the parents did not lead back.
    do {
        const size_t ci = cellIndex(x, y);
        const int tx = parentX_[ci];
        y = parentY_[ci];
        x = tx;
        ++length;
    } while ((x != sx || y != sy) && length <= width_ * height_);
    pathLength_[bank] = length;
    pathBank_[bank].assign(size_t(length) * 2, 0);
    x = ex;
    y = ey;
    // Parents lead from end to start, so filling backwards puts the path in walking order: from
    // (2, 2) over (3, 3) to (4, 3) the bank holds 3, 3, 4, 3.
    for (int k = length - 1; k >= 0; --k) {
        pathBank_[bank][size_t(k) * 2] = x;
        pathBank_[bank][size_t(k) * 2 + 1] = y;
        const size_t ci = cellIndex(x, y);
        const int tx = parentX_[ci];
        y = parentY_[ci];
        x = tx;
    }
    return kFound;
}

// Appends to the points already there, so a caller who wants this path alone passes an empty
// vector. An unused bank has length 0 and adds nothing.
void AStarPathNode::ReadPath(std::vector<Vec2>& points, int bank) const {
    if (!validBank(bank)) return;
    const std::vector<int32_t>& path = pathBank_[bank];
    for (int k = 0; k < pathLength_[bank] && size_t(k) * 2 + 1 < path.size(); ++k) {
        const AStarNode* c = cell(path[size_t(k) * 2], path[size_t(k) * 2 + 1]);
        if (c) points.push_back(c->centre);
    }
}

int AStarPathNode::getPathOnePoint(int bank, int n, Vec2* out) const {
    // Points are counted from 1 up to the path's length, so point n is the pair at index n - 1.
    if (!validBank(bank) || pathStatus_[bank] != kFound || n < 1 || n > pathLength_[bank]) return 0;
    const std::vector<int32_t>& path = pathBank_[bank];
    if (size_t(n) * 2 > path.size()) return 0;
    const AStarNode* c = cell(path[size_t(n - 1) * 2], path[size_t(n - 1) * 2 + 1]);
    if (!c) return 0;
    // The out pointer may be null, and the result then only tells whether the point exists.
    if (out) *out = c->centre;
    return 1;
}
