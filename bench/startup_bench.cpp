// The whole start-up on the OpenGL device (llvmpipe under the offscreen driver) at 1024 x 768
// with a small data folder (six fonts, the text list, the four menu backgrounds): wall time from
// the first frame after Application::Create through the logos (their timing runs on a scripted
// clock of 60 ms per frame, so they take a fixed number of frames), the fade-in and the fourteen
// loading stages to the first frame of the main menu. A second figure covers the staged loading
// alone: from entering the loading state to the game state.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "core/application.h"
#include "core/game_options.h"
#include "fixtures/font_file_builder.h"
#include "fixtures/game_folders.h"
#include "fixtures/text_list_builder.h"
#include "fixtures/texture_files.h"
#include "flow/game_flow.h"
#include "flow/screen_manager.h"
#include "flow/startup_assets.h"
#include "game/frame.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace {

void WriteDataFolder(const GameFolders& folders) {
    const char* fonts[] = {"olietta_01",  "times_new_roman01", "times_new_roman02", "times_new_roman_add",
                           "olietta_add", "arialblack_01"};
    for (const char* font : fonts)
        folders.WriteExe(std::string("DATA/") + font + ".dat",
                         FontFileBuilder::Uniform(std::string(font) + ".png", 10, 20).Build());
    TextListBuilder texts(2);
    texts.Add({std::nullopt, std::string("%s"), {}, 28, 0});
    folders.WriteExe("DATA/text_list.dat", texts.Data());
    for (int32_t i = 0; i < 4; ++i)
        texfix::WriteWithMagick(folders.ExeFolder() / ("DATA/menu/Main_Menu_0" + std::to_string(i) + ".jpg"),
                                texfix::Picture(256, 192, 0xFF2080C0u), false);
}

void ResetStartup() {
    g_StartupStage = 0;
    g_ReloadStep = 0;
    g_LogoIndex = 0;
    g_LogoTimer = 0.0f;
    g_LogoDelay = 0.0f;
    ClearStartupAssetSlots();
}

void BM_StartupToMainMenu(benchmark::State& state) {
    const bool loadingOnly = state.range(0) != 0;
    GameFolders folders;
    WriteDataFolder(folders);
    uint32_t tick = 100000;
    platform::SetTickSourceForTesting([&tick] { return tick; });
    platform::SetScreenSizeOverride(1024, 768);
    Application* saved = g_Application;
    for (auto _ : state) {
        state.PauseTiming();
        g_Application = nullptr;
        ResetStartup();
        g_GameOptions.fullScreen = 0;
        auto app = std::make_unique<Application>();
        if (app->Create() < 0) {
            state.SkipWithError("the application could not start");
            break;
        }
        auto frame = [&] {
            tick += 60;
            return app->RunFrame();
        };
        int32_t frames = 0;
        if (loadingOnly) {
            while (app->GetState() != kStateLoading && frames++ < 1000) frame();
        }
        state.ResumeTiming();
        while (app->GetState() != kStateGame && frames++ < 2000) frame();
        if (!loadingOnly && g_ScreenManager != nullptr) {
            g_ScreenManager->PushScreen(kScreenMainMenu, nullptr);
            frame();
        }
        state.PauseTiming();
        if (app->GetState() != kStateGame) state.SkipWithError("the game state was not reached");
        app->Shutdown(0);
        platform::DiscardMessages();
        app.reset();
        state.ResumeTiming();
    }
    g_Application = saved;
    ResetStartup();
    platform::SetScreenSizeOverride(0, 0);
    platform::SetTickSourceForTesting({});
}

BENCHMARK(BM_StartupToMainMenu)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
