#pragma once
// The mini-game of the chests, boxes and drawers opened inside scenes: a whole 2D scene of the
// book (a level found by name at every use) shown inside the mini-game frame and HUD. The scene
// fades with the chest, is updated while the chest runs, and takes the mouse and the look-ups;
// the chest has no board, no skip bar and no own hint (the world gives the scene hint). A chest
// reached again inside one of its own operations (a scene that hosts the chest, directly or
// through another chest) acts as a chest without scene.

#include <string>

#include "minigames/minigame.h"

class Level;

class ChestMinigame : public Minigame {
  public:
    // A non-empty scene name is copied.
    ChestMinigame(const char* title, const char* sceneName);
    ~ChestMinigame() override;

    std::unique_ptr<LevelMinigame> Clone() const override;
    // kStatusFail: the world gives the scene hint.
    int32_t UseHint() override;
    int32_t HasOwnHint() override { return 0; }
    int32_t Reset() override;
    int32_t Open() override;
    int32_t LoadResources() override;
    int32_t ReleaseResources() override;
    int32_t OnMouseMove(int32_t x, int32_t y) override;
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** hover,
                        SceneObject** highlight) override;
    int32_t OnMouseUp(int32_t x, int32_t y, int32_t button) override;
    int32_t Update(float dt, SceneObject** hover, SceneObject** highlight) override;
    int32_t Draw(float alpha, gfx::Device* device) override;
    LevelMinigame* FindMinigame(const char* title) const override;
    SceneObject* FindSceneObject(const char* name) const override;

    const std::string& GetSceneName() const { return sceneName; }

  private:
    // The hosted level of the current book; null when absent or while this chest is already
    // inside one of its operations.
    Level* FindScene() const;
    // Sets the scene's status, shown flag, fade alpha (alpha squared) and open progress.
    void SyncScene(Level* scene, int32_t status, int32_t shown) const;

    std::string sceneName;
    // Set while an operation of this chest runs.
    mutable int32_t busy = 0;
};
