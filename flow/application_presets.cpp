// The game's five render-state presets, recorded again with the brightness of the 2D passes.

#include "core/application.h"
#include "core/status.h"
#include "platform/clock.h"
#include "render/camera.h"
#include "render/state_block_pool.h"

namespace {

constexpr uint32_t kSceneAmbientColour = 0x22222222u;

}  // namespace

int32_t Application::CreateRenderPresets(float red, float green, float blue) {
    const auto grey =
        static_cast<uint32_t>(static_cast<int32_t>((red + green + blue) * 127.5f / 3.0f)) & 0xFFu;
    StatePresetSettings settings;
    settings.setMultisample = false;
    settings.ambient2D = grey * 0x01010101u;
    settings.sceneAmbient = kSceneAmbientColour;
    FillPresetSettings(settings);
    RecordStatePresets(*stateBlockPool, settings);
    camera->Apply(platform::TickCount(), device);
    return kStatusOk;
}
