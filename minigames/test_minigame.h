#pragma once
// The placeholder mini-game: an empty framed window with the HUD in which any press outside the
// close and hint buttons solves it. The factory makes it for "TestMinigame", for every title it
// does not know and for every class that cannot be made.

#include "minigames/minigame.h"

class TestMinigame : public Minigame {
  public:
    explicit TestMinigame(const char* title) : Minigame(title) {}
    ~TestMinigame() override;

    std::unique_ptr<LevelMinigame> Clone() const override;
    // Hover of the hint, then the close button; 1.
    int32_t OnMouseMove(int32_t x, int32_t y) override;
    // The close, then the hint button; any other press solves and closes. 1.
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** hover,
                        SceneObject** highlight) override;
    // The fade step without the hint cooldown; 0.
    int32_t Update(float dt, SceneObject** hover, SceneObject** highlight) override;
    // Fade overlay, frame and HUD while visible; kStatusFail without a device.
    int32_t Draw(float alpha, gfx::Device* device) override;
};
