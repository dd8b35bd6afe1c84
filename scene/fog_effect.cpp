/*
 * Fills a fixed world-space box with drifting fog puffs and adds them to the current level as
 * separate effects. The constructor seeds a spawn accumulator and rate. On each working update,
 * the first pass adds a burst of 50 to 69 puffs with random ages, then a timer scaled by the rate
 * adds one fresh puff each time it crosses 1. Each update then re-checks the bound frame. AddPuff
 * finds the level through g_GameWorld and does nothing without one.
 */
#include "scene/fog_effect.h"

#include <cmath>
#include <memory>
#include <new>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "leveldata/well_known_assets.h"
#include "scene/fire_effect.h"
#include "scene/game_world.h"
#include "scene/level.h"

namespace {
constexpr float kTwoPi = 6.2831855f;
constexpr uint32_t kFogStartColour = 0x828282;
constexpr uint32_t kFogEndColour = 0xAAAAAA;
// Each colour factor below is 1 - 0.15 plus RandomFloat(0.3), so with RandomFloat(v) drawn from 0
// to v it runs from 0.85 to about 1.15.
constexpr float kFogColourVariance = 0.3f;

Level* CurrentLevel() {
    return g_GameWorld != nullptr ? g_GameWorld->GetCurrentLevel() : nullptr;
}
}  // namespace

FogEffect::FogEffect(const char* kindName, int32_t objectIndex, int32_t frameId)
    : FrameBoundEffect(kindName, objectIndex, frameId) {
    SpawnTimer = RandomFloat(1.0f);
    SpawnRate = 6.0f + RandomFloat(2.0f);
}

void FogEffect::AddPuff(bool randomAge) {
    Level* level = CurrentLevel();
    if (level == nullptr) return;
    Vector3 position;
    position.z = BoxMinZ + RandomFloat(BoxMaxZ - BoxMinZ);
    position.y = BoxMinY + RandomFloat(BoxMaxY - BoxMinY);
    position.x = BoxMinX + RandomFloat(BoxMaxX - BoxMinX);
    const float a1 = RandomFloat(kTwoPi);
    const float a2 = RandomFloat(kTwoPi);
    // The horizontal part is a unit circle scaled by cos(a2), and the vertical part is damped to a
    // tenth, so the drift is mostly sideways; the speed factor then gives 0.05 to 0.15.
    const Vector3 direction(std::cos(a1) * std::cos(a2), std::sin(a1) * std::cos(a2), 0.1f * std::sin(a2));
    const Vector3 velocity = direction * (0.05f + RandomFloat(0.1f));
    const float k1 = 1.0f - 0.5f * kFogColourVariance + RandomFloat(kFogColourVariance);
    const uint32_t startColour = ScaleColour(kFogStartColour, k1);
    const float k2 = 1.0f - 0.5f * kFogColourVariance + RandomFloat(kFogColourVariance);
    const uint32_t endColour = ScaleColour(kFogEndColour, k2);
    const float size = 1.6f + RandomFloat(0.5f);
    const float lifetime = 10.0f + RandomFloat(6.0f);
    std::unique_ptr<FogPuff> puff(new (std::nothrow) FogPuff(g_SmokeAnimation, position, velocity,
                                                             startColour, endColour, lifetime, size, BoxMinX,
                                                             BoxMaxX, BoxMinY, BoxMaxY, BoxMinZ, BoxMaxZ));
    if (puff == nullptr) return;
    // A random age makes the burst look as if the fog had already been running, instead of every
    // puff starting its life together.
    if (randomAge) puff->Age = RandomFloat(puff->Lifetime);
    level->AddEffect(std::move(puff));
}

int32_t FogEffect::Update(float dt) {
    if (g_Application == nullptr) return kStatusOk;
    // Both sides must be small to idle: 800 x 600 idles, but 1024 x 600 runs because its width
    // exceeds 800.
    if (g_Application->GetWidth() <= 800 && g_Application->GetHeight() <= 600) return kStatusOk;
    if (BurstPending != 0) {
        BurstPending = 0;
        const int32_t count = 50 + RandomInt(20);
        if (CurrentLevel() != nullptr) {
            for (int32_t i = 0; i < count; ++i) AddPuff(true);
        }
    }
    // With rate 7 and dt 0.1, the timer gains 0.7 per update. Only one puff is added per update,
    // even if the timer has climbed past 2.
    SpawnTimer += dt * SpawnRate;
    if (SpawnTimer >= 1.0f) {
        SpawnRate = 6.0f + RandomFloat(2.0f);
        SpawnTimer -= 1.0f;
        AddPuff(false);
    }
    if (Dead != 0) return kStatusOk;
    // Once Dead is set, the early return above keeps it set; until then the frame is looked up
    // again on every update.
    Dead = LocateFrame() ? 0 : 1;
    return kStatusOk;
}
