#pragma once
// One short-lived 2D flare sprite at a screen point that may fly outward, spin, grow or shrink
// and fade; the world owns it, updates it and queues it in its 2D overlay pass.

#include <cstdint>

#include "scene/scene_effect.h"

class SparkleEffect : public SceneEffect {
  public:
    // Alive at once. With the scatter flag the sprite grows, spins either way and flies off in a
    // random direction at 40 pixels per second.
    SparkleEffect(float x, float y, float z, float spriteSize, int32_t scatter);

    int32_t Update(float dt) override;
    // Queues one sprite of the animation at the fraction Life; kStatusFail when dead or without
    // a device.
    int32_t Draw(float alpha, gfx::Device* device) override;

    int32_t Advanced = 0;
    int32_t RandomFrame = 0;
    float Tint[3] = {1.0f, 1.0f, 1.0f};
    float SpriteSize = 0.0f;
    float SizeScale = 1.0f;
    float SizeScaleRate = 0.0f;
    Vector3 Velocity;
    float Angle = 0.0f;
    float Spin = 0.0f;
    int32_t Animation = -1;
    int32_t AlphaBlended = 1;
    float Life = 0.0f;
    float LifeRate = 0.5f;
    float Opacity = 1.0f;
    float OpacityRate = 0.0f;
};
