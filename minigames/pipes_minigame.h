#pragma once
// The fountain pipes: a grid of pipe pieces shown turned by random quarter turns, which the
// player turns (left button clockwise, right button anticlockwise) until every piece lies as the
// data file prescribes. A piece that lies right is locked and drawn in full colour.
//
// Data file: the image prefix, then pairs "a;b;": 0 ignored, 1 rules and win text, 2 columns and
// rows, 3 the grid's top-left corner on the board, 4 the cell size, 5 and on one cell each in
// column-major order (type + 1, solution + 1).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/vector3.h"
#include "minigames/minigame.h"

class PipeCell {
  public:
    virtual ~PipeCell() = default;

    std::unique_ptr<PipeCell> Clone() const { return std::make_unique<PipeCell>(*this); }
    // A quarter turn is under way.
    bool IsTurning() const { return targetRotation >= 0 && rotation != targetRotation; }
    // Idle and lying as the solution wants (a type-1 piece lies right at any orientation, a
    // type-3 piece also half a turn from its solution).
    bool IsRight() const;
    // The display angle in radians, running over the shorter side while turning.
    float GetAngle() const;

    // Piece type 0..3: the piece image and the rightness rule.
    int32_t type = -1;
    // Orientation in quarter turns.
    int32_t rotation = -1;
    // The orientation the cell turns to; -1 until first turned.
    int32_t targetRotation = -1;
    int32_t solution = -1;
    // Progress of the running quarter turn, 0..1.
    float turnProgress = 0.0f;
    int32_t column = -1;
    int32_t row = -1;
    // Top-left corner relative to the board origin.
    Vector3 position;
};

class PipesMinigame : public Minigame {
  public:
    // Quarter turns per second of a turning cell.
    static constexpr float kTurnRate = 4.0f;
    static constexpr float kWinRate = 0.6f;
    static constexpr float kWinEnd = 1.2f;
    // Image list entries.
    static constexpr int32_t kImageBackground = 4;
    static constexpr int32_t kImageHoverGlow = 5;
    static constexpr int32_t kImageHoverFrame = 6;

    PipesMinigame(const char* title, const char* dataFile);
    ~PipesMinigame() override;

    int32_t Restart() override;
    int32_t ArrangeSolution() override;
    std::unique_ptr<LevelMinigame> Clone() const override;
    int32_t UseHint() override;
    int32_t Reset() override;
    int32_t Open() override;
    int32_t LoadResources() override;
    int32_t ReleaseResources() override;
    int32_t OnMouseMove(int32_t x, int32_t y) override;
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** hover, SceneObject** highlight) override;
    int32_t Update(float dt, SceneObject** hover, SceneObject** highlight) override;
    int32_t Draw(float alpha, gfx::Device* device) override;

    // origin + (column x cellWidth, row x cellHeight).
    Vector3 CellPosition(int32_t column, int32_t row) const;
    // column x rows + row inside the grid, else -1.
    int32_t CellIndex(int32_t column, int32_t row) const;
    // The cell there; null outside the grid or past the cells read.
    PipeCell* CellAt(int32_t column, int32_t row) const;
    // The image list entry; -1 outside the list.
    int32_t GetTextureId(int32_t index) const { return GetImageId(index); }

    // The data file's path; empty for none.
    std::string dataFile;
    float cellWidth = 55.0f;
    float cellHeight = 55.0f;
    // Some cell was turning during the last Update.
    int32_t cellTurning = 0;
    // The grid's top-left corner relative to the board origin.
    Vector3 origin;
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t hoverCell = -1;
    std::vector<std::unique_ptr<PipeCell>> cells;

  private:
    // The index of the cell under the screen point, -1 for none.
    int32_t CellUnder(int32_t x, int32_t y) const;
    // 15 to 19 hint sparkles over the cell.
    void SparkleBurst(const PipeCell& cell) const;
    // Counts the cells that are not right.
    int32_t WrongCount() const;
    void DeleteCells();
};
