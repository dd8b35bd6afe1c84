// One frame of the application in its logo state (update, the logo panel's quad, the 2D batch,
// present) at 1024 x 768: on the recording device with its call log off (the frame's own cost,
// the device's state shadow and its two clears of the CPU copies of the back and depth buffers,
// which take most of the time) and on the OpenGL device (with the llvmpipe driver).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>

#include "core/application.h"
#include "core/game_options.h"
#include "fixtures/game_folders.h"
#include "game/frame.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "platform/gfx_display.h"
#include "platform/recording_device.h"
#include "platform/window.h"

namespace {

void RunFrames(benchmark::State& state, bool recording) {
    GameFolders folders;
    uint32_t tick = 100000;
    platform::SetTickSourceForTesting([&tick] { return tick; });
    platform::SetScreenSizeOverride(1024, 768);
    if (recording) {
        gfx::DisplaySystem::SetTestAdapters(std::vector<gfx::AdapterInfo>{
            gfx::DisplaySystem::StandardAdapter(gfx::DisplayMode{1024, 768, 60, gfx::Format::X8R8G8B8})});
        gfx::DisplaySystem::SetDeviceFactory(gfx::RecordingDeviceFactory());
    }
    g_GameOptions.fullScreen = 0;
    Application* app = g_Application;
    if (app->Create() < 0) {
        state.SkipWithError("the application could not start");
    } else {
        app->GetDevice()->EnableCallLog(false);
        for (auto _ : state) {
            tick += 40;
            g_LogoTimer = 1.0f;  // the first logo, fully shown
            app->RunFrame();
        }
        state.SetItemsProcessed(state.iterations());
        platform::SendMessage(app->GetWindow(), platform::MessageKind::Close);
        platform::DiscardMessages();
    }
    gfx::DisplaySystem::SetTestAdapters(std::nullopt);
    gfx::DisplaySystem::SetDeviceFactory(nullptr);
    platform::SetScreenSizeOverride(0, 0);
    platform::SetTickSourceForTesting({});
}

void BM_LogoFrameRecording(benchmark::State& state) {
    RunFrames(state, true);
}
void BM_LogoFrameOpenGl(benchmark::State& state) {
    RunFrames(state, false);
}

BENCHMARK(BM_LogoFrameRecording)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LogoFrameOpenGl)->Unit(benchmark::kMicrosecond);

}  // namespace
