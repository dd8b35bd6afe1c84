#pragma once
// The picture puzzle: pieces of a picture lie in a tray at the left of the board; a click picks
// one up, the next puts it down; a piece put down near its place in the picture stays there,
// any other slides back into the tray. With turning pieces, pieces must be turned upright
// (right button, or the rotate button while carrying) before they fit. When every piece is in
// place the complete picture fades in and flashes.
//
// Data file: the image prefix, then records "%i;%i;": piece count and rotation flag; rules and
// success texts; snap tolerance; the places of the pieces (top-left corners); the board
// picture's and the complete picture's top-left corners. Images "<prefix>01.png" up: the
// pieces, then the board picture and the complete picture.

#include <cstdint>
#include <memory>

#include "minigames/tray_minigame.h"

class PuzzleMinigame : public TrayMinigame {
  public:
    PuzzleMinigame(const char* title, const char* dataPath);
    ~PuzzleMinigame() override;

    int32_t Restart() override;
    // Every piece placed where it lies.
    int32_t ArrangeSolution() override;
    std::unique_ptr<LevelMinigame> Clone() const override;
    int32_t UseHint() override;
    int32_t Reset() override;
    int32_t OnMouseMove(int32_t x, int32_t y) override;
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** hover, SceneObject** highlight) override;
    int32_t Update(float dt, SceneObject** hover, SceneObject** highlight) override;
    int32_t Draw(float alpha, gfx::Device* device) override;

    // 1 when the board point is on an opaque pixel of that piece as drawn; 0 for an index out of
    // range, a placed piece or a missing image.
    int32_t HitTestPiece(int32_t index, float x, float y) const override;
    // Puts the carried piece down at a board point: placed when it is upright and its top-left
    // corner lies within the snap tolerance of its place, else back to the tray.
    void DropCarriedPiece(float x, float y);

    float GetSnapTolerance() const { return snapTolerance; }
    int32_t GetHintedPiece() const { return hintedPiece; }

  private:
    float snapTolerance = 25.0f;
};
