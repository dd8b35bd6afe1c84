/*
 * Keeps a school of fish sprites crossing a band around the effect's Position along x. Update
 * moves each fish by its speed times its DepthScale, erases it once past the band edge, and calls
 * SpawnFish each time SpawnTimer reaches 1. SpawnFish starts a fish at the edge it swims away
 * from, favours the rarest kind and re-sorts School by DepthScale. Draw walks School in that
 * order, so fish with the smallest DepthScale are drawn first.
 */
#include "scene/fish_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/application.h"
#include "core/matrix.h"
#include "core/random.h"
#include "core/status.h"
#include "leveldata/screen_queries.h"
#include "platform/gfx_device.h"
#include "render/camera.h"
#include "render/sprite_renderer.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// Half the width of the window band; a fish past it is gone.
constexpr float kBandHalfWidth = 1.5f;

}  // namespace

Fish::Fish() {
    Direction = RandomInt(2) == 0 ? -1 : 1;
    FishSize = 0.4f + RandomFloat(0.15f);
    // With RandomFloat(x) in 0..x, DepthScale spans 0.5..1, which Draw turns into a grey from 85
    // to 255.
    DepthScale = 0.5f + RandomFloat(0.5f);
    Wiggle = RandomFloat(1.0f);
    SwimSpeed = 0.7f + RandomFloat(1.0f);
    // A provisional kind; SpawnFish replaces it when one kind is strictly rarer than both others.
    Kind = RandomInt(3);
}

FishEffect::FishEffect(const char* kindName, int32_t objectIndex, int32_t frameId)
    : FrameBoundEffect(kindName, objectIndex, frameId) {
    // Only avoids early reallocations; the school is not capped at 20.
    School.reserve(20);
    // A random start keeps separate fish effects from spawning in step.
    SpawnTimer = RandomFloat(1.0f);
}

FishEffect::~FishEffect() {
    School.clear();
}

void FishEffect::SpawnFish() {
    auto fish = std::make_unique<Fish>();
    // Height goes into z, the axis Draw treats as up.
    const float height = RandomFloat(1.2f) - 0.6f;
    // A fish heading +x starts at -1.5, so it crosses the whole 3-unit band before Update erases
    // it.
    fish->Offset = Vector3(fish->Direction == 1 ? -kBandHalfWidth : kBandHalfWidth, 0.0f, height);
    int32_t counts[3] = {0, 0, 0};
    for (const auto& other : School) {
        if (other->Kind >= 0 && other->Kind < 3) ++counts[other->Kind];
    }
    for (int32_t kind = 0; kind < 3; ++kind) {
        // A kind is chosen only if strictly rarer than both others: counts {0,1,1} pick kind 0,
        // while {2,1,1} pick none and keep the random Kind.
        if (counts[kind] < counts[(kind + 1) % 3] && counts[kind] < counts[(kind + 2) % 3]) {
            fish->Kind = kind;
            break;
        }
    }
    School.push_back(std::move(fish));
    // Bubble sort by ascending depth scale, swapping only strictly larger ones: stable.
    for (size_t end = School.size(); end > 1; --end) {
        for (size_t i = 0; i + 1 < end; ++i) {
            if (School[i]->DepthScale > School[i + 1]->DepthScale) std::swap(School[i], School[i + 1]);
        }
    }
}

int32_t FishEffect::Update(float dt) {
    StepFade(dt);
    // The index advances only when no fish was erased, because erase shifts the next fish into
    // slot i.
    for (size_t i = 0; i < School.size();) {
        Fish& fish = *School[i];
        fish.Wiggle += 1.6f * fish.SwimSpeed * fish.DepthScale * dt;
        if (fish.Wiggle >= 1.0f) fish.Wiggle -= 1.0f;
        // At SwimSpeed 1 and DepthScale 1 a fish moves 0.3 units a second and needs 10 s for the
        // band; at DepthScale 0.5 it is half as fast.
        const float step = 0.3f * fish.SwimSpeed * fish.DepthScale * dt;
        bool done = false;
        if (fish.Direction > 0) {
            fish.Offset.x += step;
            done = fish.Offset.x > kBandHalfWidth;
        } else {
            fish.Offset.x -= step;
            done = fish.Offset.x < -kBandHalfWidth;
        }
        if (done) {
            School.erase(School.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // At 0.27 per second a fish is born about every 3.7 s.
    SpawnTimer += 0.27f * dt;
    if (SpawnTimer >= 1.0f) {
        SpawnTimer -= 1.0f;
        SpawnFish();
    }
    // While Dead is non-zero Position stops following the frame and the school stays where it is.
    if (Dead == 0) FollowFrame();
    return kStatusOk;
}

int32_t FishEffect::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    const float a = GetDrawOpacity(alpha);
    SpriteRenderer* sprites = GetScreenRenderer();
    // Zero opacity or a missing application or renderer skips drawing but still reports success;
    // only a null device fails.
    if (a <= 0.0f || g_Application == nullptr || sprites == nullptr) return kStatusOk;
    const Camera& camera = g_Application->GetCamera();
    const Vector3 up(0.0f, 0.0f, 1.0f);
    // cos and sin of 3π/2 give about (0, -1, 0), so every fish faces -y.
    const Vector3 facing(std::cos(3.0f * kPi / 2.0f), std::sin(3.0f * kPi / 2.0f), 0.0f);
    for (const auto& item : School) {
        const Fish& fish = *item;
        const Vector3 at = Position + fish.Offset;
        const float s = fish.FishSize * fish.DepthScale;
        if (camera.IsSphereVisible(at.x, at.y, at.z, s, 0) == 0) continue;
        const Vector3 toward = at + facing;
        Matrix4 look;
        MatrixLookAtLH(&look, &at, &toward, &up);
        Matrix4 placement;
        // The inverse of the look-at matrix places the sprite at `at` turned toward `facing`; a
        // fish is skipped if it cannot be inverted.
        if (MatrixInverse(&placement, nullptr, &look) == nullptr) continue;
        Matrix4 scaling;
        MatrixScaling(&scaling, s, s, s);
        Matrix4 world;
        MatrixMultiply(&world, &scaling, &placement);
        // DepthScale 0.5 gives 85, 0.75 gives 170 and 1.0 gives 255.
        const float shade = std::clamp((fish.DepthScale - 0.5f) * 170.0f / 0.5f + 85.0f, 0.0f, 255.0f);
        const auto grey = static_cast<uint32_t>(shade);
        // The same grey goes into the three low bytes, with the top byte zero.
        const uint32_t colour = (grey << 16) | (grey << 8) | grey;
        const int32_t animation = fish.Kind >= 0 && fish.Kind < 3 ? FishAnimations[fish.Kind] : -1;
        uint32_t destBlend = 0;
        // DestBlend is saved and restored around each fish so later drawing sees the old blend.
        device->GetRenderState(gfx::RenderState::DestBlend, &destBlend);
        device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
        // The last argument is 1 for fish swimming toward -x, mirroring their sprite.
        sprites->DrawAnimQuad3D(device, &world, a, animation, fish.Wiggle, colour,
                                fish.Direction < 0 ? 1 : 0);
        device->SetRenderState(gfx::RenderState::DestBlend, destBlend);
    }
    return kStatusOk;
}
