#pragma once
// The object of the running game: the loaded book, its levels, the inventory and the two
// cameras. This is the part the application frame reads and calls; the world itself comes
// with the scenes and the game world.

#include <cstdint>

#include "core/vector3.h"

namespace gfx {
class Device;
}
class Minigame;
class Level;

class GameWorld {
  public:
    GameWorld();
    virtual ~GameWorld();
    GameWorld(const GameWorld&) = delete;
    GameWorld& operator=(const GameWorld&) = delete;

    // Recomputes the main camera from its angles, distance and look-at point (once a frame).
    int32_t UpdateCamera();
    void GetCameraEye(Vector3* out) const;
    void GetCameraLookAt(Vector3* out) const;
    // (0, 0, 1).
    void GetCameraUp(Vector3* out) const;
    // The fixed camera of the magnifier pass: the look-at query gives the point the view
    // callback uses as the eye, and the eye query the point it looks at.
    void GetFixedCameraEye(Vector3* out) const;
    void GetFixedCameraLookAt(Vector3* out) const;
    void GetFixedCameraUp(Vector3* out) const;
    // The replay mini-game, else the current level's active one; null when none.
    Minigame* GetActiveMinigame() const;
    Level* GetCurrentLevel() const;
    // Queues the penalty cursor at the mouse position while the click penalty runs.
    int32_t DrawClickPenalty(float alpha, gfx::Device* device);
    // Lays out the inventory, the held item and the levels again after a display change.
    int32_t RefreshLayout();

    int32_t bookLoaded = 0;
    // While set, the frame renders the world into the magnifier texture first.
    int32_t magnifierShown = 0;
    // While set, the penalty cursor replaces the drawn cursor.
    int32_t clickPenaltyActive = 0;
    // Updates that still re-lay out the world after a reload.
    int32_t layoutCountdown = 0;

  private:
    Vector3 cameraEye{0.0f, -10.0f, 5.0f};
    Vector3 cameraLookAt{0.0f, 0.0f, 0.0f};
    Vector3 fixedCameraPoint{0.0f, 0.0f, 0.0f};
    Vector3 fixedCameraBehind{0.0f, -2.5f, 1.25f};
};

// The process's game world; null before it is built and after it is destroyed.
extern GameWorld* g_GameWorld;
// ARGB ambient colour of the 3D scene, set by the world's drawing before it draws.
extern uint32_t g_SceneAmbient;
