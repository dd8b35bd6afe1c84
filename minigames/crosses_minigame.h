#pragma once
// The Hamlet crosses ("Гамлет. Очистить кресты"): three grave crosses covered with 90 dirt spots
// that the player rubs clean by dragging the brush with the left button held. The board is
// built from constants at every opening; once the squared dirt left is small enough the grave
// lights up and the game is solved.

#include <vector>

#include "core/vector3.h"
#include "minigames/minigame.h"

class CrossesMinigame : public Minigame {
  public:
    // Image list entries.
    enum Image : int32_t {
        kBackground,
        kBarFill,
        kBarFrame,
        kSpot,
        kGrave,
        kBrush,
    };
    static constexpr float kCleanSoundPause = 0.35f;
    static constexpr float kEmptySoundPause = 0.5f;

    explicit CrossesMinigame(const char* title);
    ~CrossesMinigame() override;

    // A fresh board of dirty spots in the three areas; 0.
    int32_t Restart() override;
    // Every spot clean; 0.
    int32_t ArrangeSolution() override;
    std::unique_ptr<LevelMinigame> Clone() const override;
    // Cleans whole spots in index order with a budget of a third of the spot count; 0 always.
    int32_t UseHint() override;
    int32_t Reset() override;
    int32_t Open() override;
    int32_t LoadResources() override;
    int32_t ReleaseResources() override;
    // Hover of the HUD, then (while wiping) a stroke from the last pointer position; 1.
    int32_t OnMouseMove(int32_t x, int32_t y) override;
    // The HUD, then for the left button the start of wiping with a stroke at the point; 1.
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** hover,
                        SceneObject** highlight) override;
    // The left button ends wiping; 1.
    int32_t OnMouseUp(int32_t x, int32_t y, int32_t button) override;
    int32_t Update(float dt, SceneObject** hover, SceneObject** highlight) override;
    int32_t Draw(float alpha, gfx::Device* device) override;

    // The brush radius: (spot width + spot height) / 6.
    float BrushRadius() const { return (spotWidth + spotHeight) / 6.0f; }
    // The sum of the squared spot levels.
    float DirtLeft() const;
    // One wiping sample at a board point; true when it took more than 0.00001 off some spot.
    bool WipeAt(const Vector3& point);
    int32_t GetTextureId(int32_t index) const { return GetImageId(index); }

    // Seconds since the last wiping sound, at most 1.
    float wipeSoundTimer = 1.0f;
    std::vector<Vector3> spotPositions;
    // 1 dirty down to 0 clean.
    std::vector<float> spotLevels;
    std::vector<float> spotScales;
    float spotWidth = 90.0f;
    float spotHeight = 90.0f;
    int32_t wiping = 0;
    int32_t lastX = -1;
    int32_t lastY = -1;
    int32_t spotCount = 90;
    float cleanThreshold = 11.0f;

  private:
    // Sparkles around a spot that the hint cleaned.
    void SparkleSpot(size_t spot);
};
