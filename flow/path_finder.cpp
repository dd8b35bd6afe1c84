/*
 * Finds a four-way path on a byte grid with an A* search: the best node is taken from an open list
 * kept sorted by f, moved to a closed list, and expanded into neighbours whose costs come from the
 * cell values. Each node also records the nodes it reached as children, so a cheaper route found
 * to a closed node can be passed down to them. SetGrid must come before Search or FindPath, and
 * FillPath reads the parent chain of the node Search stopped on. The grid can be recentred on the
 * start with coordinates wrapping at the edges, and a search gives up after a time budget.
 */
#include "flow/path_finder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/clock.h"

PathNode::~PathNode() {
    // Unlink the successors one by one so that a long list does not recurse.
    std::unique_ptr<PathNode> rest = std::move(next);
    while (rest) rest = std::move(rest->next);
}

// The first finder made becomes the global instance; later ones leave it alone, and the destructor
// clears it only if it still points here.
PathFinder::PathFinder() : tickSource(platform::TickCount) {
    if (g_PathFinder == nullptr) g_PathFinder = this;
}

PathFinder::~PathFinder() {
    Reset();
    if (g_PathFinder == this) g_PathFinder = nullptr;
}

void PathFinder::SetTickSource(std::function<uint32_t()> source) {
    // An empty function restores the platform tick count, so tickSource always stays callable.
    tickSource = source ? std::move(source) : std::function<uint32_t()>(platform::TickCount);
}

int32_t PathFinder::SetGrid(const uint8_t* gridCells, int32_t gridWidth, int32_t gridHeight, int32_t recentreFlag,
                            int32_t blocked, int32_t moveStep) {
    // A width or height below 1 drops the grid: cells becomes null so Search fails at once, and
    // IsWalkable rejects every cell because the size is 0. The step is raised to at least 1.
    const bool valid = gridWidth >= 1 && gridHeight >= 1;
    cells = valid ? gridCells : nullptr;
    width = valid ? gridWidth : 0;
    height = valid ? gridHeight : 0;
    recentre = recentreFlag;
    blockedValue = blocked;
    step = moveStep < 1 ? 1 : moveStep;
    return 0;
}

void PathFinder::Reset() {
    bestNode = nullptr;
    stack.clear();
    // Each node is owned by the link before it, so clearing the two list heads frees every node;
    // bestNode and the stack only point into them.
    openList.reset();
    closedList.reset();
}

int32_t PathFinder::WrapX(int32_t x) const {
    if (width < 1) return x;
    // Uses 64-bit arithmetic so negatives wrap too: with width 10, -3 gives 7 and 23 gives 3.
    const int64_t r = static_cast<int64_t>(x) % width;
    return static_cast<int32_t>(r < 0 ? r + width : r);
}

int32_t PathFinder::WrapY(int32_t y) const {
    if (height < 1) return y;
    const int64_t r = static_cast<int64_t>(y) % height;
    return static_cast<int32_t>(r < 0 ? r + height : r);
}

int32_t PathFinder::CellIndex(int32_t x, int32_t y) const {
    // Coordinates are taken relative to the origin set by Search, so after recentring the search's
    // cell (0,0) is grid cell (originX, originY).
    return WrapY(static_cast<int32_t>(static_cast<int64_t>(y) + originY)) * width +
           WrapX(static_cast<int32_t>(static_cast<int64_t>(x) + originX));
}

int32_t PathFinder::IsWalkable(int32_t x, int32_t y) const {
    if (x < 0 || x >= width || y < 0 || y >= height) return 0;
    if (cells != nullptr && cells[CellIndex(x, y)] == blockedValue) return 0;
    return 1;
}

int32_t PathFinder::CanMove(int32_t x, int32_t y, int32_t dx, int32_t dy) const {
    // A move of step cells is allowed only when every cell passed, not just the landing one, is in
    // bounds and walkable.
    for (int32_t k = 1; k <= step; ++k) {
        const int64_t cx = static_cast<int64_t>(x) + static_cast<int64_t>(k) * dx;
        const int64_t cy = static_cast<int64_t>(y) + static_cast<int64_t>(k) * dy;
        if (cx < 0 || cx >= width || cy < 0 || cy >= height) return 0;
        if (!IsWalkable(static_cast<int32_t>(cx), static_cast<int32_t>(cy))) return 0;
    }
    return 1;
}

int32_t PathFinder::GetCellCost(int32_t x, int32_t y) const {
    if (cells == nullptr) return 1;
    const int32_t v = cells[CellIndex(x, y)];
    // Values up to 99 cost their value plus one, squared: 0 costs 1, 2 costs 9, 99 costs 10000;
    // larger values cost 1.
    return v <= 99 ? (v + 1) * (v + 1) : 1;
}

// A one-way cell may be left or entered only by a move in its own direction.
bool PathFinder::AllowsMove(int32_t x, int32_t y, int32_t dx, int32_t dy) const {
    switch (cells[CellIndex(x, y)]) {
        case kOneWayEast: return dx == 1 && dy == 0;
        case kOneWayWest: return dx == -1 && dy == 0;
        case kOneWayNorth: return dx == 0 && dy == -1;
        case kOneWaySouth: return dx == 0 && dy == 1;
        default: return true;
    }
}

PathNode* PathFinder::PopBest() {
    // The head of the sorted open list is the best node; it moves to the head of the closed list,
    // which keeps owning it, so the returned pointer lasts until Reset.
    if (!openList) return nullptr;
    std::unique_ptr<PathNode> node = std::move(openList);
    openList = std::move(node->next);
    node->next = std::move(closedList);
    closedList = std::move(node);
    return closedList.get();
}

PathNode* PathFinder::FindInList(PathNode* head, int32_t cellIndex) {
    for (PathNode* n = head; n != nullptr; n = n->next.get()) {
        if (n->cellIndex == cellIndex) return n;
    }
    return nullptr;
}

void PathFinder::InsertOpen(std::unique_ptr<PathNode> node) {
    std::unique_ptr<PathNode>* link = &openList;
    while (*link && (*link)->f < node->f) link = &(*link)->next;
    node->next = std::move(*link);
    *link = std::move(node);
}

void PathFinder::AddChild(PathNode* parent, PathNode* child) {
    // Once children is full, further links are not recorded.
    if (parent->childCount < static_cast<int32_t>(parent->children.size())) {
        parent->children[static_cast<size_t>(parent->childCount++)] = child;
    }
}

void PathFinder::PushStack(PathNode* node) { stack.push_back(node); }

PathNode* PathFinder::PopStack() {
    if (stack.empty()) return nullptr;
    PathNode* node = stack.back();
    stack.pop_back();
    return node;
}

void PathFinder::PropagateDown(PathNode* node) {
    for (int32_t i = 0; i < node->childCount; ++i) {
        PathNode* c = node->children[static_cast<size_t>(i)];
        // Each child whose cost falls is re-parented and pushed, and the stack loop below repeats
        // this for its own children, spreading the gain down the tree.
        if (node->g + 1 < c->g) {
            c->g = node->g + 1;
            c->f = c->g + c->h;
            c->parent = node;
            PushStack(c);
        }
    }
    while (PathNode* m = PopStack()) {
        for (int32_t i = 0; i < m->childCount; ++i) {
            PathNode* c = m->children[static_cast<size_t>(i)];
            if (m->g + 1 < c->g) {
                c->g = m->g + GetCellCost(c->x, c->y);
                c->f = c->g + c->h;
                c->parent = m;
                PushStack(c);
            }
        }
    }
}

void PathFinder::AddNeighbour(PathNode* parent, int32_t x, int32_t y, int32_t dx, int32_t dy) {
    int32_t g = parent->g;
    // The cost sums every cell passed, landing cell included: with step 2 across cells of values 0
    // and 1, g grows by 1 + 4 = 5.
    for (int32_t k = 1; k <= step; ++k) g += GetCellCost(x + k * dx, y + k * dy);
    const int32_t nx = x + step * dx;
    const int32_t ny = y + step * dy;
    const int32_t index = CellIndex(nx, ny);

    // A node already open or closed for the landing cell is reused: it becomes a child of this
    // parent and takes the lower cost, and a closed node passes the gain on to its children.
    if (PathNode* open = FindInList(openList.get(), index)) {
        AddChild(parent, open);
        if (g < open->g) {
            open->parent = parent;
            open->g = g;
            open->f = g + open->h;
        }
        return;
    }
    if (PathNode* closed = FindInList(closedList.get(), index)) {
        AddChild(parent, closed);
        if (g < closed->g) {
            closed->parent = parent;
            closed->g = g;
            closed->f = g + closed->h;
            PropagateDown(closed);
        }
        return;
    }
    auto node = std::make_unique<PathNode>(nx, ny);
    node->parent = parent;
    node->g = g;
    // The heuristic is the squared straight-line distance: from (1,1) to goal (4,5) h is 9 + 16 =
    // 25.
    node->h = (goalX - nx) * (goalX - nx) + (goalY - ny) * (goalY - ny);
    node->f = g + node->h;
    node->cellIndex = index;
    PathNode* added = node.get();
    InsertOpen(std::move(node));
    AddChild(parent, added);
}

void PathFinder::Expand(PathNode* node) {
    static constexpr int32_t kMoves[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
    for (const auto& move : kMoves) {
        const int32_t dx = move[0];
        const int32_t dy = move[1];
        // The move must pass CanMove and be allowed by the one-way rules of both the cell left and
        // the next cell along the move.
        if (CanMove(node->x, node->y, dx, dy) && AllowsMove(node->x, node->y, dx, dy) &&
            AllowsMove(node->x + dx, node->y + dy, dx, dy)) {
            AddNeighbour(node, node->x, node->y, dx, dy);
        }
    }
}

int32_t PathFinder::Search(int32_t sx, int32_t sy, int32_t gx, int32_t gy) {
    if (cells == nullptr) return 0;
    Reset();
    originX = 0;
    originY = 0;
    startX = WrapX(sx);
    startY = WrapY(sy);
    goalX = WrapX(gx);
    goalY = WrapY(gy);
    if (!IsWalkable(startX, startY) || !IsWalkable(goalX, goalY)) return 0;
    // Recentring puts the start in the middle: with width 10 and start x 8, originX is 3 and the
    // start becomes 5, while a goal at 1 becomes WrapX(-2) = 8, reached across the edge.
    if (recentre != 0) {
        originX = startX - width / 2;
        originY = startY - height / 2;
        startX = WrapX(startX - originX);
        startY = WrapY(startY - originY);
        goalX = WrapX(goalX - originX);
        goalY = WrapY(goalY - originY);
    }
    goalIndex = CellIndex(goalX, goalY);
    auto start = std::make_unique<PathNode>(startX, startY);
    start->h = (goalX - startX) * (goalX - startX) + (goalY - startY) * (goalY - startY);
    start->f = start->h;
    start->cellIndex = CellIndex(startX, startY);
    openList = std::move(start);

    const uint32_t began = tickSource();
    for (;;) {
        PathNode* n = PopBest();
        if (n == nullptr) return 0;
        if (n->cellIndex == goalIndex) {
            bestNode = n;
            return 1;
        }
        Expand(n);
        // Checked after each expansion; unsigned subtraction keeps the elapsed time right when the
        // tick counter wraps.
        if (tickSource() - began > kSearchBudgetMs) return 0;
    }
}

void PathFinder::FillPath(std::vector<PathPoint>* path, bool toGridCells) const {
    path->clear();
    // The parent chain runs from goal to start, hence the reverse; with toGridCells each point is
    // shifted back by the origin into grid cells.
    for (const PathNode* n = bestNode; n != nullptr; n = n->parent) path->push_back({n->x, n->y});
    std::reverse(path->begin(), path->end());
    if (!toGridCells) return;
    for (PathPoint& p : *path) p = {WrapX(p.x + originX), WrapY(p.y + originY)};
}

int32_t PathFinder::FindPath(int32_t x1, int32_t y1, int32_t x2, int32_t y2, std::vector<PathPoint>* path) {
    // The goal is moved onto the start's step lattice, keeping its own multiple of step and taking
    // the start's remainder: with step 2, start x 5 and goal x 8 give 8 + 1 = 9.
    const int32_t gx = (x2 / step) * step + (x1 - (x1 / step) * step);
    const int32_t gy = (y2 / step) * step + (y1 - (y1 / step) * step);
    if (Search(x1, y1, gx, gy)) {
        if (path != nullptr) FillPath(path, true);
        return 1;
    }
    // A failed recentred search is retried without recentring and the flag is restored afterwards;
    // the points then stay unshifted, since the origin is 0.
    if (recentre == 0) return 0;
    const int32_t wrapped = recentre;
    recentre = 0;
    const int32_t found = Search(x1, y1, gx, gy);
    if (found && path != nullptr) FillPath(path, false);
    recentre = wrapped;
    return found ? 1 : 0;
}

int32_t PathFinder::HasLineOfSight(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    const int32_t dx = std::abs(x1 - x2);
    const int32_t dy = std::abs(y1 - y2);
    // When both ends are the same point, only that one cell is tested.
    if (dx == 0 && dy == 0) return IsWalkable(x1, y1);
    // Walk the longer axis (a) from the end with the smaller a, stepping the other axis (b).
    const auto walk = [this](int32_t a1, int32_t b1, int32_t a2, int32_t b2, int32_t length, bool swapped) {
        const bool firstIsOne = a1 <= a2;
        const int32_t fa = firstIsOne ? a1 : a2, fb = firstIsOne ? b1 : b2;
        const int32_t la = firstIsOne ? a2 : a1, lb = firstIsOne ? b2 : b1;
        // The other axis moves by slope per step, truncated toward zero: from (0,0) to (4,2) the
        // slope is 0.5 and cells (0,0), (1,0), (2,1), (3,1) and (4,2) are tested.
        const float slope = static_cast<float>(lb - fb) / static_cast<float>(length);
        for (int32_t a = fa; a <= la; ++a) {
            const int32_t b = fb + static_cast<int32_t>(static_cast<float>(a - fa) * slope);
            if (!(swapped ? IsWalkable(b, a) : IsWalkable(a, b))) return 0;
        }
        return 1;
    };
    return dx >= dy ? walk(x1, y1, x2, y2, dx, false) : walk(y1, x1, y2, x2, dy, true);
}
