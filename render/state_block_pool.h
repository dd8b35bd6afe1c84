#pragma once
// Numbered state blocks of the application: snapshots of the whole device state that the frame
// switches between with one call. The application records five presets after every device
// creation or reset; their numbers are their positions in the pool.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gfx_types.h"

// The presets in recording order; the blend-mode argument of 2D drawing is the preset number.
enum StatePreset : int32_t {
    kPreset2DAlpha = 0,       // alpha blending, linear filtering
    kPreset2DAlphaPoint = 1,  // alpha blending, point filtering (unless textures must be square)
    kPreset2DOpaque = 2,      // no blending
    kPreset2DAdditive = 3,    // source alpha, one
    kPreset3DScene = 4,       // lighting, depth, wrap addressing
    kStatePresetCount = 5,
};

class StateBlockPool {
  public:
    StateBlockPool();
    ~StateBlockPool();
    StateBlockPool(const StateBlockPool&) = delete;
    StateBlockPool& operator=(const StateBlockPool&) = delete;

    // Every operation below first closes a recording left open (EndRecord). The device is the
    // application's.

    // Captures the current state into a new block: kind 1 pixel states, 2 vertex states, any
    // other the whole state. Returns its index, or -1 (nothing added) without a device or when
    // the device refuses.
    int32_t Create(int32_t kind);
    // kStatusFail without a device or for an index outside the pool; else the device's result.
    int32_t Apply(int32_t index);
    int32_t Capture(int32_t index);
    // Deletes the device block; 0 without a device call while the device is lost. The index
    // stays taken either way.
    int32_t Delete(int32_t index);
    // Delete for every index, then empties the pool. Returns 0.
    int32_t DeleteAll();
    // Starts recording the states set from now on into the block that EndRecord appends.
    // Returns the index it will get, or -1.
    int32_t BeginRecord();
    // The index of the recorded block, or -1 (no recording open, no device, refused).
    int32_t EndRecord();

    int32_t InitDeviceObjects();
    int32_t RestoreDeviceObjects();
    // Closes a recording and deletes every block (before a device reset).
    int32_t InvalidateDeviceObjects();

    int32_t GetCount() const { return static_cast<int32_t>(tokens.size()); }
    int32_t GetRecordingIndex() const { return recordingIndex; }
    // The device token at the index; 0 outside the pool.
    uint32_t GetToken(int32_t index) const;

  private:
    bool IsValidIndex(int32_t index) const;

    int32_t recordingIndex = -1;
    std::vector<uint32_t> tokens;
};

// What the preset recording takes from its caller.
struct StatePresetSettings {
    // The application's recording sets multisample antialiasing in preset 0; the staged
    // loader's copy leaves it out.
    bool setMultisample = true;
    // Ambient of presets 0 to 3 (the staged loader passes its own).
    uint32_t ambient2D = 0x77777777u;
    // Ambient of preset 4: the scene ambient colour.
    uint32_t sceneAmbient = 0x22222222u;
    // Lights 1 to this number (inclusive) are disabled.
    uint32_t maxActiveLights = 1;
    // The device's texture capabilities; square-only devices keep linear filtering in preset 1.
    uint32_t textureCaps = 0;
    // Back-buffer aspect, width / height.
    float aspect = 4.0f / 3.0f;
    // Vertical field of view of preset 4 (the application's, 60 degrees).
    float sceneFieldOfView = 1.0471976f;
    // The application's default material.
    gfx::Material material = DefaultMaterial();
    // Sets the projection (field of view, aspect, near, far) and the view of presets 0 and 4,
    // as the camera does. Null: the projection is a right-handed perspective and the view stays.
    std::function<void(float fieldOfView, float aspect, float zNear, float zFar)> setCamera;

    // Diffuse and ambient white, no specular or emissive colour.
    static gfx::Material DefaultMaterial();
};

// Empties the pool and records the five presets in order on the application's device. The state
// left on the device is preset 4's. kStatusFail without a device.
int32_t RecordStatePresets(StateBlockPool& pool, const StatePresetSettings& settings);
