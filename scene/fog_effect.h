#pragma once
// Drifting fog: a fixed box of the scene filled with large, faint fog puffs when the effect first
// runs, then topped up at a steady rate. The effect draws nothing itself; its puffs are ordinary
// effects of the current level and outlive it.

#include <cstdint>

#include "scene/scene_effect.h"

class FogEffect : public FrameBoundEffect {
  public:
    // Born dead when unnamed or when the frame cannot be found.
    FogEffect(const char* kindName, int32_t objectIndex, int32_t frameId);

    // Idle on back buffers of 800 x 600 or smaller. Otherwise fills the box once, spawns puffs
    // and follows the frame; dies at once (no fade) when the frame is lost.
    int32_t Update(float dt) override;

    // Nonzero until the first working update has filled the box.
    int32_t BurstPending = 1;
    // A puff is due whenever it reaches 1.
    float SpawnTimer = 0.0f;
    // Puffs per second, drawn anew after every puff.
    float SpawnRate = 0.0f;
    // The box in world space; it does not move with the effect.
    float BoxMinX = -4.0f;
    float BoxMaxX = 4.0f;
    float BoxMinY = -3.0f;
    float BoxMaxY = 3.0f;
    float BoxMinZ = 1.0f;
    float BoxMaxZ = 4.0f;

  private:
    // A new puff at a random point of the box, added to the current level, aged 0 or at a random
    // point of its life; nothing without a level.
    void AddPuff(bool randomAge);
};
