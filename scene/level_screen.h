#pragma once
// One named view of a 3D scene: a camera direction with a picture shown on the HUD's view
// buttons.

#include <cstdint>
#include <memory>
#include <string>

class LevelScreen {
  public:
    LevelScreen() = default;
    virtual ~LevelScreen() = default;
    LevelScreen(const LevelScreen&) = delete;
    LevelScreen& operator=(const LevelScreen&) = delete;

    // Texture = the picture's registered texture, or a new alpha texture of that name, with its
    // device texture made; -1 without a picture. 0.
    int32_t LoadGraphics();
    // The texture releases its device objects and stays registered; texture = -1. 0.
    int32_t ReleaseGraphics();
    int32_t ReloadGraphics();
    std::unique_ptr<LevelScreen> Clone() const;

    // "" for none.
    std::string Picture;
    int32_t Texture = -1;
    float Yaw = 0.0f;
    float Pitch = 0.0f;
};
