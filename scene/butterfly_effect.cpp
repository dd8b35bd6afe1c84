/*
 * Drives a small flock of butterfly models flying along a chain of cubic Hermite segments in the
 * effect's frame, and draws each one at its wing-animation phase. Update steps the inherited fade
 * and frame following, creates the flock whenever the list is empty, and then advances each
 * butterfly's path time and wing phase. When a segment ends, ChooseWaypoint makes the old end
 * point and tangent the start of the next segment. DrawOpaque maps each butterfly through
 * FrameMatrix, orients it along Facing, scales it by opacity and renders the scene model it picked
 * from Models.
 */
#include "scene/butterfly_effect.h"

#include <cmath>
#include <cstring>

#include "core/application.h"
#include "core/matrix.h"
#include "core/random.h"
#include "core/status.h"
#include "leveldata/well_known_assets.h"
#include "platform/gfx_device.h"
#include "render/camera.h"
#include "render/scene_frame.h"
#include "render/scene_loader.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// A move not longer than this counts as standing still.
constexpr float kStillDistance = 0.00001f;
// Rate at which Facing eases toward the flight direction.
constexpr float kTurnRate = 5.0f;

// Copies raw bytes, so Matrix4 and gfx::Matrix must share the same 4x4 float layout.
gfx::Matrix ToDevice(const Matrix4& matrix) {
    gfx::Matrix out;
    std::memcpy(out.m, matrix.m, sizeof out.m);
    return out;
}

}  // namespace

// Per-butterfly variation in size and wing rate; CreateFlock later replaces PathSpeed.
Butterfly::Butterfly() {
    SizeFactor = 1.0f + RandomFloat(0.5f);
    PathSpeed = 1.05f + RandomFloat(0.5f);
    WingPhase = RandomFloat(1.0f);
    WingSpeed = 4.0f + RandomFloat(2.0f);
}

// A Hermite curve from PrevTarget (t = 0) to Target (t = 1) with tangents PrevTangent and Tangent.
// At t = 0.5 both points are weighted 0.5 and the tangents +0.375 and -0.375.
Vector3 Butterfly::PathPoint(float t) const {
    const float u = 1.0f - t;
    const float p0 = u * u * (1.0f + 2.0f * t);
    const float d0 = 3.0f * t * u * u;
    const float p1 = 3.0f * t * t - 2.0f * t * t * t;
    const float d1 = -3.0f * t * t * u;
    return PrevTarget * p0 + PrevTangent * d0 + Target * p1 + Tangent * d1;
}

ButterflyEffect::ButterflyEffect(const char* kindName, int32_t objectIndex, int32_t frameId)
    : FrameBoundEffect(kindName, objectIndex, frameId) {
    Butterflies.reserve(10);
    Count = 2 + RandomInt(4);
    Models.reserve(10);
    // Every butterfly scene id becomes a candidate model, and each butterfly picks one at random.
    for (int32_t scene : g_ButterflyScenes) Models.push_back(scene);
}

ButterflyEffect::~ButterflyEffect() {
    Butterflies.clear();
}

// Shifting the current end into the start keeps the path continuous in both position and tangent.
// The heading then turns by -pi/2 plus RandomFloat(pi), and the new target sits on the
// FlightRadius circle at that heading, at a random height measured from -FlightBelow.
void ButterflyEffect::ChooseWaypoint(Butterfly& butterfly) const {
    butterfly.PrevTarget = butterfly.Target;
    butterfly.PrevTangent = butterfly.Tangent;
    butterfly.PrevHeading = butterfly.Heading;
    butterfly.Heading = butterfly.PrevHeading - kPi / 2.0f + RandomFloat(kPi);
    const Vector3 h(std::cos(butterfly.Heading), std::sin(butterfly.Heading), 0.0f);
    butterfly.Target =
        Vector3(FlightRadius * h.x, FlightRadius * h.y, RandomFloat(FlightAbove + FlightBelow) - FlightBelow);
    butterfly.Tangent = h * (TangentBase + RandomFloat(TangentExtra));
}

void ButterflyEffect::CreateFlock() {
    const int32_t modelCount = static_cast<int32_t>(Models.size());
    for (int32_t i = 0; i < Count; ++i) {
        auto butterfly = std::make_unique<Butterfly>();
        butterfly->ModelIndex = modelCount > 0 ? RandomInt(modelCount) : 0;
        butterfly->PathTime = RandomFloat(1.0f);
        butterfly->PathSpeed = 1.0f + RandomFloat(0.5f);
        // The first segment is set up twice: this random target becomes PrevTarget when
        // ChooseWaypoint runs, so the first full segment starts on the circle.
        butterfly->Heading = RandomFloat(2.0f * kPi);
        const Vector3 h(std::cos(butterfly->Heading), std::sin(butterfly->Heading), 0.0f);
        butterfly->Target = Vector3(FlightRadius * h.x, FlightRadius * h.y,
                                    RandomFloat(FlightAbove + FlightBelow) - FlightBelow);
        butterfly->Tangent = h * (TangentBase + RandomFloat(TangentExtra));
        ChooseWaypoint(*butterfly);
        // A random PathTime keeps the butterflies out of step with one another.
        butterfly->Location = butterfly->PathPoint(butterfly->PathTime);
        Butterflies.push_back(std::move(butterfly));
    }
}

int32_t ButterflyEffect::Update(float dt) {
    StepFade(dt);
    if (Dead != 0) return kStatusOk;
    FollowFrame();
    if (Butterflies.empty()) CreateFlock();
    for (auto& butterfly : Butterflies) {
        Butterfly& b = *butterfly;
        b.WingPhase += dt * b.WingSpeed;
        // Subtracting 1 keeps the phase in [0, 1) as long as a step adds less than one cycle.
        if (b.WingPhase >= 1.0f) b.WingPhase -= 1.0f;
        b.PathTime += dt * b.PathSpeed;
        const bool segmentDone = b.PathTime >= 1.0f;
        // Clamping ends the segment exactly on Target; the next segment restarts at time 0 and any
        // leftover time is dropped.
        if (segmentDone) b.PathTime = 1.0f;
        const Vector3 old = b.Location;
        b.Location = b.PathPoint(b.PathTime);
        const Vector3 move = b.Location - old;
        const float distance = move.Length();
        const Vector3 direction = distance > kStillDistance ? move / distance : Vector3();
        const Vector3 turn = direction - b.Facing;
        // Facing eases toward the move direction at kTurnRate per second and snaps once the step
        // would be below 0.1. For example, dt 0.02 with a turn of length 0.5 gives 0.05, which
        // snaps.
        if (turn.Length() * kTurnRate * dt < 0.1f) {
            b.Facing = direction;
        } else {
            b.Facing += turn * (kTurnRate * dt);
        }
        if (segmentDone) {
            b.PathTime = 0.0f;
            b.PathSpeed = 1.0f + RandomFloat(0.5f);
            ChooseWaypoint(b);
        }
    }
    return kStatusOk;
}

int32_t ButterflyEffect::DrawOpaque(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    // Opacity also scales the size, so a fading flock shrinks as it fades.
    const float a = GetDrawOpacity(alpha);
    if (a <= 0.0f || g_Application == nullptr) return kStatusOk;
    const SceneLoader& loader = g_Application->GetSceneLoader();
    const Camera& camera = g_Application->GetCamera();
    const Vector3 up(0.0f, 0.0f, 1.0f);
    for (const auto& butterfly : Butterflies) {
        const Butterfly& b = *butterfly;
        if (b.ModelIndex < 0 || b.ModelIndex >= static_cast<int32_t>(Models.size())) continue;
        SceneFrame* model = loader.GetScene(Models[static_cast<size_t>(b.ModelIndex)]);
        if (model == nullptr) continue;
        Vector3 from;
        // Both the position and a point one Facing ahead go through FrameMatrix, so the frame's
        // rotation turns the butterfly as well.
        Vec3TransformCoord(&from, &b.Location, &FrameMatrix);
        const Vector3 ahead = b.Location + b.Facing;
        Vector3 toward;
        Vec3TransformCoord(&toward, &ahead, &FrameMatrix);
        Matrix4 look;
        MatrixLookAtLH(&look, &from, &toward, &up);
        Matrix4 placement;
        // A butterfly without a flight direction has no orientation to draw it in.
        if (MatrixInverse(&placement, nullptr, &look) == nullptr) continue;
        const float s = a * b.SizeFactor * ModelScale;
        Matrix4 scaling;
        MatrixScaling(&scaling, s, s, s);
        Matrix4 world;
        MatrixMultiply(&world, &scaling, &placement);
        device->SetTransform(gfx::TransformType::World, ToDevice(world));
        const float radius = model->GetBoundingRadiusAtTime(b.WingPhase);
        if (camera.IsSphereVisible(0.0f, 0.0f, 0.0f, radius, 1) == 0) continue;
        model->RenderAtTimeFaded(b.WingPhase, 0, device, &world, 1.0f, 0, 0);
    }
    return kStatusOk;
}
