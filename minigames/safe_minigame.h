#pragma once
// The safe dial: six concentric rings (a centre disc and five annuli) over a back plate, each
// turned to a random angle. The player drags rings round with the left button until all six
// stand on the same 3-degree step.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/vector3.h"
#include "minigames/minigame.h"

struct SafeRing {
    float innerRadius = 0.0f;
    float width = 0.0f;
    // Radians in [0, 2 pi); growing turns the ring clockwise on the screen.
    float angle = 0.0f;
};

class SafeMinigame : public Minigame {
  public:
    static constexpr int32_t kRingCount = 6;
    static constexpr float kDegree = 0.017453292f;
    static constexpr float kFullTurn = 6.2831855f;
    // The dial shows and counts in steps of this; rings closer than the tolerance are aligned.
    static constexpr float kStep = 3.0f * kDegree;
    static constexpr float kTolerance = 2.0f * kDegree;
    // Degrees of turn per pixel of pointer travel.
    static constexpr float kDragRate = 0.6f * kDegree;
    // Seconds between two ratchet clicks at the least.
    static constexpr float kClickInterval = 0.15f;
    static constexpr float kWinRate = 0.6f;
    static constexpr float kWinEnd = 1.3f;

    explicit SafeMinigame(const char* title);
    ~SafeMinigame() override;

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
    int32_t OnMouseUp(int32_t x, int32_t y, int32_t button) override;
    int32_t Update(float dt, SceneObject** hover, SceneObject** highlight) override;
    int32_t Draw(float alpha, gfx::Device* device) override;

    // The angle on the dial's 3-degree grid.
    static float SnappedAngle(float angle);
    // Every pair of rings on the same step (0 and 360 degrees as one); false for no rings.
    bool IsSolved() const;
    // The ring at the distance from the dial centre, from the inside out; -1 for none.
    int32_t RingAtDistance(float distance) const;

    // Seconds since the last ratchet click, at most 1.
    float clickTimer = 1.0f;
    int32_t pressedRing = -1;
    int32_t hoverRing = -1;
    // Dial centre relative to the board origin.
    Vector3 centre = Vector3(388.0f, 217.0f, 0.0f);
    // Inner ring first.
    std::vector<SafeRing> rings;
    int32_t dragging = 0;
    // The pointer at the last mouse event that reached the board.
    int32_t lastX = -1;
    int32_t lastY = -1;

  private:
    // The dial centre on the screen.
    Vector3 ScreenCentre() const;
    void TurnPressedRing(int32_t x, int32_t y);
};
