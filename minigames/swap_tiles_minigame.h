#pragma once
// The swap-tile picture: a picture cut into a grid of tiles dealt so that none lies in its own
// cell. A click selects a misplaced tile, a click on another misplaced tile makes the two glide
// into each other's cells; a tile that comes home is fixed with a success sound and sparkles.
// The board (grid, tile size, texts, caption, image prefix) comes from a data file read at
// construction and at every Open.
//
// The image list holds N + 4 images "<prefix>NN.png" (N = columns x rows): the tiles 0 to N-1,
// then the background, the solved picture, the hover frame and the selection frame.

#include <memory>
#include <string>
#include <vector>

#include "core/vector3.h"
#include "minigames/minigame.h"

class SwapTilesMinigame : public Minigame {
  public:
    // A board with more cells a side, tiles wider or higher than the board, or 1 to 3 cells is
    // read as empty.
    static constexpr int32_t kMaxSide = 64;
    static constexpr int32_t kMaxTileSize = 800;
    static constexpr float kSwapSpeed = 500.0f;
    static constexpr float kWinRate = 0.6f;
    static constexpr float kHintPeriod = 7.0f;

    SwapTilesMinigame(const char* title, const char* dataFile);
    ~SwapTilesMinigame() override;

    int32_t Restart() override;
    int32_t ArrangeSolution() override;
    std::unique_ptr<LevelMinigame> Clone() const override;
    int32_t UseHint() override;
    int32_t Reset() override;
    int32_t Open() override;
    int32_t LoadResources() override;
    int32_t ReleaseResources() override;
    int32_t OnMouseMove(int32_t x, int32_t y) override;
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** hover,
                        SceneObject** highlight) override;
    int32_t Update(float dt, SceneObject** hover, SceneObject** highlight) override;
    int32_t Draw(float alpha, gfx::Device* device) override;

    // The top-left corner of the cell in board coordinates.
    Vector3 GetCellPosition(int32_t cell) const;
    // The cell under the screen point; -1 for none.
    int32_t CellAt(int32_t x, int32_t y) const;
    int32_t CellCount() const { return static_cast<int32_t>(tileAt.size()); }
    bool IsHome(int32_t cell) const;
    bool SwapRunning() const { return swapCellA >= 0 && swapCellB >= 0; }
    const std::vector<int32_t>& ImageIds() const { return imageIds; }

    int32_t captionShown = 0;
    std::vector<std::string> captionLines;
    float captionX = 0.0f;
    float captionY = 0.0f;
    float captionWidth = 0.0f;
    float captionHeight = 0.0f;
    int32_t captionFont = 1;
    float captionScale = 1.0f;
    int32_t hintPulsesLeft = 0;
    float hintPulseTimer = 0.0f;
    int32_t hintTargetCell = -1;
    int32_t hintSourceCell = -1;
    int32_t columns = 0;
    int32_t rows = 0;
    Vector3 gridOrigin;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    std::string dataFile;
    float pulsePhase = 0.0f;
    int32_t hoverCell = -1;
    int32_t selectedCell = -1;
    int32_t swapCellA = -1;
    int32_t swapCellB = -1;
    float swapTravelled = 0.0f;
    float swapDistance = 0.0f;
    std::vector<int32_t> tileAt;
    int32_t openNpcTextId = -1;

  private:
    // Empties the board fields (not the texts, the hint or the images).
    void ClearBoard();
    // Reads the data file's entries after the prefix into the board fields.
    void ReadBoard();
    // Sparkles over the cell, when it is one of the board.
    void Burst(int32_t cell) const;
    // A tile drawn at the screen point, again additively for the hint or the selection glow.
    void DrawTile(gfx::Device* device, int32_t cell, float x, float y, float alpha) const;
};
