// The application end to end on the offscreen video driver with the OpenGL device: in-process
// runs through the logos into the loading and the game, a logo read back from the back buffer,
// a device reset on the real device, a full-screen request the display refuses, and the real
// executable closed by SIGTERM or SIGHUP and started without a display (game_executable.h).

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/game_options.h"
#include "fixtures/app_fixture.h"
#include "fixtures/game_folders.h"
#include "fixtures/temp_dir.h"
#include "fixtures/texture_files.h"
#include "flow/game_flow.h"
#include "game_executable.h"
#include "gui/control.h"
#include "gui/gui_manager.h"
#include "platform/gfx_device.h"
#include "platform/gl_device.h"
#include "platform/window.h"

namespace {

using platform::MessageKind;

// The software GL driver's worker threads, left running across many contexts, upset the
// sanitizer's leak check at process exit; one rendering thread is plenty for these frames. Set
// before the first context of the process, unless the environment already chose.
const bool kSingleThreadedSoftwareGl = ::setenv("LP_NUM_THREADS", "0", 0) == 0;

// Advances the scripted clock by a fixed step after every frame, notes the states it went
// through, and closes its window after a number of frames.
class ScriptedApplication : public Application {
  public:
    explicit ScriptedApplication(uint32_t* clock) : tick(clock) {}
    int32_t OnAfterFrame(uint32_t time, gfx::Device* device) override {
        ++frames;
        states.insert(GetState());
        if (frames == 100) stateAtHundred = GetState();
        *tick += step;
        if (frames == closeAfter) platform::PostMessage(GetWindow(), MessageKind::Close);
        return Application::OnAfterFrame(time, device);
    }

    uint32_t* tick = nullptr;
    uint32_t step = 100;
    int32_t frames = 0;
    int32_t closeAfter = -1;
    int32_t stateAtHundred = kStateNone;
    std::set<int32_t> states;
};

class EndToEndTest : public AppTest {
  protected:
    ScriptedApplication& Scripted() {
        app.reset();
        auto made = std::make_unique<ScriptedApplication>(&tick);
        ScriptedApplication& ref = *made;
        app = std::move(made);
        return ref;
    }
    std::filesystem::path SettingsPath() const { return folders.UserDataFolder() / "settings.dat"; }
};

TEST_F(EndToEndTest, RunsThroughTheLogosIntoTheGameAndClosesOnAPostedClose) {
    ScriptedApplication& application = Scripted();
    ASSERT_EQ(application.Create(), kStatusOk);
    ASSERT_NE(application.GetWindow(), nullptr);
    ASSERT_NE(gfx::GetGlDeviceHooks(application.GetDevice()), nullptr) << "drawing through OpenGL";
    application.closeAfter = 200;
    EXPECT_EQ(application.Run(), 0);
    EXPECT_EQ(application.frames, 200);
    EXPECT_EQ(application.stateAtHundred, kStateLogos);
    EXPECT_EQ(application.states, (std::set<int32_t>{kStateLogos, kStateLoading, kStateGame}));
    EXPECT_EQ(application.GetWindow(), nullptr);
    EXPECT_EQ(application.GetDevice(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(SettingsPath()));
}

TEST_F(EndToEndTest, ALogoFrameShowsTheLogoImage) {
    if (!std::filesystem::exists("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick missing";
    texfix::Picture logo(128, 64, 0xFFD02010u);
    logo.FillRect(64, 0, 128, 64, 0xFF1040E0u);
    ASSERT_TRUE(texfix::WriteWithMagick(folders.ExeFolder() / "DATA" / "logo01.jpg", logo, false));

    Application& application = MakeApp();
    ASSERT_EQ(application.Create(), kStatusOk);
    // 30 frames of 40 ms: the first logo is fully shown.
    for (int32_t i = 0; i < 30; ++i) ASSERT_EQ(Frame(40), kStatusOk);
    Control* panel = application.GetGuiManager().FindControl("LogoPanel01")->FindChild("LogoPanel");
    ASSERT_FLOAT_EQ(panel->GetAlpha(), 1.0f);

    std::vector<uint32_t> argb;
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_EQ(application.GetDevice()->ReadBackBuffer(&argb, &width, &height), gfx::kOk);
    ASSERT_EQ(width, static_cast<uint32_t>(application.GetWidth()));
    ASSERT_EQ(height, static_cast<uint32_t>(application.GetHeight()));
    const auto near = [&](uint32_t x, uint32_t y, uint32_t expected) {
        const uint32_t got = argb[static_cast<size_t>(y) * width + x];
        for (int shift : {0, 8, 16}) {
            const int a = static_cast<int>((got >> shift) & 0xFF);
            const int b = static_cast<int>((expected >> shift) & 0xFF);
            if (std::abs(a - b) > 12) return false;
        }
        return true;
    };
    // The logo is stretched over its 800 x 600 panel, centred: red on the left half, blue on the
    // right; outside the panel the clear colour stays.
    ASSERT_GE(width, 800u);
    ASSERT_GE(height, 600u);
    const uint32_t left = (width - 800 + 1) / 2;
    const uint32_t top = (height - 600 + 1) / 2;
    EXPECT_TRUE(near(left + 200, top + 300, 0xD02010u)) << std::hex << argb[(top + 300) * width + left + 200];
    EXPECT_TRUE(near(left + 600, top + 300, 0x1040E0u)) << std::hex << argb[(top + 300) * width + left + 600];
    EXPECT_TRUE(near(left + 2, top + 2, 0xD02010u));
    EXPECT_TRUE(near(left + 797, top + 597, 0x1040E0u));
    if (left > 2) {
        EXPECT_TRUE(near(left - 3, top + 300, 0x000000u));
        EXPECT_TRUE(near(left + 802, top + 300, 0x000000u));
    }

    // At the end of its fade-out nearly nothing of it is left on the black clear colour.
    for (int32_t i = 30; i < 87; ++i) ASSERT_EQ(Frame(40), kStatusOk);
    ASSERT_EQ(application.GetDevice()->ReadBackBuffer(&argb, &width, &height), gfx::kOk);
    EXPECT_TRUE(near(width / 4, height / 2, 0x040000u)) << std::hex << argb[height / 2 * width + width / 4];
}

// Once the logos are over the loading picture comes out from under the black cover within
// 0.7 s: first the cover hides it, halfway half of it shows, then all of it.
TEST_F(EndToEndTest, TheLoadingPictureFadesInFromUnderTheBlackCover) {
    // The loading panel's picture takes the back buffer's size: white all over.
    folders.WriteExe("DATA/blank.bmp", texfix::Bmp24(texfix::Picture(1024, 768, 0xFFFFFFFFu)));
    folders.WriteExe("DATA/black01.bmp", texfix::Bmp24(texfix::Picture(16, 16, 0xFF000000u)));
    Application& application = MakeApp();
    ASSERT_EQ(application.Create(), kStatusOk);
    ASSERT_EQ(Frame(40), kStatusOk);
    g_LogoTimer = 0.0f;
    application.SwitchState(kStateLoading);

    // The grey level at a point of the loading picture, away from its bar, label and title.
    const auto grey = [&application]() {
        std::vector<uint32_t> argb;
        uint32_t width = 0;
        uint32_t height = 0;
        if (application.GetDevice()->ReadBackBuffer(&argb, &width, &height) != gfx::kOk || width < 4) return -1;
        const uint32_t pixel = argb[static_cast<size_t>(height / 2) * width + width / 4];
        return static_cast<int>(((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)) / 3);
    };
    struct Point {
        int32_t frame;
        int low;
        int high;
    };
    // One 40 ms frame takes 0.04 s of the 0.7 s fade: the cover's alpha is 1 - 0.04 n / 0.7.
    const Point timeline[] = {{1, 0, 30}, {9, 100, 160}, {18, 240, 255}};
    int32_t frame = 0;
    for (const Point& point : timeline) {
        while (frame < point.frame) {
            ASSERT_EQ(Frame(40), kStatusOk);
            ++frame;
        }
        const int level = grey();
        EXPECT_GE(level, point.low) << "frame " << frame;
        EXPECT_LE(level, point.high) << "frame " << frame;
    }
}

TEST_F(EndToEndTest, StartUpFramesAResetAndShutDown) {
    ScriptedApplication& application = Scripted();
    application.step = 40;
    ASSERT_EQ(application.Create(), kStatusOk);
    for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(application.RunFrame(), kStatusOk);
    gfx::Device* before = application.GetDevice();
    before->ForceCondition(gfx::DeviceCondition::NeedsReset);
    ASSERT_EQ(application.RunFrame(), kStatusOk);
    ASSERT_NE(application.GetDevice(), nullptr);
    EXPECT_EQ(application.GetState(), kStateLoading);
    for (int32_t i = 0; i < 30; ++i) ASSERT_EQ(application.RunFrame(), kStatusOk);
    EXPECT_EQ(application.GetState(), kStateGame);
    application.SwitchState(kStateGame);
    application.GetDevice()->ForceCondition(gfx::DeviceCondition::NeedsReset);
    ASSERT_EQ(application.RunFrame(), kStatusOk);
    EXPECT_EQ(application.GetState(), kStateReload);
    for (int32_t i = 0; i < 20; ++i) ASSERT_EQ(application.RunFrame(), kStatusOk);
    EXPECT_EQ(application.GetState(), kStateGame);
    platform::SendMessage(application.GetWindow(), MessageKind::Close);
    EXPECT_EQ(application.Run(), 0);
    EXPECT_TRUE(std::filesystem::exists(SettingsPath()));
}

TEST_F(EndToEndTest, SwitchingBetweenWindowAndFullScreenReloads) {
    Application& application = MakeApp();
    ASSERT_EQ(application.Create(), kStatusOk);
    for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(Frame(), kStatusOk);
    EXPECT_EQ(application.SetFullscreen(0), kStatusOk) << "already in a window: nothing to do";
    ASSERT_EQ(application.SetFullscreen(1), kStatusOk);
    EXPECT_NE(application.GetDevice(), nullptr);
    EXPECT_EQ(application.IsFullscreen(), 1);
    EXPECT_EQ(application.GetDevice()->GetPresentParameters().windowed, 0);
    EXPECT_EQ(application.GetState(), kStateLoading) << "from the logos the loading starts again";
    ASSERT_EQ(Frame(), kStatusOk);
    ASSERT_EQ(application.SetFullscreen(0), kStatusOk);
    EXPECT_EQ(application.IsFullscreen(), 0);
    EXPECT_EQ(application.GetDevice()->GetPresentParameters().windowed, 1);
    int32_t fullScreen = -1;
    application.GetDisplaySettings(&fullScreen, nullptr, nullptr, nullptr);
    EXPECT_EQ(fullScreen, 0);
    EXPECT_EQ(g_GameOptions.fullScreen, 0) << "the new choice is stored in the options";
    for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(Frame(), kStatusOk);
}

// The options block of a saved "settings.dat": full screen, adapter, device and mode.
std::vector<int32_t> SavedDisplayOptions(const std::filesystem::path& path) {
    const std::string bytes = ReadFileBytes(path);
    constexpr size_t kOptionsAndTrailer = 36 + 28;
    if (bytes.size() < kOptionsAndTrailer) return {};
    std::vector<int32_t> values(4);
    std::memcpy(values.data(), bytes.data() + bytes.size() - kOptionsAndTrailer, 16);
    return values;
}

// Without a window manager a full-screen request leaves the window as it was: the game must
// draw for that window and remember window mode, not the full screen it asked for.
TEST_F(EndToEndTest, TheDisplayObtainedIsDrawnAndSavedWhetherFullScreenIsGrantedOrRefused) {
    struct RefusalHook {
        ~RefusalHook() { platform::SetFullscreenRefusedForTesting(false); }
    } resetAfterwards;
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "granted");
        platform::SetFullscreenRefusedForTesting(refused);
        std::filesystem::remove(SettingsPath());
        g_GameOptions.fullScreen = -1;  // a first start asks for the full screen
        Application& application = MakeApp();
        ASSERT_EQ(application.Create(), kStatusOk);
        const int32_t expectedFullScreen = refused ? 0 : 1;
        EXPECT_EQ(application.IsFullscreen(), expectedFullScreen);
        EXPECT_EQ(application.GetWindow()->IsFullscreen(), !refused);
        const gfx::PresentParameters params = application.GetDevice()->GetPresentParameters();
        EXPECT_EQ(params.windowed, refused ? 1 : 0);

        for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(Frame(), kStatusOk);
        std::vector<uint32_t> argb;
        uint32_t width = 0;
        uint32_t height = 0;
        ASSERT_EQ(application.GetDevice()->ReadBackBuffer(&argb, &width, &height), gfx::kOk);
        const platform::WindowSize client = application.GetWindow()->ClientSize();
        EXPECT_EQ(static_cast<int32_t>(width), client.width) << "the picture is drawn for the window";
        EXPECT_EQ(static_cast<int32_t>(height), client.height);
        EXPECT_EQ(client, (platform::WindowSize{application.GetWidth(), application.GetHeight()}));

        int32_t fullScreen = -1;
        int32_t adapter = -1;
        int32_t device = -1;
        int32_t mode = -1;
        application.GetDisplaySettings(&fullScreen, &adapter, &device, &mode);
        EXPECT_EQ(fullScreen, expectedFullScreen);
        ASSERT_GE(adapter, 0);
        ASSERT_GE(device, 0);
        ASSERT_GE(mode, 0);
        const std::vector<int32_t> obtained{fullScreen, adapter, device, mode};
        EXPECT_EQ((std::vector<int32_t>{g_GameOptions.fullScreen, g_GameOptions.adapter, g_GameOptions.device,
                                        g_GameOptions.mode}),
                  obtained);

        // The options panel's switch meets the same display.
        ASSERT_EQ(application.SetFullscreen(1), kStatusOk);
        EXPECT_EQ(application.IsFullscreen(), expectedFullScreen);
        EXPECT_EQ(application.GetDevice()->GetPresentParameters().windowed, refused ? 1 : 0);

        platform::SendMessage(application.GetWindow(), MessageKind::Close);
        EXPECT_EQ(SavedDisplayOptions(SettingsPath()), obtained) << "the mode obtained is saved, not -1";
        app.reset();
    }
}

// ---- The executable ----------------------------------------------------------------------

TEST(GameExecutable, SigtermAndSighupCloseTheGameCleanlyAndSaveItsSettings) {
    if (!std::filesystem::exists(GameExecutable())) GTEST_SKIP() << "vellumora not built";
    TempDir game;
    const auto executable = InstallGameWithBook(game.Path());
    ASSERT_FALSE(executable.empty());
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP (the terminal closed)");
        TempDir dir;
        GameLaunch launch;
        launch.executable = executable;
        launch.env = {{"XDG_DATA_HOME", (dir.Path() / "xdg").string()},
                      {"SDL_VIDEODRIVER", "offscreen"},
                      {"SDL_AUDIODRIVER", "dummy"}};
        launch.signal = signal;
        launch.signalAfterMs = 2500;
        const GameRun run = RunGame(launch);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_TRUE(std::filesystem::exists(dir.Path() / "xdg" / "Vellumora" / "data" / "settings.dat"))
            << run.errors;
    }
}

// No display (DISPLAY unset or pointing nowhere, or no video driver at all): no window can be
// opened, so the game ends by itself with one line on stderr and exit code 1, instead of running
// unseen on SDL's offscreen fallback. A game that does run unseen gets SIGTERM from the guard
// (and would close with exit code 0).
TEST(GameExecutable, WithoutADisplayItSaysSoInOneLineAndExitsWithOne) {
    if (!std::filesystem::exists(GameExecutable())) GTEST_SKIP() << "vellumora not built";
    TempDir game;
    const auto executable = InstallGameWithBook(game.Path());
    ASSERT_FALSE(executable.empty());
    const struct {
        const char* name;
        std::string videoDriver;
        std::string display;
    } cases[] = {
        {"x11 without DISPLAY", "x11", ""},
        {"x11 with a DISPLAY where no server listens", "x11", ":97"},
        {"no driver chosen and no display", "", ""},
        {"a driver SDL does not have", "no-such-driver", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        GameLaunch launch;
        launch.executable = executable;
        launch.env = {{"XDG_DATA_HOME", (dir.Path() / "xdg").string()},
                      {"SDL_VIDEODRIVER", c.videoDriver},
                      {"DISPLAY", c.display},
                      {"WAYLAND_DISPLAY", ""},
                      {"SDL_AUDIODRIVER", "dummy"}};
        launch.signalAfterMs = 30000;
        const GameRun run = RunGame(launch);
        EXPECT_FALSE(run.signalled) << "still running after " << run.milliseconds << " ms: " << run.errors;
        EXPECT_EQ(run.exitCode, 1) << run.errors;
        EXPECT_EQ(run.errors.rfind("Vellumora: no display to open the window on (", 0), 0u) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "xdg" / "Vellumora" / "data" / "settings.dat"));
    }
}

}  // namespace
