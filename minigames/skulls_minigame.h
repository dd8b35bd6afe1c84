#pragma once
// The Hamlet skulls ("Гамлет. Выбрать череп"): fifteen skulls face up on a 5 x 3 grid, seven
// kinds twice and one kind once. Two skulls of one kind clicked one after the other are matched
// and dimmed; when only the single skull is left it lights up and the game is solved. Every
// opening deals a new layout.

#include <vector>

#include "core/vector3.h"
#include "minigames/minigame.h"

class SkullsMinigame : public Minigame {
  public:
    // Image list entries: the skulls of kinds 0 to 7, then these.
    enum Image : int32_t {
        kHoverFrame = 8,
        kSelectFrame = 9,
        kBackground = 10,
    };
    static constexpr int32_t kSingleKind = 7;
    static constexpr int32_t kHintFlashes = 5;

    explicit SkullsMinigame(const char* title);
    ~SkullsMinigame() override;

    // Deals a new layout; 0.
    int32_t Restart() override;
    // Every cell matched; 0.
    int32_t ArrangeSolution() override;
    std::unique_ptr<LevelMinigame> Clone() const override;
    // Flashes the first unmatched pair five times; 0 always.
    int32_t UseHint() override;
    int32_t Reset() override;
    int32_t Open() override;
    int32_t LoadResources() override;
    int32_t ReleaseResources() override;
    // Hover of the HUD, then of the unmatched skull under the pointer; 1.
    int32_t OnMouseMove(int32_t x, int32_t y) override;
    // Ends the hint highlight, then the HUD, then selection and matching; 1.
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** hover,
                        SceneObject** highlight) override;
    int32_t Update(float dt, SceneObject** hover, SceneObject** highlight) override;
    int32_t Draw(float alpha, gfx::Device* device) override;

    int32_t GetTextureId(int32_t index) const { return GetImageId(index); }
    int32_t CellCount() const { return columns * rows; }
    // The screen position of the cell's top-left corner.
    Vector3 CellCorner(int32_t cell) const;
    int32_t UnmatchedCount() const;
    // Hint cells -1, flash count and timer 0.
    void ClearHintHighlight();

    int32_t flashCount = 0;
    float flashTimer = 0.0f;
    int32_t hintCellA = -1;
    int32_t hintCellB = -1;
    Vector3 gridOrigin{154.0f, 74.0f, 0.0f};
    float columnPitch = 99.0f;
    float rowPitch = 99.0f;
    float cellWidth = 94.0f;
    float cellHeight = 94.0f;
    int32_t columns = 5;
    int32_t rows = 3;
    // Kind 0 to 7 of each cell.
    std::vector<int32_t> cellKinds;
    // 0 unmatched, 1 matched.
    std::vector<int32_t> cellStates;
    int32_t selectedCell = -1;
    int32_t hoveredCell = -1;

  private:
    // The skull picture of the cell's kind; null when missing.
    Texture* SkullOf(int32_t cell) const;
    void SparkleCell(int32_t cell);
};
