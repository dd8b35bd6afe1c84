/*
 * Runs a sparkle effect over a scene object's bounding box. Each lookup of the object by index
 * refreshes its matrix, position and box. Update spawns particles at random points inside the box,
 * then moves and ages them. Draw takes each particle through ObjectMatrix into world space and
 * projects it as an animated sprite. The first Update spawns one large burst, later ones add
 * smaller waves until Duration passes, and the effect marks itself dead once no particles remain.
 */
#include "scene/highlight_effect.h"

#include <cmath>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "leveldata/object_state.h"
#include "leveldata/scene_object.h"
#include "leveldata/screen_queries.h"
#include "leveldata/well_known_assets.h"
#include "render/camera.h"
#include "render/scene_frame.h"
#include "render/scene_loader.h"
#include "render/sprite_renderer.h"
#include "scene/game_world.h"

namespace {
constexpr float kTwoPi = 6.28318530717958647692f;
}  // namespace

// Clamps before the int cast, so an out-of-range product never reaches it. With perUnit 60, volume
// 0.5 gives 30 and volume 0.05 gives 3, which is raised to a minimum such as 6.
int32_t HighlightWaveSize(double volume, double perUnit, int32_t minimum, int32_t maximum) {
    const double wanted = volume * perUnit;
    if (!std::isfinite(wanted)) return minimum;
    if (wanted >= static_cast<double>(maximum)) return maximum;
    if (wanted <= static_cast<double>(minimum)) return minimum;
    return static_cast<int32_t>(wanted);
}

HighlightParticle::HighlightParticle(float x, float y, float z)
    : ParticleSize(0.75f + RandomFloat(0.75f)), SizeRate(-(0.175f + RandomFloat(0.25f))), Point(x, y, z) {
    const float a = RandomFloat(kTwoPi);
    const float b = RandomFloat(kTwoPi);
    // a acts as an azimuth and b as an elevation, so the drift is a unit direction scaled to 0.5
    // units per second.
    Velocity = Vector3(std::cos(b) * std::cos(a), std::cos(b) * std::sin(a), std::sin(b)) * 0.5f;
    Angle = RandomFloat(kTwoPi);
    Spin = RandomFloat(0.5f);
    if (RandomInt(2) == 0) Spin = -Spin;
    // Life grows by LifeRate per second, so a particle lasts about 1/LifeRate seconds: 1.33 s at
    // the 0.75 base.
    LifeRate = 0.75f + RandomFloat(0.25f);
}

HighlightEffect::HighlightEffect(int32_t objectIndex)
    : SpawnAccumulator(RandomFloat(1.0f)), ObjectIndex(objectIndex) {
    Particles.reserve(100);
    // Dead stays 0 only when the box could be read; a dead effect neither spawns nor ages
    // particles.
    Dead = LookUpObject() == 2 ? 0 : 1;
}

int32_t HighlightEffect::LookUpObject() {
    if (g_GameWorld == nullptr) return 0;
    const SceneObject* object = g_GameWorld->GetObjectByIndex(ObjectIndex);
    if (object == nullptr) return 0;
    ObjectMatrix = object->WorldMatrix;
    Position = object->GetPosition();
    const ObjectState* state = object->GetCurrentState();
    // With the object but no state, application or scene, the matrix and position are fresh but
    // Box keeps its earlier value.
    if (state == nullptr || g_Application == nullptr) return 1;
    const SceneFrame* root = g_Application->GetSceneLoader().GetScene(state->Model);
    if (root == nullptr) return 1;
    root->GetWorldBoundingBoxAtTime(&Box, state->TimeChannel.Current, nullptr);
    return 2;
}

void HighlightEffect::Spawn(int32_t count, bool burst) {
    // Corners 1, 3 and 4 end the three edges leaving corner 0, so three fractions along them place
    // a point anywhere in the box.
    const Vector3& origin = Box.corners[0];
    const Vector3 e1 = Box.corners[1] - origin;
    const Vector3 e2 = Box.corners[3] - origin;
    const Vector3 e3 = Box.corners[4] - origin;
    for (int32_t i = 0; i < count; ++i) {
        const float k3 = RandomFloat(1.0f);
        const float k2 = RandomFloat(1.0f);
        const float k1 = RandomFloat(1.0f);
        const Vector3 at = origin + e1 * k1 + e2 * k2 + e3 * k3;
        auto particle = std::make_unique<HighlightParticle>(at.x, at.y, at.z);
        // Burst particles start part-way through their life, so the opening burst thins out sooner
        // than the later waves.
        if (burst) particle->Life = 0.1f + RandomFloat(0.3f);
        Particles.push_back(std::move(particle));
    }
}

int32_t HighlightEffect::Update(float dt) {
    if (FollowObject != 0 && Dead == 0) {
        const float remembered = Elapsed;
        Elapsed = Duration;
        // Without the object's scene no more particles are made.
        if (LookUpObject() == 2) Elapsed = remembered;
    }
    bool burst = false;
    // Elapsed starts negative, so only the first Update sets burst, and that update adds no dt.
    if (Elapsed < 0.0f) {
        Elapsed = 0.0f;
        burst = true;
    } else {
        Elapsed += dt;
        if (Elapsed > Duration) Elapsed = Duration;
    }
    if (Elapsed < Duration && Dead == 0) {
        // This is the product of the three edge lengths. A 2 x 1 x 0.5 box gives 1, which means a
        // 60-particle burst and 15-particle waves at density 1.
        const double volume = static_cast<double>((Box.corners[1] - Box.corners[0]).Length()) *
                              static_cast<double>((Box.corners[3] - Box.corners[0]).Length()) *
                              static_cast<double>((Box.corners[4] - Box.corners[0]).Length());
        if (burst) {
            Spawn(HighlightWaveSize(volume, 60.0 * BurstDensity, kHighlightBurstMin, kHighlightBurstMax),
                  true);
        } else {
            // At SpawnRate 10 a wave comes about every 0.1 s. Only 1 is subtracted, so each Update
            // makes at most one wave.
            SpawnAccumulator += dt * SpawnRate;
            if (SpawnAccumulator >= 1.0f) {
                SpawnAccumulator -= 1.0f;
                Spawn(HighlightWaveSize(volume, 15.0 * SpawnDensity, kHighlightWaveMin, kHighlightWaveMax),
                      false);
            }
        }
    }
    if (Dead == 0) {
        // i advances only when nothing was erased, because erase shifts the next particle into
        // slot i.
        for (size_t i = 0; i < Particles.size();) {
            HighlightParticle& particle = *Particles[i];
            particle.Life += dt * particle.LifeRate;
            if (particle.Life > 1.0f) {
                particle.Expired = 1;
                particle.Life = 1.0f;
            }
            particle.ParticleSize += dt * particle.SizeRate;
            particle.Point += particle.Velocity * dt;
            particle.Angle += dt * particle.Spin;
            if (particle.Expired != 0) {
                Particles.erase(Particles.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    // A lost object pins Elapsed at Duration, so the effect ends once its remaining particles
    // expire.
    if (Elapsed >= Duration && Particles.empty()) Dead = 1;
    return kStatusOk;
}

int32_t HighlightEffect::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    SpriteRenderer* sprites = GetScreenRenderer();
    if (g_Application == nullptr || sprites == nullptr) return kStatusOk;
    const Camera& camera = g_Application->GetCamera();
    const int32_t width = g_Application->GetWidth();
    const int32_t height = g_Application->GetHeight();
    for (const auto& particle : Particles) {
        Vector3 world;
        Vec3TransformCoord(&world, &particle->Point, &ObjectMatrix);
        Vector3 screen;
        camera.ProjectToScreen(&screen, world.x, world.y, world.z, width, height, 0);
        // The sprite is 12 pixels per unit of ParticleSize, and Life picks the animation frame.
        sprites->DrawAnimSprite(device, 3, screen.x, screen.y, 12.0f * particle->ParticleSize,
                                particle->Angle, g_SparkleAnimation, particle->Life, 255, 255, 255, 0, alpha);
    }
    return kStatusOk;
}
