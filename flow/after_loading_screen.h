#pragma once
// The short 3D flight after the staged loading: over the loading corridor the final loading
// panel fades, a door opens, light floods in through a growing flare and the picture turns
// white; then the screen closes and the main menu follows. The frame's camera and light come
// from this screen while it is on the stack.

#include <cstdint>

#include "core/vector3.h"
#include "flow/screen.h"

class AfterLoadingScreen : public Screen {
  public:
    AfterLoadingScreen();
    ~AfterLoadingScreen() override;

    int32_t Layout() override;
    int32_t CreatePanels() override;
    int32_t Update(float step, gfx::Device* device) override;
    int32_t RenderSecondPass(gfx::Device* device) override;
    int32_t RenderFirstPass(gfx::Device* device) override;
    int32_t OnKeyDown(uint16_t key) override;

    // The view the frame takes: the eye at the target, looking along +y at the point one unit
    // further (the camera position), so that the flight starts at the loading view.
    Vector3 GetCameraPosition() const;
    Vector3 GetCameraTarget() const { return cameraTarget; }
    Vector3 GetCameraUp() const { return Vector3(0.0f, 0.0f, 1.0f); }
    Vector3 GetVerticalAxis() const { return Vector3(0.0f, 1.0f, 0.0f); }
    Vector3 GetLightPosition() const { return flarePoint; }
    // Grey of the light: 0 up to progress 0.55, then rising to 150 in each of the three low bytes.
    uint32_t GetFadeColour() const;
    Vector3 GetViewDirection() const;
    // The panel alpha at the current progress.
    float PanelAlpha() const;
    // Progress gained per second at progress p.
    static float ProgressSpeed(float p);

    float flareAngle1 = 0.0f;
    float flareAngle2 = 0.0f;
    Vector3 startPoint;
    Vector3 cameraTarget;
    Vector3 flarePoint;
    float progress = 0.0f;

  protected:
    virtual void PlayIntroSound(int32_t wellKnownSound);
};
