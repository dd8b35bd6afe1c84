// Reads arbitrary bytes as a ".3D" scene, then draws, picks and animates what was read on a
// recording device.

#include <cstdint>
#include <memory>

#include "core/application.h"
#include "image/animation_manager.h"
#include "image/texture_manager.h"
#include "platform/recording_device.h"
#include "render/camera.h"
#include "render/index_buffer.h"
#include "render/material.h"
#include "render/scene_frame.h"
#include "render/scene_loader.h"
#include "render/vertex_buffer.h"

namespace {

// Builds one recording device on the first call and returns that same device on every later call,
// so all inputs draw on one device whose call log each run clears.
gfx::Device* Device() {
    static std::unique_ptr<gfx::Device> device = gfx::CreateRecordingDevice();
    return device.get();
}

// Empties the loader, materials, vertex and index buffers, animations, textures and camera records
// that one input filled, so the next input starts with none of them.
void Reset() {
    g_Application->GetSceneLoader().Clear();
    g_Application->GetMaterialManager().Clear();
    g_Application->GetVertexBufferManager().DeleteAll();
    g_Application->GetIndexBufferPool().DeleteAll();
    g_Application->GetAnimationManager().DeleteAll();
    g_Application->GetTextureManager().DeleteAll();
    g_Application->GetCamera().ClearRecords();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs over 65536 bytes (1 << 16) are skipped.
    if (size > 1 << 16) return 0;
    gfx::Device* device = Device();
    device->ClearCallLog();
    g_Application->SetDevice(device);
    SceneLoader& loader = g_Application->GetSceneLoader();
    // The handle is used only through GetScene, which skips all drawing when it gives no frame.
    const int32_t handle = loader.LoadFromMemory("fuzz\\scene.3D", data, size);
    // The materials' textures name files of the input: drop them rather than read the disk.
    g_Application->GetTextureManager().DeleteAll();
    if (SceneFrame* root = loader.GetScene(handle)) {
        const Matrix4& identity = g_Application->GetIdentityMatrix();
        // Device objects are created before the draws and released after the loop, in that order.
        root->InitDeviceObjects();
        // Each of the three times (start, middle, end) updates, renders, renders faded, casts a
        // ray and takes the bounding box.
        for (float t : {0.0f, 0.5f, 1.0f}) {
            loader.UpdateSceneAtTime(handle, t, 0, 0, &identity);
            loader.RenderSceneAtTime(handle, t, 0, device, &identity, 0, 0);
            loader.RenderSceneAtIndexFaded(handle, 1, 0, device, &identity, 0.5f, 1, 1);
            // The ray starts at z 10 and points down the z axis with a slight tilt, so it is not
            // aligned with an axis.
            const Vector3 origin(0, 0, 10), direction(0.01f, 0.02f, -1);
            float best = -1.0f;
            root->IntersectRayBounds(&origin, &direction, &identity, t, &best);
            BoundingBox box;
            root->GetWorldBoundingBoxAtTime(&box, t, nullptr);
        }
        root->InvalidateDeviceObjects();
        device->ClearCallLog();
    }
    // Runs whether or not a scene was read, and the device is detached after it.
    Reset();
    g_Application->SetDevice(nullptr);
    return 0;
}
