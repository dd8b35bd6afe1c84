#pragma once
// A school of fish sprites crossing an aquarium window from one side to the other at different
// depths and speeds, born one by one and drawn far to near in the blended pass.

#include <cstdint>
#include <memory>
#include <vector>

#include "scene/scene_effect.h"

struct Fish {
    Fish();
    virtual ~Fish() = default;

    // +1 swims toward +x, -1 toward -x.
    int32_t Direction = 1;
    // Position relative to the effect's Position, on world axes.
    Vector3 Offset;
    float FishSize = 0.4f;
    // Nearness 0.5..1: scales size, speed and brightness.
    float DepthScale = 0.5f;
    // Animation fraction of the sprite 0..1.
    float Wiggle = 0.0f;
    float SwimSpeed = 0.7f;
    // Which of the three sprite animations.
    int32_t Kind = 0;
};

class FishEffect : public FrameBoundEffect {
  public:
    FishEffect(const char* kindName, int32_t objectIndex, int32_t frameId);
    ~FishEffect() override;

    // Fades, swims and removes the fish that left the window, spawns, and follows the frame.
    int32_t Update(float dt) override;
    // Draws each fish as an upright sprite facing -y; kStatusFail without a device.
    int32_t Draw(float alpha, gfx::Device* device) override;

    // Kept sorted by ascending DepthScale (far first); equal depths keep their order.
    std::vector<std::unique_ptr<Fish>> School;
    // Sprite animation of each fish kind.
    int32_t FishAnimations[3] = {-1, -1, -1};
    // A fish is born whenever it reaches 1.
    float SpawnTimer = 0.0f;

  private:
    void SpawnFish();
};
