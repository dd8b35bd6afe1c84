#pragma once
// The Musketeers' letter ("Мушкетеры. Написать письмо"): a page of ten rows of single letters in
// which the seven lines of a letter hide, in order, among filler letters; three rows hold filler
// only. A line is found by pressing its first letter and dragging to its last; it is then drawn
// in the highlight font. With every line found the page is solved. A counter shows the lines
// found.

#include <memory>
#include <string>
#include <vector>

#include "core/vector3.h"
#include "minigames/minigame.h"

// One letter of the page.
class LetterTile {
  public:
    virtual ~LetterTile() = default;
    std::unique_ptr<LetterTile> Clone() const;

    // The letter (one Windows-1251 byte) and its terminator.
    char text[2] = {0, 0};
    // 0 once the tile's line has been found.
    int32_t unfound = 1;
    // Left edge and top of the letter on the board.
    Vector3 position;
    float width = 0.0f;
    float height = 0.0f;
    // On the first tile of a hidden line: the line's letter count; else -1.
    int32_t lineLength = -1;
};

// One row of the page: its tiles left to right.
class LetterRow {
  public:
    LetterRow() { tiles.reserve(20); }
    virtual ~LetterRow() = default;
    std::unique_ptr<LetterRow> Clone() const;

    std::vector<std::unique_ptr<LetterTile>> tiles;
};

class LetterMinigame : public Minigame {
  public:
    // Image list entries.
    enum Image : int32_t {
        kBackground,
        kFrameLeft,
        kFrameMiddle,
        kFrameRight,
    };
    // Letters are measured and drawn in the first font, selected and found ones in the second.
    static constexpr int32_t kLetterFont = 0;
    static constexpr int32_t kHighlightFont = 4;
    static constexpr float kGap = 8.0f;
    static constexpr float kWinRate = 1.3f;
    static constexpr float kWinEnd = 2.1f;

    explicit LetterMinigame(const char* title);
    ~LetterMinigame() override;

    // A new page; 0.
    int32_t Restart() override;
    // Marks the first tile of every line found; 0.
    int32_t ArrangeSolution() override;
    std::unique_ptr<LevelMinigame> Clone() const override;
    // Finds the topmost line not found yet; the cooldown restarts only then; 0.
    int32_t UseHint() override;
    int32_t Reset() override;
    int32_t Open() override;
    int32_t LoadResources() override;
    int32_t ReleaseResources() override;
    // The HUD, then the drag of a selection along its row; 1.
    int32_t OnMouseMove(int32_t x, int32_t y) override;
    // The HUD, then a left press on a letter not found starts a selection; 1.
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** hover,
                        SceneObject** highlight) override;
    // A left release ends the selection: a whole line is found, anything else fails; 1.
    int32_t OnMouseUp(int32_t x, int32_t y, int32_t button) override;
    int32_t Update(float dt, SceneObject** hover, SceneObject** highlight) override;
    int32_t Draw(float alpha, gfx::Device* device) override;

    int32_t GetTextureId(int32_t index) const { return GetImageId(index); }
    // Rows in use (at least 1) and their height.
    int32_t RowCount() const { return rowCount > 0 ? rowCount : 1; }
    float RowHeight() const { return boardHeight / static_cast<float>(RowCount()); }
    // The letters' scale: the first font's "W" fitted into a row.
    float LetterScale() const;
    // First tiles of lines with their line found.
    int32_t FoundLines() const;
    // The counter as shown: the counter text with the lines found and the lines in all.
    std::string CounterText() const;

    float soundTimer = 1.0f;
    float boardX = 120.0f;
    float boardY = 52.0f;
    float boardWidth = 517.0f;
    float boardHeight = 350.0f;
    int32_t selectionLength = 0;
    int32_t selectionStart = -1;
    int32_t selectionRow = -1;
    std::vector<std::unique_ptr<LetterRow>> rows;
    int32_t rowCount = 10;
    int32_t counterTextId = 194;
    int32_t fillerTextId = 195;
    std::vector<int32_t> lineTextIds;

  private:
    void ClearSelection();
    bool HasSelection() const;
    // The selection's row when it names a tile of an existing row; else null.
    const LetterRow* SelectedRow() const;
    // The selection grown or shrunk to the board x along its row, stopping before found letters.
    void ExtendSelection(float x);
    // Marks the line's tiles found from the row's tile `start`, with sparkles over each.
    void FindLine(LetterRow& row, int32_t start, int32_t length);
};
