#pragma once
// Two effects of the blended pass: a see-through ("[NM]") scene object drawn among the other
// blended effects from far to near, and a looping water model (waterfall, fountain jet) played at
// a frame of a scene object.

#include <cstdint>
#include <string>

#include "scene/scene_effect.h"

class TransparentObjectEffect : public SceneEffect {
  public:
    // Alive only with a kind name and while the object's current scene is "[NM]"-tagged.
    TransparentObjectEffect(const char* kindName, int32_t objectIndex);

    // Follows the object's position; dies at once (no fade) when the object, its state, its scene
    // or the tag is gone.
    int32_t Update(float dt) override;
    // The object with colour factor 1.0 whatever the pass alpha; kStatusFail without a device.
    int32_t Draw(float alpha, gfx::Device* device) override;

    std::string KindName;
    int32_t ObjectIndex = -1;

  private:
    // Refreshes Position; false when the object's scene is missing or not tagged.
    bool LocateObject();
};

class WaterFlowEffect : public FrameBoundEffect {
  public:
    WaterFlowEffect(const char* kindName, int32_t objectIndex, int32_t frameId);

    int32_t Update(float dt) override;
    int32_t Draw(float alpha, gfx::Device* device) override;

    // Animation time of the water model, 0..1.
    float FlowPhase = 0.0f;
    float FlowSpeed = 0.37f;
    // Scene handle of the animated water mesh.
    int32_t WaterModel = -1;
};
