#pragma once
// Small helpers of the world's drawing: handles to images, the application's sprite renderer,
// and render states, texture-stage states and lights read before a step changes them and set
// back when it ends (explicitly, or on any way out).

#include <cstdint>

#include "platform/gfx_device.h"
#include "platform/gfx_types.h"

class Texture;
class SpriteSheetAnimation;
class SpriteRenderer;

// Null when the handle names nothing (or there is no application); a texture gets its device
// texture made first.
Texture* WorldTexture(int32_t handle);
SpriteSheetAnimation* WorldAnimation(int32_t handle);
SpriteRenderer* WorldSprites();
// The back buffer's size; 0 without an application.
int32_t ScreenWidth();
int32_t ScreenHeight();

// A render state read at construction and set back by Restore or the destructor.
class SavedRenderState {
  public:
    SavedRenderState(gfx::Device* device, gfx::RenderState state) : device(device), state(state) {
        device->GetRenderState(state, &value);
    }
    SavedRenderState(gfx::Device* device, gfx::RenderState state, uint32_t newValue)
        : SavedRenderState(device, state) {
        device->SetRenderState(state, newValue);
    }
    ~SavedRenderState() { Restore(); }
    SavedRenderState(const SavedRenderState&) = delete;
    SavedRenderState& operator=(const SavedRenderState&) = delete;
    void Restore() {
        if (pending) device->SetRenderState(state, value);
        pending = false;
    }
    uint32_t Value() const { return value; }

  private:
    gfx::Device* device;
    gfx::RenderState state;
    uint32_t value = 0;
    bool pending = true;
};

class SavedStageState {
  public:
    SavedStageState(gfx::Device* device, uint32_t stage, gfx::StageState state, uint32_t newValue)
        : device(device), stage(stage), state(state) {
        device->GetTextureStageState(stage, state, &value);
        device->SetTextureStageState(stage, state, newValue);
    }
    ~SavedStageState() { Restore(); }
    SavedStageState(const SavedStageState&) = delete;
    SavedStageState& operator=(const SavedStageState&) = delete;
    void Restore() {
        if (pending) device->SetTextureStageState(stage, state, value);
        pending = false;
    }

  private:
    gfx::Device* device;
    uint32_t stage;
    gfx::StageState state;
    uint32_t value = 0;
    bool pending = true;
};

// A light's enable flag.
class SavedLightEnable {
  public:
    SavedLightEnable(gfx::Device* device, uint32_t index, bool enable) : device(device), index(index) {
        device->GetLightEnable(index, &value);
        device->LightEnable(index, enable);
    }
    ~SavedLightEnable() { Restore(); }
    SavedLightEnable(const SavedLightEnable&) = delete;
    SavedLightEnable& operator=(const SavedLightEnable&) = delete;
    void Restore() {
        if (pending) device->LightEnable(index, value != 0);
        pending = false;
    }

  private:
    gfx::Device* device;
    uint32_t index;
    int32_t value = 0;
    bool pending = true;
};

// A light's record.
class SavedLight {
  public:
    SavedLight(gfx::Device* device, uint32_t index, const gfx::Light& light) : device(device), index(index) {
        device->GetLight(index, &value);
        device->SetLight(index, light);
    }
    ~SavedLight() { Restore(); }
    SavedLight(const SavedLight&) = delete;
    SavedLight& operator=(const SavedLight&) = delete;
    void Restore() {
        if (pending) device->SetLight(index, value);
        pending = false;
    }

  private:
    gfx::Device* device;
    uint32_t index;
    gfx::Light value;
    bool pending = true;
};

// A white directional light along (dx, dy, -length(dx, dy)), or along d itself when the view is
// (nearly) vertical.
gfx::Light SceneKeyLight(float dx, float dy, float dz);
