#pragma once
// The graphics device over OpenGL 2.1 (compatibility profile) in an SDL window.
//
// It draws into an offscreen framebuffer of the back-buffer size (multisampled when asked) and
// copies it to the window in Present; ReadBackBuffer reads that framebuffer. Every state is
// kept in a shadow (which answers the Get calls and makes state blocks snapshots) and only
// changes reach OpenGL. Pre-transformed (screen) draws are gathered into one vertex array and
// drawn together until a state that matters to them changes.
//
// Where OpenGL's fixed pipeline differs:
// - pre-transformed vertices are interpolated without perspective (rhw is taken as 1, which
//   every caller passes); their depth is clamped to 0..1, never clipped;
// - point and spot lights have no range (OpenGL's lights end only by attenuation); a spot
//   light's cone is phi with falloff as exponent;
// - the specular argument of a texture stage reads the diffuse colour;
// - texture sampling states live in the texture object, so one texture bound on two stages
//   with different filters takes the last stage's.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx_device.h"
#include "platform/gfx_display.h"
#include "platform/present_pacer.h"
#include "platform/window_gamma.h"

namespace gfx {

// Creates the GL context on info.params.deviceWindow (an SDL_Window made with
// SDL_WINDOW_OPENGL). kErrNotAvailable when no context can be made.
int32_t CreateGlDevice(const DeviceCreateInfo& info, std::unique_ptr<Device>* device);

// What OpenGL holds, read back with glGet and put in the device's terms; tests compare it with
// the shadow state after SyncGlState.
struct GlStateSnapshot {
    uint32_t renderStates[kRenderStateCount] = {};
    uint32_t stageStates[kMaxTextureStages][kStageStateCount] = {};
    int32_t lightEnabled[8] = {};
    Matrix modelView;
    Matrix projection;
    // The first OpenGL error raised since the previous ReadGlState (0 for none).
    uint32_t glError = 0;
};

// Test hooks of a device made by CreateGlDevice (a null result for other devices).
class GlDeviceHooks {
public:
    virtual ~GlDeviceHooks() = default;
    // Pushes every pending state change to OpenGL as a draw would.
    virtual void SyncGlState() = 0;
    // Reads the OpenGL state back. Stage states that live in texture objects (filters,
    // addressing, border colour) are read from the texture bound on that stage.
    virtual GlStateSnapshot ReadGlState() = 0;
    // Which render states and stage states ReadGlState can report.
    virtual bool CanReadRenderState(RenderState state) const = 0;
    virtual bool CanReadStageState(StageState state) const = 0;
    // Reads the window's drawable (0xAARRGGBB, top row first) as the last present left it, where
    // the display keeps the presented buffer readable (the offscreen driver does). False when
    // nothing could be read.
    virtual bool ReadWindowPixels(std::vector<uint32_t>* argb, uint32_t* width, uint32_t* height) = 0;
    // The pacer of the device's presents.
    virtual const platform::PresentPacer& Pacer() const = 0;
    // Puts a stand-in display between the device and its window's gamma ramp (the offscreen
    // driver keeps none): the current ramp is shown through it at once.
    virtual void UseGammaOutput(platform::WindowGamma::Read read, platform::WindowGamma::Write write) = 0;
};
GlDeviceHooks* GetGlDeviceHooks(Device* device);

}  // namespace gfx
