// The device objects of the whole game: the render-state presets, the release and restore
// broadcasts around a device re-creation, and the view callbacks of the camera.

#include "core/application.h"
#include "core/vector3.h"
#include "flow/game_flow.h"
#include "flow/screen_manager.h"
#include "game/frame.h"
#include "gui/gui_manager.h"
#include "gui/mouse_cursor.h"
#include "image/font_manager.h"
#include "image/texture_manager.h"
#include "platform/gfx_device.h"
#include "render/camera.h"
#include "render/index_buffer.h"
#include "render/scene_frame.h"
#include "render/scene_loader.h"
#include "render/state_block_pool.h"
#include "render/vertex_buffer.h"
#include "scene/ambient_sound_manager.h"
#include "scene/game_world.h"
#include "sound/sound_system.h"

namespace {

// Copies the three components into the device's vector type, for the light positions and
// directions built below.
gfx::Vec3 ToVec3(const Vector3& v) {
    return {v.x, v.y, v.z};
}

// The point light reaches 40 units with a constant attenuation of 1, so its strength does not fall
// off inside that range. Every other field keeps the default of gfx::Light. With an all-zero
// diffuse, as in the loading view, it adds no diffuse light and the Ambient render state alone
// lights the scene.
gfx::Light PointLight(const Vector3& position, gfx::ColorValue diffuse) {
    gfx::Light light;
    light.type = gfx::LightType::Point;
    light.diffuse = diffuse;
    light.position = ToVec3(position);
    light.attenuation0 = 1.0f;
    light.range = 40.0f;
    return light;
}

// The light points from the eye towards the look-at point, tilted down by 2 along z, the up axis
// of these views. For example, eye (0,0,5) and look-at (0,10,5) give the direction (0,10,-2).
gfx::Light WhiteDirectionalLight(const Vector3& eye, const Vector3& lookAt) {
    gfx::Light light;
    light.type = gfx::LightType::Directional;
    light.diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    Vector3 direction = lookAt - eye;
    direction.z -= 2.0f;
    light.direction = ToVec3(direction);
    return light;
}

}  // namespace

// Runs after each device creation: in the create step, in SetFullscreen and in the reset path of
// RunFrame. If recording the presets into the state block pool fails, that result is returned and
// OnInitRenderStates is not called.
int32_t Application::InitRenderStates() {
    StatePresetSettings settings;
    settings.sceneAmbient = g_SceneAmbient;
    FillPresetSettings(settings);
    const int32_t result = RecordStatePresets(*stateBlockPool, settings);
    if (Failed(result)) return result;
    return OnInitRenderStates();
}

// The hook runs first, so the screen layers and batch buffers go before the managers. Sounds are
// stopped before any resource is released. The two cached texture ids are set to -1 before the
// textures they name are released.
int32_t Application::InvalidateDeviceObjects() {
    OnInvalidateDeviceObjects();
    if (g_AmbientSoundManager != nullptr) g_AmbientSoundManager->StopAll();
    soundSystem->StopAllSounds();
    soundSystem->StopAllMusic();
    g_CachedTextureIds[0] = -1;
    g_CachedTextureIds[1] = -1;
    textureManager->ReleaseAll();
    fontManager->ReleaseAllAtlases();
    guiManager->InvalidateDeviceObjects();
    mouseCursor->InvalidateDeviceObjects();
    vertexBufferManager->InvalidateDeviceObjects();
    indexBufferPool->InvalidateDeviceObjects();
    sceneLoader->InvalidateDeviceObjects();
    stateBlockPool->InvalidateDeviceObjects();
    return kStatusOk;
}

int32_t Application::OnInvalidateDeviceObjects() {
    if (g_ScreenManager != nullptr) g_ScreenManager->ReleaseLayers();
    ReleaseBatchBuffers();
    return kStatusOk;
}

// The managers are restored in the same order they were released, textures and font atlases first.
// The hook runs last, so the screen layers are re-created on top of the restored managers.
int32_t Application::RestoreDeviceObjects() {
    textureManager->ReloadAll();
    fontManager->ReloadAllAtlases();
    guiManager->RestoreDeviceObjects();
    mouseCursor->RestoreDeviceObjects();
    vertexBufferManager->RestoreDeviceObjects();
    indexBufferPool->RestoreDeviceObjects();
    sceneLoader->RestoreDeviceObjects();
    stateBlockPool->RestoreDeviceObjects();
    return OnRestoreDeviceObjects();
}

int32_t Application::OnRestoreDeviceObjects() {
    if (g_ScreenManager != nullptr) g_ScreenManager->RecreateLayers();
    // Releasing first means RestoreBatchBuffer always starts from no buffers, even if some were
    // never released.
    ReleaseBatchBuffers();
    RestoreBatchBuffer();
    return kStatusOk;
}

// The view callback of the main pass picks one of three views by state: the loading corridor, then
// the after-loading flight, then the game world. If none applies, it leaves the record untouched
// and sets no ambient. It always returns kStatusOk.
int32_t SetSceneCameraAndLight(uint32_t /*time*/, CameraRecord* record) {
    Application* app = g_Application;
    if (app == nullptr || record == nullptr) return kStatusOk;
    gfx::Device* device = app->GetDevice();
    const Vector3 up(0.0f, 0.0f, 1.0f);
    const int32_t state = app->GetState();
    if (state == kStateLoading || state == kStateReload) {
        // The view of the loading corridor: just above its "Point01", looking along +y.
        Vector3 viewPoint;
        // If the corridor scene is not registered, both points keep their default-constructed
        // values.
        Vector3 lightPoint;
        if (SceneFrame* scene = app->GetSceneLoader().GetScene(g_CorridorSceneIds[0])) {
            scene->FindNamedPositionAtTime("Point01", 0.0f, &app->GetIdentityMatrix(), &viewPoint);
            scene->FindNamedPositionAtTime("Point02", 0.0f, &app->GetIdentityMatrix(), &lightPoint);
        }
        // For example, Point01 at (2,3,1) gives an eye at (2,4,0.97) and a look-at point at
        // (2,5,0.97).
        record->eye = viewPoint + Vector3(0.0f, 1.0f, -0.03f);
        record->lookAt = record->eye + Vector3(0.0f, 1.0f, 0.0f);
        record->up = up;
        if (device != nullptr) device->SetLight(0, PointLight(lightPoint, {0.0f, 0.0f, 0.0f, 0.0f}));
    } else if (auto* intro =
                   g_ScreenManager != nullptr
                       ? dynamic_cast<AfterLoadingScreen*>(g_ScreenManager->FindScreen(kScreenAfterLoading))
                       : nullptr) {
        // The flight goes on from the loading view: the eye on the target, looking along +y.
        record->eye = intro->GetCameraTarget();
        record->lookAt = intro->GetCameraPosition();
        record->up = intro->GetCameraUp();
        const Vector3 lightPoint = intro->GetLightPosition();
        // The fade colour is unpacked with red in the low byte, then green, then blue; the top
        // byte is ignored. For example, 0x00FF8000 gives red 0, green 128/255 and blue 1.
        const uint32_t fade = intro->GetFadeColour();
        const gfx::ColorValue diffuse{static_cast<float>(fade & 0xFF) / 255.0f,
                                      static_cast<float>((fade >> 8) & 0xFF) / 255.0f,
                                      static_cast<float>((fade >> 16) & 0xFF) / 255.0f, 0.0f};
        if (device != nullptr) device->SetLight(0, PointLight(lightPoint, diffuse));
    } else if (g_GameWorld != nullptr) {
        record->eye = g_GameWorld->GetCameraEye();
        record->lookAt = g_GameWorld->GetCameraLookAt();
        record->up = g_GameWorld->GetCameraUp();
        if (device != nullptr) device->SetLight(0, WhiteDirectionalLight(record->eye, record->lookAt));
    } else {
        return kStatusOk;
    }
    // Set for all three views, because the early return above skips it when no view applied.
    if (device != nullptr) device->SetRenderState(gfx::RenderState::Ambient, g_SceneAmbient);
    return kStatusOk;
}

// The view callback of the magnifier pass, built from the world's magnifier camera. It does
// nothing while there is no game world.
int32_t SetWorldCameraAndLight(uint32_t /*time*/, CameraRecord* record) {
    Application* app = g_Application;
    if (app == nullptr || record == nullptr || g_GameWorld == nullptr) return kStatusOk;
    record->eye = g_GameWorld->GetMagnifierCameraEye();
    record->lookAt = g_GameWorld->GetMagnifierCameraTarget();
    record->up = g_GameWorld->GetMagnifierCameraUp();
    if (gfx::Device* device = app->GetDevice()) {
        device->SetLight(0, WhiteDirectionalLight(record->eye, record->lookAt));
        device->SetRenderState(gfx::RenderState::Ambient, g_SceneAmbient);
    }
    return kStatusOk;
}
