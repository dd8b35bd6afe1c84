#pragma once
// A* over a rectangular grid of byte cells: a blocked value, terrain costs for 0..99 and four
// one-way values, moves along the axes in steps of a fixed number of cells, an optional torus
// centred on the start, and a time budget of 10 ms per search.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// One search node. A list owns its nodes through `next`; parents and children are plain links.
struct PathNode {
    PathNode(int32_t nodeX, int32_t nodeY) : x(nodeX), y(nodeY) {}
    ~PathNode();
    PathNode(const PathNode&) = delete;
    PathNode& operator=(const PathNode&) = delete;

    int32_t f = 0;
    int32_t g = 0;
    int32_t h = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t childCount = 0;
    int32_t cellIndex = 0;
    PathNode* parent = nullptr;
    std::unique_ptr<PathNode> next;
    std::array<PathNode*, 8> children{};
};

struct PathPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const PathPoint&) const = default;
};

class PathFinder {
public:
    static constexpr uint8_t kOneWayEast = 100;
    static constexpr uint8_t kOneWayWest = 101;
    static constexpr uint8_t kOneWayNorth = 102;
    static constexpr uint8_t kOneWaySouth = 103;
    static constexpr uint32_t kSearchBudgetMs = 10;

    PathFinder();
    virtual ~PathFinder();
    PathFinder(const PathFinder&) = delete;
    PathFinder& operator=(const PathFinder&) = delete;

    // The grid is not copied. A width or height below 1 stores no grid.
    int32_t SetGrid(const uint8_t* cells, int32_t width, int32_t height, int32_t recentre, int32_t blockedValue,
                    int32_t step);
    int32_t FindPath(int32_t x1, int32_t y1, int32_t x2, int32_t y2, std::vector<PathPoint>* path);
    int32_t Search(int32_t startX, int32_t startY, int32_t goalX, int32_t goalY);
    int32_t HasLineOfSight(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    int32_t IsWalkable(int32_t x, int32_t y) const;
    int32_t CanMove(int32_t x, int32_t y, int32_t dx, int32_t dy) const;
    int32_t GetCellCost(int32_t x, int32_t y) const;
    int32_t CellIndex(int32_t x, int32_t y) const;
    int32_t WrapX(int32_t x) const;
    int32_t WrapY(int32_t y) const;
    void Reset();

    const PathNode* GetBestNode() const { return bestNode; }
    // Milliseconds for the search budget; an empty function goes back to the platform clock.
    void SetTickSource(std::function<uint32_t()> source);

protected:
    PathNode* PopBest();
    virtual void Expand(PathNode* node);
    void AddNeighbour(PathNode* parent, int32_t x, int32_t y, int32_t dx, int32_t dy);
    static PathNode* FindInList(PathNode* head, int32_t cellIndex);
    void InsertOpen(std::unique_ptr<PathNode> node);
    void PropagateDown(PathNode* node);
    void PushStack(PathNode* node);
    PathNode* PopStack();

private:
    bool AllowsMove(int32_t x, int32_t y, int32_t dx, int32_t dy) const;
    void FillPath(std::vector<PathPoint>* path, bool toGridCells) const;
    static void AddChild(PathNode* parent, PathNode* child);

    int32_t originX = 0;
    int32_t originY = 0;
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t goalX = 0;
    int32_t goalY = 0;
    int32_t goalIndex = 0;
    std::unique_ptr<PathNode> openList;
    std::unique_ptr<PathNode> closedList;
    PathNode* bestNode = nullptr;
    std::vector<PathNode*> stack;
    int32_t width = 0;
    int32_t height = 0;
    int32_t blockedValue = 0;
    int32_t step = 1;
    int32_t recentre = 0;
    const uint8_t* cells = nullptr;
    std::function<uint32_t()> tickSource;
};

extern PathFinder* g_PathFinder;
