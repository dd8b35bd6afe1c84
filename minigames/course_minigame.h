#pragma once
// The island course ("Остров. Проложить курс"): the mouse cursor is the wind that blows a ship
// across a map to its destination. Land, given by a mask picture, wrecks the ship and the run
// starts again from the start; every run begins with a three-second countdown.

#include <array>

#include "core/vector3.h"
#include "minigames/minigame.h"

class CourseMinigame : public Minigame {
  public:
    // Phases of a run.
    enum Phase : int32_t {
        kCountdown,
        kSailing,
        kWrecked,
        kDocking,
    };
    // Image list entries.
    enum Image : int32_t {
        kMap,
        kShip,
        kWreck,
        kCompass,
        kLandMask,
        kWordBackdrop,
    };
    // Waypoints: start, middle, destination.
    enum Waypoint : int32_t {
        kStart,
        kMiddle,
        kDestination,
    };
    // Top-left corner of the land mask on the board.
    static constexpr float kMaskX = 99.0f;
    static constexpr float kMaskY = 27.0f;

    explicit CourseMinigame(const char* title);
    ~CourseMinigame() override;

    // The ship at rest on the start waypoint with a new countdown; 0.
    int32_t Restart() override;
    // The ship onto the destination waypoint; 0.
    int32_t ArrangeSolution() override;
    std::unique_ptr<LevelMinigame> Clone() const override;
    // Moves the ship on to the next waypoint with a new countdown; 0 always.
    int32_t UseHint() override;
    int32_t Reset() override;
    int32_t Open() override;
    int32_t LoadResources() override;
    int32_t ReleaseResources() override;
    // The HUD only: the ship follows the cursor in Update; 1.
    int32_t OnMouseMove(int32_t x, int32_t y) override;
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** hover,
                        SceneObject** highlight) override;
    int32_t Update(float dt, SceneObject** hover, SceneObject** highlight) override;
    int32_t Draw(float alpha, gfx::Device* device) override;

    int32_t GetCoursePhase() const override { return phase; }
    int32_t GetTextureId(int32_t index) const { return GetImageId(index); }
    // The wind's push per second squared for a cursor at that distance from the ship's centre.
    float WindStrength(float distance) const;
    // True when the ship's square on the land mask touches land or lies off the mask.
    bool TouchesLand(const Vector3& position) const;
    // The main-table number of the countdown word shown at the phase timer.
    int32_t CountdownWord() const;
    // The wind animation "ship_wind01.png"; -1 while it is not registered.
    static int32_t WindAnimation();

    float windSoundTimer = 1.0f;
    int32_t wreckTextId = 11;
    std::array<Vector3, 3> waypoints{{{210.0f, 89.0f, 0.0f}, {409.0f, 330.0f, 0.0f}, {510.0f, 92.0f, 0.0f}}};
    float destinationRadius = 55.0f;
    // The ship's centre on the board and its velocity in pixels per second.
    Vector3 shipPosition{210.0f, 89.0f, 0.0f};
    Vector3 shipVelocity;
    float shipRadius = 19.0f;
    int32_t phase = kCountdown;
    float phaseTimer = 0.0f;
    float fullWindDistance = 20.0f;
    // Also the half extent of the wind sprite.
    float windReach = 70.0f;
    // The wind animation's frame fraction, 0 to 1.
    float windPhase = 0.0f;

  private:
    // One frame of each phase; the docking frame returns true once the ship has stopped.
    void StepCountdown(float dt);
    void StepSailing(float dt);
    void StepWrecked(float dt);
    bool StepDocking(float dt);
    void DrawCountdownWord(float alpha, gfx::Device* device);
};
