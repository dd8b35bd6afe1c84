// The application end to end on the offscreen video driver with the OpenGL device: in-process
// runs through the logos into the loading and the game, a logo read back from the back buffer,
// a device reset on the real device, the window system's answers to a full-screen request, and the real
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
#include "fixtures/fullscreen_answers.h"
#include "fixtures/game_folders.h"
#include "fixtures/temp_dir.h"
#include "fixtures/texture_files.h"
#include "fixtures/window_input.h"
#include "flow/game_flow.h"
#include "flow/screen_manager.h"
#include "game_executable.h"
#include "gui/control.h"
#include "gui/gui_manager.h"
#include "gui/mouse_cursor.h"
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

// The device draws for the display the window system gives and the options save that display:
// full screen when the window system answers the request, and when it leaves it unanswered (no
// window manager) and the window makes itself full screen; a window of the window mode's size
// when even that is refused.
TEST_F(EndToEndTest, TheDisplayObtainedIsDrawnAndSavedWhateverTheWindowSystemAnswers) {
    // A wide screen: full screen draws 1280 x 720, a window 1024 x 768.
    UseScreen(1280, 800);
    gfx::DisplaySystem::SetTestAdapters(std::vector<gfx::AdapterInfo>{Adapter(1280, 800)});
    for (const answerfix::Answer& c : answerfix::kAnswers) {
        SCOPED_TRACE(c.name);
        const answerfix::ScopedAnswer answer(c.answer);
        std::filesystem::remove(SettingsPath());
        g_GameOptions.fullScreen = -1;  // a first start asks for the full screen
        Application& application = MakeApp();
        ASSERT_EQ(application.Create(), kStatusOk);
        const int32_t expectedFullScreen = c.fullScreen ? 1 : 0;
        EXPECT_EQ(application.IsFullscreen(), expectedFullScreen);
        EXPECT_EQ(application.GetWindow()->IsFullscreen(), c.fullScreen);
        const gfx::PresentParameters params = application.GetDevice()->GetPresentParameters();
        EXPECT_EQ(params.windowed, c.fullScreen ? 0 : 1);
        EXPECT_EQ(params.backBufferWidth, c.fullScreen ? 1280u : 1024u);
        EXPECT_EQ(params.backBufferHeight, c.fullScreen ? 720u : 768u);

        for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(Frame(), kStatusOk);
        std::vector<uint32_t> argb;
        uint32_t width = 0;
        uint32_t height = 0;
        ASSERT_EQ(application.GetDevice()->ReadBackBuffer(&argb, &width, &height), gfx::kOk);
        EXPECT_EQ((platform::WindowSize{static_cast<int32_t>(width), static_cast<int32_t>(height)}),
                  (platform::WindowSize{application.GetWidth(), application.GetHeight()}));
        if (!c.fullScreen) {
            EXPECT_EQ(application.GetWindow()->ClientSize(), (platform::WindowSize{1024, 768}))
                << "the picture is drawn for the window";
        }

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
        EXPECT_EQ(application.GetDevice()->GetPresentParameters().windowed, c.fullScreen ? 0 : 1);

        platform::SendMessage(application.GetWindow(), MessageKind::Close);
        EXPECT_EQ(SavedDisplayOptions(SettingsPath()), obtained) << "the mode obtained is saved, not -1";
        app.reset();
    }
}

// The mouse input that reaches the screens.
class PointerScreens : public ScreenManager {
  public:
    int32_t OnMouseMove(int32_t x, int32_t y) override {
        calls.push_back("move " + At(x, y));
        return kStatusOk;
    }
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button) override {
        calls.push_back("down " + At(x, y) + " " + std::to_string(button));
        return kStatusOk;
    }
    int32_t OnMouseUp(int32_t x, int32_t y, int32_t button) override {
        calls.push_back("up " + At(x, y) + " " + std::to_string(button));
        return kStatusOk;
    }
    static std::string At(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }
    std::vector<std::string> calls;
};

// A button held on the picture near its edge, dragged across the edge onto the bar beside it
// (in a window past the window's edge) and let go there. In full screen the pointer cannot leave
// the picture: the game has it at the picture's nearest edge, the button held until it comes
// up, and its drawn cursor with the system cursor hidden. A window is left: the held button is
// released where the pointer was last seen and the system cursor shows.
TEST_F(EndToEndTest, APointerOnABarIsAtThePicturesEdgeInFullScreenAndLeavesAWindow) {
    struct Case {
        const char* name;
        int32_t screenWidth, screenHeight;
        int32_t fullScreen;
        platform::WindowPoint start;  // the picture pixel pressed
        bool upward;                  // across the top edge, else the left one
        int32_t pictureWidth, pictureHeight;
    };
    // The full-screen window covers the offscreen driver's 1024 x 768 desktop.
    const Case cases[] = {
        // A wide screen's 1280 x 720 picture, shown at 0, 96 in 1024 x 576.
        {"full screen, bars above and below", 1280, 800, 1, {640, 2}, true, 1280, 720},
        // A portrait screen's 800 x 768 picture, shown at 112, 0.
        {"full screen, bars left and right", 800, 1024, 1, {2, 384}, false, 800, 768},
        {"a window", 1024, 768, 0, {2, 384}, false, 1024, 768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseScreen(c.screenWidth, c.screenHeight);
        gfx::AdapterInfo adapter = Adapter(static_cast<uint32_t>(c.screenWidth), static_cast<uint32_t>(c.screenHeight));
        adapter.modes.push_back({static_cast<uint32_t>(c.pictureWidth), static_cast<uint32_t>(c.pictureHeight), 60,
                                 gfx::Format::X8R8G8B8});
        gfx::DisplaySystem::SetTestAdapters(std::vector<gfx::AdapterInfo>{adapter});
        g_GameOptions.fullScreen = c.fullScreen;
        Application& application = MakeApp();
        ASSERT_EQ(application.Create(), kStatusOk);
        platform::Window* window = application.GetWindow();
        ASSERT_EQ(window->IsFullscreen(), c.fullScreen != 0);
        ASSERT_EQ(window->Mapping().Picture(), (platform::WindowSize{c.pictureWidth, c.pictureHeight}));
        const platform::PresentRect area = window->Mapping().Area();
        if (c.fullScreen != 0) {
            ASSERT_GT(c.upward ? area.y : area.x, 0) << "bars beside the picture";
        }

        // The screens that take the game's input, for this row.
        struct ScreensInPlace {
            ScreensInPlace() { g_ScreenManager = nullptr; screens = std::make_unique<PointerScreens>(); }
            ~ScreensInPlace() {
                screens.reset();
                g_ScreenManager = saved;
            }
            ScreenManager* saved = g_ScreenManager;
            std::unique_ptr<PointerScreens> screens;
        } inPlace;
        PointerScreens* screens = inPlace.screens.get();
        application.SwitchState(kStateGame);

        // Pressed on the picture, then onto the bar, or past a window's edge.
        inputfix::WindowInput input(window);
        const platform::WindowPoint press = window->PictureToWindow(c.start.x, c.start.y);
        platform::WindowPoint beyond = c.upward ? platform::WindowPoint{press.x, area.y / 2}
                                                : platform::WindowPoint{area.x / 2, press.y};
        if (c.fullScreen == 0) beyond = c.upward ? platform::WindowPoint{press.x, -5} : platform::WindowPoint{-5, press.y};
        input.ButtonDown(press.x, press.y);
        input.Deliver();
        ASSERT_FALSE(platform::IsSystemCursorVisible()) << "the drawn cursor over the picture";
        input.MoveTo(beyond.x, beyond.y);
        input.Deliver();
        // The picture pixel pressed (the nearest one where the picture is shown smaller) and the
        // one at the edge in line with it.
        platform::WindowPoint reached;
        ASSERT_TRUE(window->Mapping().WindowToPicture(press, &reached));
        ASSERT_LE(std::abs(reached.x - c.start.x) + std::abs(reached.y - c.start.y), 2);
        const std::string pressed = PointerScreens::At(reached.x, reached.y);
        const platform::WindowPoint edge = c.upward ? platform::WindowPoint{reached.x, 0}
                                                    : platform::WindowPoint{0, reached.y};
        if (c.fullScreen != 0) {
            EXPECT_EQ(screens->calls, (std::vector<std::string>{"move " + pressed, "down " + pressed + " 0",
                                                                "move " + PointerScreens::At(edge.x, edge.y)}))
                << "no release";
            EXPECT_EQ(application.GetMouseCursor().GetX(), edge.x);
            EXPECT_EQ(application.GetMouseCursor().GetY(), edge.y);
            EXPECT_EQ(application.IsMouseInWindow(), 1) << "the drawn cursor stays";
            EXPECT_FALSE(platform::IsSystemCursorVisible());
            // Let go on the bar: released at the edge.
            input.ButtonUp(beyond.x, beyond.y);
            input.Deliver();
            ASSERT_EQ(screens->calls.size(), 4u);
            EXPECT_EQ(screens->calls[3], "up " + PointerScreens::At(edge.x, edge.y) + " 0");
        } else {
            EXPECT_EQ(screens->calls, (std::vector<std::string>{"move " + pressed, "down " + pressed + " 0",
                                                                "up " + pressed + " 0"}))
                << "leaving releases the button where the pointer was last seen";
            EXPECT_EQ(application.GetMouseCursor().GetX(), reached.x);
            EXPECT_EQ(application.GetMouseCursor().GetY(), reached.y);
            EXPECT_EQ(application.IsMouseInWindow(), 0);
            EXPECT_TRUE(platform::IsSystemCursorVisible()) << "the system cursor outside";
            input.ButtonUp(beyond.x, beyond.y);
            input.Deliver();
            EXPECT_EQ(screens->calls.size(), 3u) << "nothing from outside";
        }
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
