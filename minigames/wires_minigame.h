#pragma once
// The wires puzzle: loose wire pieces lie in a tray at the left of the board; a click picks one
// up, the next puts it down on a place of the wiring picture, where it snaps when close enough
// (a piece already there comes into the hand), or back into the tray. When every piece sits on a
// place and each on its own, the puzzle is solved; when one is on a wrong place, all fly back.
//
// Data file: the image prefix, then records "%i;%i;": piece count and rotation flag; rules and
// win texts; snap distance; the places of the pieces (centres), then the background's top-left
// corner. Images "<prefix>01.png" up: the pieces, then the background.

#include <cstdint>
#include <memory>

#include "minigames/tray_minigame.h"

class WiresMinigame : public TrayMinigame {
  public:
    WiresMinigame(const char* title, const char* dataPath);
    ~WiresMinigame() override;

    int32_t Restart() override;
    // Every piece on its own place.
    int32_t ArrangeSolution() override;
    std::unique_ptr<LevelMinigame> Clone() const override;
    int32_t UseHint() override;
    int32_t Reset() override;
    int32_t OnMouseMove(int32_t x, int32_t y) override;
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** hover, SceneObject** highlight) override;
    int32_t Update(float dt, SceneObject** hover, SceneObject** highlight) override;
    int32_t Draw(float alpha, gfx::Device* device) override;

    // 1 when the board point is on an opaque pixel of the piece as drawn; 0 for a bad index or a
    // missing image.
    int32_t HitTestPiece(int32_t index, float x, float y) const override;
    // Puts the piece in the hand down at a board point.
    void PutDownHeldPiece(float x, float y);

    float GetSnapDistance() const { return snapDistance; }
    int32_t GetHintedPiece() const { return hintedPiece; }

  private:
    // Whether the piece lies less than 5 pixels from its own place (false without one).
    bool OnOwnPlace(const PuzzlePiece& piece) const;
    void DrawGhost(const PuzzlePiece& piece, const Vector3& origin, int32_t blend, float opacity,
                   gfx::Device* device) const;

    float snapDistance = 25.0f;
};
