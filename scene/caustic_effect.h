#pragma once
// The flickering light pattern that water throws on a surface: an animated caustics model drawn
// at half strength at a frame of a scene object's model, following that frame.

#include <cstdint>

#include "scene/scene_effect.h"

class CausticEffect : public FrameBoundEffect {
  public:
    CausticEffect(const char* kindName, int32_t objectIndex, int32_t frameId);

    // Fades, advances the model's animation and follows the frame.
    int32_t Update(float dt) override;
    // kStatusFail without a device; nothing is drawn without the model or out of view.
    int32_t Draw(float alpha, gfx::Device* device) override;

    // Scene handle of the caustics model.
    int32_t Model = -1;
    // Animation time of the model 0..1, and its advance per second.
    float Phase = 0.0f;
    float PhaseSpeed = 0.75f;
};
