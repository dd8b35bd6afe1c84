#pragma once
// The island's supplies packing: pieces shaped from grid cells lie in a tray at the left of the
// board and must all be packed into a grid of cells on the board picture. A piece put down over
// the grid snaps to the cell nearest to its top-left corner when all its filled cells land on
// free cells; otherwise it slides back into the tray. With turning pieces, pieces must be turned
// upright before they fit.
//
// Data file: the image prefix, then records "%i;%i;": piece count and rotation flag; rules and
// success texts; hint tolerance; grid columns and rows; grid origin; cell width and height; the
// solution positions of the pieces (top-left corners); the board picture's top-left corner.
// Images "<prefix>01.png" up: the pieces, then the board picture.

#include <cstdint>
#include <memory>
#include <vector>

#include "minigames/tray_minigame.h"

// Grid columns or rows beyond this read as no grid.
constexpr int32_t kMaxSupplyGridSide = 64;

class SuppliesMinigame : public TrayMinigame {
  public:
    SuppliesMinigame(const char* title, const char* dataPath);
    ~SuppliesMinigame() override;

    int32_t Restart() override;
    // Every piece placed where it lies; the occupancy is left as it is.
    int32_t ArrangeSolution() override;
    std::unique_ptr<LevelMinigame> Clone() const override;
    int32_t UseHint() override;
    int32_t Reset() override;
    int32_t OnMouseMove(int32_t x, int32_t y) override;
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** hover, SceneObject** highlight) override;
    int32_t Update(float dt, SceneObject** hover, SceneObject** highlight) override;
    int32_t Draw(float alpha, gfx::Device* device) override;

    // 1 when the board point is on an opaque pixel of that piece as drawn (unturned from its
    // top-left corner when placed, turned around its centre otherwise); 0 for a bad index or a
    // missing image.
    int32_t HitTestPiece(int32_t index, float x, float y) const override;
    // Marks the grid cells under the mask cells of every placed piece that lies wholly on the grid.
    void RebuildOccupancy();
    // 1 when the piece's mask fits wholly on the grid at that cell with none of its filled cells
    // on an occupied one.
    int32_t CanPlacePiece(const PuzzlePiece& piece, int32_t column, int32_t row) const;
    // Puts the carried piece down at a board point.
    void DropCarriedPiece(float x, float y);

    int32_t GetColumns() const { return gridColumns; }
    int32_t GetRows() const { return gridRows; }
    const Vector3& GetCellSize() const { return cellSize; }
    const Vector3& GetGridOrigin() const { return gridOrigin; }
    float GetHintTolerance() const { return hintTolerance; }
    // The occupancy of cell (c, r); 0 outside the grid or without one.
    uint8_t CellAt(int32_t column, int32_t row) const;

  private:
    // The placed piece's cell, from its top-left corner; -1 when a cell side is below 1 pixel.
    void CellOfPlaced(const PuzzlePiece& piece, int32_t* column, int32_t* row) const;
    void ComputeMask(PuzzlePiece& piece) const;
    // Sparkles over a piece just placed by the hint, on its opaque pixels.
    void HintSparkles(const PuzzlePiece& piece) const;
    // Clamps the piece into the tray at once, without a glide; it becomes free.
    void PutBackAtOnce(PuzzlePiece& piece) const;

    int32_t gridColumns = 0;
    int32_t gridRows = 0;
    Vector3 cellSize;
    Vector3 gridOrigin;
    std::vector<uint8_t> occupancy;
    float hintTolerance = 25.0f;
};
