#pragma once
// A handful of butterflies fluttering around a frame of a scene object's 3D scene: each one an
// animated model flying along a smooth random path of waypoints around the frame axis, drawn in
// the opaque pass.

#include <cstdint>
#include <memory>
#include <vector>

#include "scene/scene_effect.h"

// One butterfly; positions and directions are in the frame's local space.
struct Butterfly {
    Butterfly();
    virtual ~Butterfly() = default;

    float SizeFactor = 1.0f;
    // Tangents at the next and at the last waypoint.
    Vector3 Tangent{1.0f, 0.0f, 0.0f};
    Vector3 PrevTangent{1.0f, 0.0f, 0.0f};
    Vector3 Target;
    Vector3 PrevTarget;
    // Progress 0..1 along the current segment, and its rate per second.
    float PathTime = 0.0f;
    float PathSpeed = 1.05f;
    // Animation time of the model 0..1, and its rate per second.
    float WingPhase = 0.0f;
    float WingSpeed = 4.0f;
    // Headings (radians about local z) of the last and of the next waypoint.
    float PrevHeading = 0.0f;
    float Heading = 0.0f;
    int32_t ModelIndex = 0;
    Vector3 Location;
    // Smoothed flight direction; the zero vector after standing still for a while.
    Vector3 Facing{1.0f, 0.0f, 0.0f};

    // The Hermite point of the current segment at t (end tangents 3 x PrevTangent, 3 x Tangent).
    Vector3 PathPoint(float t) const;
};

class ButterflyEffect : public FrameBoundEffect {
  public:
    ButterflyEffect(const char* kindName, int32_t objectIndex, int32_t frameId);
    ~ButterflyEffect() override;

    // Fades, follows the frame, makes the flock at the first update and moves every butterfly.
    int32_t Update(float dt) override;
    // Draws each butterfly's model, shrunk by the opacity; kStatusFail without a device.
    int32_t DrawOpaque(float alpha, gfx::Device* device) override;

    // Moves the butterfly on to a new waypoint, at most a quarter turn from the last heading.
    void ChooseWaypoint(Butterfly& butterfly) const;

    std::vector<std::unique_ptr<Butterfly>> Butterflies;
    // Butterflies made at the first update; fewer than 1 makes none (and the next update tries
    // again).
    int32_t Count = 2;
    float FlightRadius = 0.12f;
    float FlightAbove = 0.15f;
    float FlightBelow = 0.15f;
    float TangentBase = 0.3f;
    float TangentExtra = 0.3f;
    float ModelScale = 0.05f;
    // Scene handles to choose from.
    std::vector<int32_t> Models;

  private:
    void CreateFlock();
};
