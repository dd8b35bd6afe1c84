/*
 * Animates one screen-space sprite. The constructor sets a random start angle and, with scatter, a
 * growth rate, a signed spin and a fixed outward velocity. Update moves every value by dt, and
 * Draw queues the sprite while Life is below its end.
 */
#include "scene/sparkle_effect.h"

#include <algorithm>
#include <cmath>

#include "core/random.h"
#include "core/status.h"
#include "leveldata/screen_queries.h"
#include "render/sprite_renderer.h"

namespace {
constexpr float kTwoPi = 6.28318530717958647692f;
}

SparkleEffect::SparkleEffect(float x, float y, float z, float spriteSize, int32_t scatter)
    : SpriteSize(spriteSize), Angle(RandomFloat(kTwoPi)) {
    Dead = 0;
    Position = Vector3(x, y, z);
    if (scatter != 0) {
        SizeScaleRate = 0.175f + RandomFloat(0.25f);
        Spin = RandomFloat(0.5f);
        // Spin is drawn up to 0.5 and its sign is chosen by a coin flip, so scattered sprites turn
        // either way.
        if (RandomInt(2) == 0) Spin = -Spin;
        const float direction = RandomFloat(kTwoPi);
        Velocity = Vector3(std::cos(direction), std::sin(direction), 0.0f) * 40.0f;
    }
}

int32_t SparkleEffect::Update(float dt) {
    // Draw only picks a random animation frame when time moved this frame, so a paused world keeps
    // the frame at Life.
    Advanced = dt > 0.0f ? 1 : 0;
    Opacity = std::clamp(Opacity + dt * OpacityRate, 0.0f, 1.0f);
    Life += dt * LifeRate;
    // With the default LifeRate 0.5 the sprite lives two seconds: dt 0.1 adds 0.05 a frame, Life
    // passes 1 after twenty frames and is pinned there.
    if (Life > 1.0f) {
        Dead = 1;
        Life = 1.0f;
    }
    SizeScale += dt * SizeScaleRate;
    Position += Velocity * dt;
    Angle += dt * Spin;
    return kStatusOk;
}

int32_t SparkleEffect::Draw(float alpha, gfx::Device* device) {
    SpriteRenderer* sprites = GetScreenRenderer();
    if (Dead != 0 || device == nullptr || sprites == nullptr) return kStatusFail;
    const float t = RandomFrame != 0 && Advanced != 0 ? RandomFloat(1.0f) : Life;
    auto channel = [](float value) { return static_cast<uint8_t>(std::clamp(value * 255.0f, 0.0f, 255.0f)); };
    sprites->QueueAnimSprite(device, AlphaBlended != 0 ? 0 : 3, Position.x, Position.y,
                             SpriteSize * SizeScale, Angle, Animation, t, channel(Tint[0]), channel(Tint[1]),
                             channel(Tint[2]), 0, alpha * Opacity);
    return kStatusOk;
}
