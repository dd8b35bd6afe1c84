// The frame on recording devices: the frame factor and statistics, the message table, the
// logo timeline under a scripted clock, a lost device and a forced reset.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/game_options.h"
#include "fixtures/app_fixture.h"
#include "fixtures/scene3d_writer.h"
#include "flow/game_flow.h"
#include "flow/screen_manager.h"
#include "game/frame.h"
#include "gui/control.h"
#include "gui/gui_manager.h"
#include "gui/mouse_cursor.h"
#include "image/font_manager.h"
#include "image/texture_manager.h"
#include "platform/gfx_device.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "render/camera.h"
#include "render/state_block_pool.h"
#include "scene/game_world.h"

namespace {

using platform::MessageKind;

// ---- Frame factor and statistics --------------------------------------------------------------

TEST_F(AppTest, FrameFactorIsElapsedOverFortyCappedAtOneAndAHalf) {
    // MakeApp builds the application at the fixture's scripted tick, so the first Update below
    // measures its elapsed time from start.
    Application& application = MakeApp();  // constructed at the current tick
    const uint32_t start = tick;
    struct Step {
        uint32_t time;
        float factor;
    };
    // The factor is the time since the previous Update over 40 ms, capped at 1.5. +20 gives 0.5;
    // +60 is 40 ms later, so 1.0; +120 is 60 ms later, so 1.5; +181 is 61 ms later, so 1.525 is
    // capped; +5181 is capped too. Stepping back to +100 gives 0.0 rather than a negative factor,
    // and +140 is 40 ms after that, so 1.0 again.
    for (const Step& step :
         {Step{start + 20, 0.5f}, Step{start + 60, 1.0f}, Step{start + 120, 1.5f}, Step{start + 181, 1.5f},
          Step{start + 5181, 1.5f}, Step{start + 100, 0.0f}, Step{start + 140, 1.0f}}) {
        application.Update(step.time, nullptr);
        EXPECT_FLOAT_EQ(application.GetFrameFactor(), step.factor) << step.time - start;
    }
}

TEST_F(AppTest, FrameRateCountsOnlyShortFramesOfTheGame) {
    Application& application = MakeApp();
    // Before any frame is counted the rate reads 1000, which is why a fresh game never looks slow.
    EXPECT_FLOAT_EQ(application.GetFrameRate(), 1000.0f) << "no frames yet";
    application.SwitchState(kStateLogos);
    Advance(50);
    application.Update(tick, nullptr);
    Advance(50);
    application.Update(tick, nullptr);
    EXPECT_EQ(application.GetFrameCount(), 0) << "the logos are not measured";

    g_GameOptions.lowDetail = 1;  // keeps the prompt away while the rate is measured
    application.SwitchState(kStateGame);
    // The first 50 ms update in the game only sets the starting point. The next 50 is counted,
    // 1000 is dropped, the following 50 is counted and 1500 is dropped. That leaves two frames of
    // 50 ms, and 1000 / 50 gives 20 frames per second.
    for (uint32_t ms : {50u, 50u, 1000u, 50u, 1500u}) {
        Advance(ms);
        application.Update(tick, nullptr);
    }
    EXPECT_EQ(application.GetFrameCount(), 2)
        << "the first frame has nothing before it; 1000 ms and more are not counted";
    EXPECT_FLOAT_EQ(application.GetFrameRate(), 20.0f);
    // Because lowDetail was set before entering the game, the prompt stays armed even though 20
    // fps was measured.
    EXPECT_EQ(g_LowFpsPromptArmed, 1);
}

TEST_F(AppTest, TheLowFrameRatePromptIsOfferedOnce) {
    Application& application = MakeApp();
    application.SwitchState(kStateGame);
    Advance(100);
    application.Update(tick, nullptr);
    // The first game update only records a starting time, so the rate is still the initial 1000
    // and the prompt has nothing to react to.
    EXPECT_EQ(g_LowFpsPromptArmed, 1) << "no frame counted yet: the rate is still 1000";
    Advance(100);
    application.Update(tick, nullptr);
    // One 100 ms frame has now been counted, so the rate is 1000 / 100 = 10.
    EXPECT_FLOAT_EQ(application.GetFrameRate(), 10.0f);
    EXPECT_EQ(g_LowFpsPromptArmed, 1) << "the prompt looks before this update's frame is counted";
    Advance(100);
    application.Update(tick, nullptr);
    // The third update sees the rate of 10 left by the second update and disarms the prompt, so
    // later frames cannot offer it again.
    EXPECT_EQ(g_LowFpsPromptArmed, 0);
}

TEST_F(AppTest, TheCpuClockIsReadWithoutWaiting) {
    Application& application = MakeApp();
    const uint32_t before = tick;
    // The reading must stay below one million while the scripted tick does not move, so measuring
    // never waits on or advances the fixture clock.
    EXPECT_LT(application.MeasureCpuClock(), 1000000u);
    EXPECT_EQ(tick, before);
}

// ---- Message table --------------------------------------------------------------------------

// Records the input slots and what reaches the screen manager.
class WatchedApplication : public Application {
  public:
    // Each override logs its arguments and then forwards to Application, so the base handling
    // still runs and the log shows which slots a message reached.
    int32_t OnMouseMove(int32_t x, int32_t y) override {
        calls.push_back("move " + std::to_string(x) + "," + std::to_string(y));
        return Application::OnMouseMove(x, y);
    }
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button) override {
        calls.push_back("down " + std::to_string(button));
        return Application::OnMouseDown(x, y, button);
    }
    int32_t OnMouseUp(int32_t x, int32_t y, int32_t button) override {
        calls.push_back("up " + std::to_string(button));
        return Application::OnMouseUp(x, y, button);
    }
    int32_t OnKeyDown(uint16_t key) override {
        calls.push_back("keydown " + std::to_string(key));
        return Application::OnKeyDown(key);
    }
    int32_t OnKeyUp(uint16_t key) override {
        calls.push_back("keyup " + std::to_string(key));
        return Application::OnKeyUp(key);
    }
    int32_t OnChar(uint8_t character) override {
        calls.push_back("char " + std::to_string(character));
        return Application::OnChar(character);
    }
    std::vector<std::string> calls;
};

// These overrides log and return kStatusOk without forwarding. Only mouse-up and key-down are
// recorded, which is all the message tests inspect.
class WatchedScreens : public ScreenManager {
  public:
    int32_t OnMouseUp(int32_t x, int32_t y, int32_t button) override {
        calls.push_back("screen up " + std::to_string(x) + "," + std::to_string(y) + " " +
                        std::to_string(button));
        return kStatusOk;
    }
    int32_t OnKeyDown(uint16_t key) override {
        calls.push_back("screen keydown " + std::to_string(key));
        return kStatusOk;
    }
    std::vector<std::string> calls;
};

class MessageTest : public AppTest {
  protected:
    // The global screen manager is saved and cleared before the watched screens and application
    // are made, and TearDown puts it back.
    void SetUp() override {
        AppTest::SetUp();
        savedScreens = g_ScreenManager;
        g_ScreenManager = nullptr;
        screens = std::make_unique<WatchedScreens>();
        // The application is built after the screens, and TearDown destroys it first, so it never
        // outlives the screens it sends input to.
        watched = &MakeApp<WatchedApplication>();
        // The system starts with the cursor shown.
        while (platform::CursorDisplayCounter() < 0) platform::ShowCursor(true);
        while (platform::CursorDisplayCounter() > 0) platform::ShowCursor(false);
    }
    void TearDown() override {
        app.reset();
        screens.reset();
        g_ScreenManager = savedScreens;
        AppTest::TearDown();
    }
    // Every message goes through HandleMessage with a null window, which is the same path the
    // window procedure uses.
    platform::MessageResult Send(MessageKind kind, platform::WParam wParam = 0, platform::LParam lParam = 0) {
        return watched->HandleMessage(nullptr, kind, wParam, lParam);
    }

    ScreenManager* savedScreens = nullptr;
    std::unique_ptr<WatchedScreens> screens;
    WatchedApplication* watched = nullptr;
};

TEST_F(MessageTest, TabIsKeptFromTheGameButItsReleaseAndCharacterPass) {
    watched->SwitchState(kStateGame);
    // In the game a Tab key-down returns 0 and never reaches OnKeyDown. Its key-up and its '\t'
    // character still reach their slots, as the first two log entries show.
    EXPECT_EQ(Send(MessageKind::KeyDown, platform::vk::kTab), 0);
    EXPECT_EQ(Send(MessageKind::KeyUp, platform::vk::kTab), 0);
    EXPECT_EQ(Send(MessageKind::Char, '\t'), 0);
    EXPECT_EQ(Send(MessageKind::KeyDown, 'A'), 0);
    // 'A' shows as 65 and Tab as 9 because the log prints the numeric key and character codes.
    EXPECT_EQ(watched->calls, (std::vector<std::string>{"keyup 9", "char 9", "keydown 65"}));
    // Only the plain key reaches the screen manager. Tab's release and character stop at the
    // application slots.
    EXPECT_EQ(screens->calls, (std::vector<std::string>{"screen keydown 65"}));

    watched->calls.clear();
    screens->calls.clear();
    watched->SwitchState(kStateLogos);
    Send(MessageKind::KeyDown, platform::vk::kTab);
    EXPECT_EQ(watched->calls, (std::vector<std::string>{"keydown 9"}))
        << "outside the game Tab reaches the slot";
    EXPECT_TRUE(screens->calls.empty()) << "but input outside the game goes nowhere";
}

// The loading state is used here to show that cursor tracking and button slots work outside the
// game too.
TEST_F(MessageTest, MouseMessagesMoveTheCursorAndNameTheirButtons) {
    watched->SwitchState(kStateLoading);
    Send(MessageKind::MouseMove, 0, platform::MakePointParam(30, 40));
    EXPECT_EQ(watched->GetMouseCursor().GetX(), 30);
    EXPECT_EQ(watched->GetMouseCursor().GetY(), 40);
    Send(MessageKind::LeftButtonDown, 0, platform::MakePointParam(31, 41));
    Send(MessageKind::LeftButtonUp, 0, platform::MakePointParam(32, 42));
    Send(MessageKind::RightButtonDown, 0, platform::MakePointParam(33, 43));
    Send(MessageKind::RightButtonUp, 0, platform::MakePointParam(34, 44));
    Send(MessageKind::MiddleButtonDown, 0, platform::MakePointParam(35, 45));
    Send(MessageKind::MiddleButtonUp, 0, platform::MakePointParam(65535, 46));
    // A wheel message with a delta of 120 in the high word returns 0 and calls no slot, which is
    // why the log below has no entry for it.
    EXPECT_EQ(Send(MessageKind::MouseWheel, 120u << 16, platform::MakePointParam(1, 1)), 0);
    // Button numbers are 0 for left, 2 for right and 1 for middle. The logged position of the down
    // and up slots is not checked, only the first move's.
    EXPECT_EQ(watched->calls,
              (std::vector<std::string>{"move 30,40", "down 0", "up 0", "down 2", "up 2", "down 1", "up 1"}));
    // An x word of 65535 stays 65535 rather than becoming -1, so the point parameter's halves are
    // read as unsigned.
    EXPECT_EQ(watched->GetMouseCursor().GetX(), 65535) << "coordinates are unsigned 16-bit words";
    EXPECT_EQ(watched->GetMouseCursor().GetY(), 46);
}

TEST_F(MessageTest, LeavingTheWindowReleasesAHeldButtonInTheGame) {
    watched->SwitchState(kStateGame);
    // The button is pressed at 120,80, and that stored position is what the synthetic release
    // below carries.
    Send(MessageKind::LeftButtonDown, platform::kMouseFlagLeft, platform::MakePointParam(120, 80));
    EXPECT_EQ(watched->IsMouseInWindow(), 1);
    Send(MessageKind::MouseLeave);
    EXPECT_EQ(watched->IsMouseInWindow(), 0);
    // Leaving the window while the left button is held sends the screen manager an up for button 0
    // at the last known position, so no drag stays stuck.
    EXPECT_EQ(screens->calls, (std::vector<std::string>{"screen up 120,80 0"}));

    screens->calls.clear();
    watched->SwitchState(kStateLogos);
    Send(MessageKind::MouseLeave);
    // Outside the game the same leave sends no release, consistent with other input outside the
    // game going nowhere.
    EXPECT_TRUE(screens->calls.empty());
}

TEST_F(MessageTest, TheDrawnCursorHidesTheSystemCursorOverTheWindow) {
    ASSERT_TRUE(platform::IsSystemCursorVisible());
    // With the drawn cursor enabled, the first move inside the window hides the system cursor.
    Send(MessageKind::MouseMove, 0, platform::MakePointParam(5, 5));
    EXPECT_FALSE(platform::IsSystemCursorVisible());
    Send(MessageKind::MouseMove, 0, platform::MakePointParam(6, 6));
    // Further moves inside do not hide again, so the platform counter stays at -1 and one show on
    // leaving balances it.
    EXPECT_EQ(platform::CursorDisplayCounter(), -1) << "one hide while the pointer stays inside";
    Send(MessageKind::MouseLeave);
    EXPECT_TRUE(platform::IsSystemCursorVisible());
    EXPECT_EQ(platform::CursorDisplayCounter(), 0);
    Send(MessageKind::MouseLeave);
    // Only a leave that follows a hide shows the cursor. A repeated leave would otherwise push the
    // counter to 1.
    EXPECT_EQ(platform::CursorDisplayCounter(), 0) << "a second leave shows nothing more";

    // Two hide requests in a row, then one show request: shown again.
    watched->ShowSystemCursor(0);
    // Repeated hide requests are not stacked the way the platform counter stacks them, so a single
    // show request undoes both.
    watched->ShowSystemCursor(0);
    EXPECT_FALSE(platform::IsSystemCursorVisible());
    watched->ShowSystemCursor(1);
    EXPECT_TRUE(platform::IsSystemCursorVisible());

    // Without the drawn cursor the system cursor stays.
    g_GameOptions.customCursor = 0;
    // customCursor was cleared just above, so a move over the window leaves the system cursor
    // visible and the leave has nothing to restore.
    Send(MessageKind::MouseMove, 0, platform::MakePointParam(5, 5));
    EXPECT_TRUE(platform::IsSystemCursorVisible());
    Send(MessageKind::MouseLeave);
    EXPECT_EQ(platform::CursorDisplayCounter(), 0);
}

TEST_F(MessageTest, ActivationFollowsTheWindow) {
    // A new application starts active. Activate messages then set the flag from wParam, inactive
    // to 0 and active to 1.
    EXPECT_EQ(watched->IsActive(), 1);
    Send(MessageKind::Activate, platform::kActivateInactive);
    EXPECT_EQ(watched->IsActive(), 0);
    Send(MessageKind::Activate, platform::kActivateActive);
    EXPECT_EQ(watched->IsActive(), 1);
}

TEST_F(MessageTest, DestroyEndsTheMessageLoop) {
    // Destroy returns 0 and posts a Quit with exit code 0, which is what ends the message loop in
    // Run.
    EXPECT_EQ(Send(MessageKind::Destroy), 0);
    platform::Message message;
    ASSERT_TRUE(platform::PollMessage(&message));
    EXPECT_EQ(message.kind, MessageKind::Quit);
    EXPECT_EQ(message.wParam, 0u);
}

// ---- Frames on a recording device ---------------------------------------------------------

class FrameTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        // The display offers one adapter with a 1024×768 mode, and Create picks that mode in the
        // test below.
        UseRecordingDisplay({Adapter(1024, 768)});
    }
    Application& Created() {
        Application& application = MakeApp();
        // Every frame test needs a created device and window, so a failing Create is reported here
        // rather than as a later null dereference.
        EXPECT_EQ(application.Create(), kStatusOk);
        return application;
    }
    static Control* Logo() {
        // The logo is a child named "LogoPanel" inside the "LogoPanel01" panel. If the panel is
        // absent, null is returned.
        Control* panel = g_Application->GetGuiManager().FindControl("LogoPanel01");
        return panel != nullptr ? panel->FindChild("LogoPanel") : nullptr;
    }
    static int32_t Count(const gfx::Device* device, const std::string& name) {
        int32_t n = 0;
        // Counts every logged device call with this exact name, in the log's current contents, so
        // callers clear the log first when they need a fresh count.
        for (const auto& call : device->GetCallLog()) n += call.name == name ? 1 : 0;
        return n;
    }
};

TEST_F(FrameTest, CreateEntersTheLogosOnTheChosenMode) {
    Application& application = Created();
    EXPECT_EQ(application.GetState(), kStateLogos);
    EXPECT_EQ(application.GetWidth(), 1024);
    EXPECT_EQ(application.GetHeight(), 768);
    EXPECT_EQ(application.IsFullscreen(), 0);
    ASSERT_NE(application.GetDevice(), nullptr);
    EXPECT_EQ(application.GetDevice()->GetPresentParameters().windowed, 1);
    // Creation makes one state block for each preset, and the reset tests expect the same number
    // again on a new device.
    EXPECT_EQ(application.GetStateBlockPool().GetCount(), kStatePresetCount);
    EXPECT_EQ(g_LogoCount, 2);
    ASSERT_NE(Logo(), nullptr);
    EXPECT_TRUE(Logo()->IsVisible());
    EXPECT_EQ(g_SaveSettingsOnShutdown, 1);
    // Create loads six fonts and arms saving the settings on shutdown.
    EXPECT_EQ(application.GetFontManager().GetCount(), 6);
}

TEST_F(FrameTest, LogosFadeInHoldAndFadeOutThenLoadingBegins) {
    Application& application = Created();
    Control* logo = Logo();
    ASSERT_NE(logo, nullptr);
    struct Point {
        int32_t frame;
        float alpha;
    };
    // One 40 ms frame advances the logo timer by 0.04 (window mode: no start delay).
    const std::vector<Point> timeline = {{1, 0.04f / 0.7f}, {10, 0.4f / 0.7f}, {18, 1.0f}, {40, 1.0f},
                                         {62, 1.0f},        {70, 0.7f},        {80, 0.3f}, {87, 0.02f},
                                         {88, 0.0f},        {89, 0.04f / 0.7f}};
    // The timer uses fade-in alpha = timer / 0.7 and fade-out alpha = 3.5 − timer, clamped to
    // 0..1. At frame 18 the timer is 0.72, so 1.0. At frame 70 it is 2.8, so 0.7, and at 87 it is
    // 3.48, so 0.02. At frame 88 the second logo starts, and frame 89 shows its first 0.04 step.
    int32_t frame = 0;
    for (const Point& point : timeline) {
        while (frame < point.frame) {
            ASSERT_EQ(Frame(40), kStatusOk);
            ++frame;
        }
        EXPECT_NEAR(logo->GetAlpha(), point.alpha, 1e-4) << "frame " << frame;
    }
    // Frame 89 is already on the second logo, so the index is 1 while the state is still logos.
    EXPECT_EQ(g_LogoIndex, 1);
    EXPECT_EQ(application.GetState(), kStateLogos);
    // Each logo lasts 88 frames of 40 ms, so 175 frames still leave the second one running and
    // frame 176 switches to loading.
    while (frame < 175) {
        ASSERT_EQ(Frame(40), kStatusOk);
        ++frame;
    }
    EXPECT_EQ(application.GetState(), kStateLogos);
    ASSERT_EQ(Frame(40), kStatusOk);
    EXPECT_EQ(application.GetState(), kStateLoading) << "two logos of 3.5 s each";
    // Switching to loading hides the logo panel and shows the loading panel.
    EXPECT_FALSE(g_Application->GetGuiManager().FindControl("LogoPanel01")->IsVisible());
    EXPECT_TRUE(g_Application->GetGuiManager().FindControl("LoadingPanel01")->IsVisible());

    // The black cover fades for 0.7 s, then one loader stage runs per frame until the game.
    for (int32_t i = 0; i < 40 && application.GetState() == kStateLoading; ++i)
        ASSERT_EQ(Frame(40), kStatusOk);
    EXPECT_EQ(application.GetState(), kStateGame);
    EXPECT_GE(g_CpuClockMhz, 0) << "measured once when loading began";
    EXPECT_EQ(g_ScreenManager->IsInitialized(), 1);
}

TEST_F(FrameTest, ALongFrameMovesTheLogoOneAndAHalfSteps) {
    Created();
    ASSERT_EQ(Frame(40), kStatusOk);
    EXPECT_NEAR(g_LogoTimer, 0.04f, 1e-6);
    // A 500 ms frame has its factor capped at 1.5, so the timer grows by 1.5 × 0.04 = 0.06, from
    // 0.04 to 0.10.
    ASSERT_EQ(Frame(500), kStatusOk);
    EXPECT_NEAR(g_LogoTimer, 0.10f, 1e-6);
}

TEST_F(FrameTest, InFullScreenTheFirstLogoWaitsForTheDisplay) {
    g_GameOptions.fullScreen = 1;
    Application& application = Created();
    EXPECT_EQ(application.IsFullscreen(), 1);
    // In full screen the timer stays at 0 through 24 frames (0.96 s), and only starts after the
    // next two frames.
    for (int32_t i = 0; i < 24; ++i) ASSERT_EQ(Frame(40), kStatusOk);
    EXPECT_FLOAT_EQ(g_LogoTimer, 0.0f);
    ASSERT_EQ(Frame(40), kStatusOk);
    ASSERT_EQ(Frame(40), kStatusOk);
    EXPECT_GT(g_LogoTimer, 0.0f);
}

TEST_F(FrameTest, ALostDeviceSkipsFramesAndPausesTheScreenClockOnce) {
    Application& application = Created();
    ASSERT_EQ(Frame(), kStatusOk);
    gfx::Device* device = application.GetDevice();
    const int32_t presents = Count(device, "Present");
    const int32_t pauses = g_ScreenManager->GetPauseCount();
    // The device is forced lost, and each of the three frames below must still return kStatusOk.
    device->ForceCondition(gfx::DeviceCondition::Lost);
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_EQ(Frame(), kStatusOk);
        EXPECT_EQ(application.IsDeviceLost(), 1);
    }
    // The screen clock is paused once for the whole lost spell, not once per skipped frame.
    EXPECT_EQ(g_ScreenManager->GetPauseCount(), pauses + 1);
    EXPECT_EQ(Count(device, "Present"), presents) << "nothing is drawn while the device is lost";
    // A lost device is waited out on the same device object. A reset, by contrast, replaces the
    // device, as the next test shows.
    EXPECT_EQ(application.GetDevice(), device);
}

TEST_F(FrameTest, AResetDuringTheLogosRestartsTheLoadingOnANewDevice) {
    Application& application = Created();
    for (int32_t i = 0; i < 5; ++i) ASSERT_EQ(Frame(), kStatusOk);
    gfx::Device* old = application.GetDevice();
    // A device that needs a reset during the logos is replaced within one frame. The new device
    // gets the preset state blocks and a gamma ramp.
    old->ForceCondition(gfx::DeviceCondition::NeedsReset);
    ASSERT_EQ(Frame(), kStatusOk);
    EXPECT_EQ(application.IsDeviceLost(), 1);
    gfx::Device* fresh = application.GetDevice();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Count(fresh, "CreateStateBlock"), kStatePresetCount);
    EXPECT_EQ(application.GetStateBlockPool().GetCount(), kStatePresetCount);
    EXPECT_GE(Count(fresh, "SetGammaRamp"), 1);
    EXPECT_EQ(application.GetState(), kStateLoading);
    // The saved state is game, so the restarted loading leads into the game rather than back to
    // the logos.
    EXPECT_EQ(application.GetSavedState(), kStateGame);
    // The logo timer is set to 0.7, so the loading's fade-in is treated as finished and the loader
    // stages start at once.
    EXPECT_FLOAT_EQ(g_LogoTimer, 0.7f) << "the loading's fade-in counts as done";
    EXPECT_EQ(application.GetPauseCount(), 0);
    // The loader runs at once and ends in the game.
    for (int32_t i = 0; i < 20 && application.GetState() != kStateGame; ++i) ASSERT_EQ(Frame(), kStatusOk);
    EXPECT_EQ(application.GetState(), kStateGame);
}

TEST_F(FrameTest, AResetDuringLoadingRepeatsTheDeviceStagesOnly) {
    Application& application = Created();
    application.SwitchState(kStateLoading);
    // Setting the timer to 0.7 skips the loading fade, so each of the twelve frames runs one
    // loader stage and the stage reaches 12.
    g_LogoTimer = 0.7f;
    for (int32_t i = 0; i < 12; ++i) ASSERT_EQ(Frame(), kStatusOk);
    ASSERT_EQ(g_StartupStage, 12);
    application.GetDevice()->ForceCondition(gfx::DeviceCondition::NeedsReset);
    ASSERT_EQ(Frame(), kStatusOk);
    EXPECT_EQ(application.GetState(), kStateLoading);
    // The reset moves the stage back from 12 to 9, so only the stages from 9 on are repeated and
    // the earlier ones are kept.
    EXPECT_EQ(g_StartupStage, 9);
}

TEST_F(FrameTest, AResetInTheGameReloadsAndReturns) {
    Application& application = Created();
    application.SwitchState(kStateGame);
    ASSERT_EQ(Frame(), kStatusOk);
    // The counter is cleared here so that the count checked after the reload comes only from the
    // reload.
    g_GameWorld->pendingRelayouts = 0;
    application.GetDevice()->ForceCondition(gfx::DeviceCondition::NeedsReset);
    ASSERT_EQ(Frame(), kStatusOk);
    EXPECT_EQ(application.GetState(), kStateReload);
    EXPECT_EQ(application.GetSavedState(), kStateGame);
    // The reload state starts on a replacement device that already holds the preset state blocks.
    EXPECT_EQ(Count(application.GetDevice(), "CreateStateBlock"), kStatePresetCount);
    for (int32_t i = 0; i < 30 && application.GetState() == kStateReload; ++i) ASSERT_EQ(Frame(), kStatusOk);
    EXPECT_EQ(application.GetState(), kStateGame);
    // The reload's end sets three relayouts; the HUD update of the same frame has run the first.
    EXPECT_EQ(g_GameWorld->pendingRelayouts, 2);
    // Each of the next two frames runs one of the remaining relayouts, which brings the count from
    // 2 to 0.
    ASSERT_EQ(Frame(), kStatusOk);
    ASSERT_EQ(Frame(), kStatusOk);
    EXPECT_EQ(g_GameWorld->pendingRelayouts, 0);
}

// A reset while the loading screen loads a book: the reload lays the screens out again, which
// opens the chapter card at once, and loads the book itself. The game's update after the reload
// removes the closed loading screen without a second chapter card.
TEST_F(FrameTest, AResetWhileABookLoadsOpensOneChapterCard) {
    Application& application = Created();
    application.SwitchState(kStateGame);
    ASSERT_EQ(Frame(), kStatusOk);
    auto* loading = dynamic_cast<LoadingScreen*>(g_ScreenManager->PushScreen(kScreenLoading, nullptr));
    ASSERT_NE(loading, nullptr);
    // Key 13 starts the book loading. The loop then runs frames until the screen's step reaches 5,
    // the point where the reset is forced.
    loading->OnKeyDown(13);
    for (int32_t i = 0; i < 20 && loading->step < 5; ++i) ASSERT_EQ(Frame(), kStatusOk);
    ASSERT_EQ(loading->step, 5);
    application.GetDevice()->ForceCondition(gfx::DeviceCondition::NeedsReset);
    ASSERT_EQ(Frame(), kStatusOk);
    ASSERT_EQ(application.GetState(), kStateReload);
    for (int32_t i = 0; i < 30 && application.GetState() == kStateReload; ++i) ASSERT_EQ(Frame(), kStatusOk);
    ASSERT_EQ(application.GetState(), kStateGame);
    // One more frame runs the game's update after the reload, which is the update that removes the
    // closed loading screen.
    ASSERT_EQ(Frame(), kStatusOk);
    std::vector<int32_t> ids;
    // The only screen left must be the chapter card. A second card or a leftover loading screen
    // would change this list.
    for (int32_t i = 0; i < g_ScreenManager->GetScreenCount(); ++i) ids.push_back(g_ScreenManager->GetScreen(i)->GetId());
    EXPECT_EQ(ids, (std::vector<int32_t>{kScreenChapter}));
}

TEST_F(FrameTest, TheFirstScreenUpdateAfterTheLayersAreMadeMeasuresNoTime) {
    Application& application = Created();
    struct Caller {
        const char* what;
        std::function<void()> call;
    };
    const Caller callers[] = {
        {"the screen manager's start", [] { g_ScreenManager->Init(); }},
        {"the reload stage",
         [] {
             // Reload step 8 selects the stage that makes the layers. The step is reset to 0 after
             // the loop so later tests start clean.
             g_ReloadStep = 8;
             RunReloadStage();
         }},
        {"the restored device objects", [&application] { application.OnRestoreDeviceObjects(); }},
    };
    // The scripted times are fed straight to the screen manager, so a 30 ms gap reads as a time
    // factor of 0.03.
    uint32_t time = 10000;
    for (const Caller& caller : callers) {
        g_ScreenManager->Update(time, nullptr);
        time += 30;
        g_ScreenManager->Update(time, nullptr);
        // The factor is checked before each call, so a zero later on can only come from that call.
        ASSERT_FLOAT_EQ(g_ScreenManager->GetTimeFactor(), 0.03f) << caller.what;
        caller.call();
        time += 30;
        g_ScreenManager->Update(time, nullptr);
        // The update right after the call measures no time, so work done while the layers were
        // being made does not jump the screens forward.
        EXPECT_FLOAT_EQ(g_ScreenManager->GetTimeFactor(), 0.0f) << caller.what;
        time += 30;
        g_ScreenManager->Update(time, nullptr);
        // The following update measures a normal 30 ms again, so the reset lasts exactly one
        // update.
        EXPECT_FLOAT_EQ(g_ScreenManager->GetTimeFactor(), 0.03f) << caller.what;
    }
    g_ReloadStep = 0;
}

TEST_F(FrameTest, TheApplicationClockStandsStillWhilePaused) {
    Application& application = Created();
    ASSERT_EQ(Frame(100), kStatusOk);
    const uint32_t before = application.GetTime();
    application.PauseClock();
    // Two pauses nest, and the clock stays stopped until an equal number of resumes have been
    // made.
    application.PauseClock();
    ASSERT_EQ(Frame(100), kStatusOk);
    EXPECT_EQ(application.GetTime(), before);
    application.ResumeClock();
    Advance(500);
    // Because the pause is still held after the first resume, the 500 ms advanced here is also cut
    // out. The second resume then ends the 600 ms pause.
    application.ResumeClock();
    ASSERT_EQ(Frame(100), kStatusOk);
    EXPECT_EQ(application.GetTime(), before + 100) << "the 600 ms of the pause are taken out";
}

// Collects the argument text of each logged call with this name, in the order the calls were made.
std::vector<std::string> CallsNamed(const gfx::Device* device, const std::string& name) {
    std::vector<std::string> out;
    for (const auto& call : device->GetCallLog()) {
        if (call.name == name) out.push_back(call.args);
    }
    return out;
}

TEST_F(FrameTest, TheLoadingSceneLooksFromTheCorridorAndRestoresTheAmbient) {
    Application& application = Created();
    application.SwitchState(kStateLoading);
    gfx::Device* device = application.GetDevice();
    // The call log is cleared first so that only the render states of this one loading frame are
    // examined.
    device->ClearCallLog();
    ASSERT_EQ(Frame(), kStatusOk);
    const std::vector<std::string> ambient = CallsNamed(device, "SetRenderState");
    std::vector<std::string> values;
    for (const std::string& args : ambient) {
        if (args.rfind("Ambient", 0) == 0) values.push_back(args);
    }
    // The last three ambient settings of the frame are the ones checked: two fixed values and then
    // one that puts back the previous ambient.
    ASSERT_GE(values.size(), 3u);
    const size_t n = values.size();
    EXPECT_EQ(values[n - 3], "Ambient, 0x32323232");
    EXPECT_EQ(values[n - 2], "Ambient, 0x96969696");
    uint32_t now = 0;
    device->GetRenderState(gfx::RenderState::Ambient, &now);
    // The value now in force must differ from the second fixed value, which shows the restoring
    // call came after it.
    EXPECT_NE(now, 0x96969696u) << "the ambient in force before is put back";
    // Without a corridor scene the view falls back to just above the origin.
    const Vector3& eye = application.GetCamera().GetEye();
    EXPECT_FLOAT_EQ(eye.x, 0.0f);
    EXPECT_FLOAT_EQ(eye.y, 1.0f);
    EXPECT_FLOAT_EQ(eye.z, -0.03f);
    EXPECT_FLOAT_EQ(application.GetCamera().GetLookAt().y, 2.0f);
}

// The intro's flight begins where the loading corridor's view left off: its first frame looks
// from the same eye in the same direction, along +y, with "Point01" away from the origin.
TEST_F(FrameTest, TheIntroBeginsAtTheLoadingView) {
    // Two helper nodes are placed in one group. Point01 at (2,3,1) is the one the loading view is
    // expected to follow.
    scene3d::GroupDesc frame;
    for (const auto& [name, at] : {std::pair<const char*, scene3d::Vec3>{"Point01", {2.0f, 3.0f, 1.0f}},
                                   {"Point02", {2.0f, 9.0f, 1.5f}}}) {
        scene3d::NodeDesc point;
        point.type = scene3d::kHelper;
        point.name = name;
        point.matrix = scene3d::Translation(at[0], at[1], at[2]);
        frame.nodes.push_back(point);
    }
    scene3d::SceneDesc corridor;
    corridor.groups.push_back(frame);
    // The corridor scene is written to the data folder before Create, so Create finds it and
    // records a corridor scene id.
    folders.WriteExe("DATA/coridor/coridor01.3D", scene3d::WriteScene(corridor));

    Application& application = Created();
    ASSERT_GE(g_CorridorSceneIds[0], 0);
    application.SwitchState(kStateLoading);
    const Camera& camera = application.GetCamera();
    // The starting eye is far from any expected value, so if no loading frame ever records the
    // view, the check below fails.
    Vector3 loadingEye(-100.0f, -100.0f, -100.0f);
    Vector3 loadingLookAt;
    for (int32_t i = 0; i < 60 && application.GetState() == kStateLoading; ++i) {
        ASSERT_EQ(Frame(), kStatusOk);
        // The loop stops before recording once loading has ended, so the stored eye belongs to the
        // last loading frame and not to the intro.
        if (application.GetState() != kStateLoading) break;
        loadingEye = camera.GetEye();
        loadingLookAt = camera.GetLookAt();
    }
    ASSERT_EQ(application.GetState(), kStateGame);
    ASSERT_NE(g_ScreenManager->FindScreen(kScreenAfterLoading), nullptr) << "the intro follows the loading";
    const Vector3 introEye = camera.GetEye();
    const Vector3 introLookAt = camera.GetLookAt();

    const auto expectNear = [](const Vector3& got, const Vector3& want, const char* what) {
        EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
        EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
        EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
    };
    // The eye sits at Point01 plus (0, 1, -0.03): (2,3,1) becomes (2,4,0.97), the same offset as
    // the origin fallback's (0,1,-0.03).
    expectNear(loadingEye, Vector3(2.0f, 4.0f, 0.97f), "the loading eye: just above Point01");
    expectNear(NormalizeVector(loadingLookAt - loadingEye), Vector3(0.0f, 1.0f, 0.0f), "the loading looks along +y");
    // The intro's first camera keeps the last loading eye and direction, so the switch into the
    // intro shows no jump.
    expectNear(introEye, loadingEye, "the intro's first eye");
    expectNear(NormalizeVector(introLookAt - introEye), NormalizeVector(loadingLookAt - loadingEye),
               "the intro's first direction");
    expectNear(camera.GetUp(), Vector3(0.0f, 0.0f, 1.0f), "the intro's up");
}

TEST_F(FrameTest, PaintPresentsTheLastFrameOnlyInAWindow) {
    for (int32_t fullScreen : {0, 1}) {
        // Each pass builds a new application with the full-screen option it is testing, so the
        // paint result depends only on that option.
        g_GameOptions.fullScreen = fullScreen;
        Application& application = Created();
        gfx::Device* device = application.GetDevice();
        device->ClearCallLog();
        application.HandleMessage(application.GetWindow(), MessageKind::Paint, 0, 0);
        // In a window a paint message presents the last frame once. In full screen it presents
        // nothing.
        EXPECT_EQ(Count(device, "Present"), fullScreen == 0 ? 1 : 0) << fullScreen;
    }
}

TEST_F(FrameTest, TheMagnifierIsDrawnIntoItsTextureBeforeTheScene) {
    Application& application = Created();
    application.SwitchState(kStateGame);
    // A 256×256 texture is registered under the name the magnifier uses, and its id is stored in
    // the global so the frame draws into it.
    g_MagnifierTextureId = application.GetTextureManager().AddTexture("MagnifierTexture", 1, -1, nullptr, 0,
                                                                      256, 256, nullptr, 0, 1, 1, 0);
    g_GameWorld->magnifierOn = 1;
    gfx::Device* device = application.GetDevice();
    device->ClearCallLog();
    const int32_t result = Frame();
    // The magnifier flag and texture id are reset before any assertion, so an early exit on a
    // failed assertion cannot leave them set for later tests.
    g_GameWorld->magnifierOn = 0;
    g_MagnifierTextureId = -1;
    ASSERT_EQ(result, kStatusOk);
    const std::vector<std::string> targets = CallsNamed(device, "SetRenderTarget");
    // The frame switches the render target twice, first into the texture and then back, and the
    // two targets must differ.
    ASSERT_EQ(targets.size(), 2u) << "into the texture and back";
    EXPECT_NE(targets[0], targets[1]);
    // The magnifier and the main scene each get their own begin/end scene pair.
    EXPECT_EQ(Count(device, "BeginScene"), 2);
    EXPECT_EQ(Count(device, "EndScene"), 2);
}

// Counts its frames and closes its window after a given number.
class CountingApplication : public Application {
  public:
    int32_t OnAfterFrame(uint32_t time, gfx::Device* device) override {
        // When the count reaches closeAfter, a Close is posted and handled after the frame. The
        // default of -1 is never reached, so the window is never closed.
        if (++frames == closeAfter) platform::PostMessage(GetWindow(), MessageKind::Close);
        return Application::OnAfterFrame(time, device);
    }
    int32_t frames = 0;
    int32_t closeAfter = -1;
};

TEST_F(FrameTest, AnInactiveWindowDrawsNoGameFramesButKeepsDrawingTheLogos) {
    auto& logos = MakeApp<CountingApplication>();
    ASSERT_EQ(logos.Create(), kStatusOk);
    // The window is made inactive before Run. During the logos, frames keep being drawn until the
    // third frame posts Close.
    logos.HandleMessage(logos.GetWindow(), MessageKind::Activate, platform::kActivateInactive, 0);
    logos.closeAfter = 3;
    EXPECT_EQ(logos.Run(), 0);
    EXPECT_EQ(logos.frames, 3);

    auto& game = MakeApp<CountingApplication>();
    ASSERT_EQ(game.Create(), kStatusOk);
    game.SwitchState(kStateGame);
    game.HandleMessage(game.GetWindow(), MessageKind::Activate, platform::kActivateInactive, 0);
    // Close is posted before Run. Since an inactive window in the game draws no frames, the loop
    // ends with a frame count of 0.
    platform::PostMessage(game.GetWindow(), MessageKind::Close);
    EXPECT_EQ(game.Run(), 0);
    EXPECT_EQ(game.frames, 0);
}

TEST_F(FrameTest, AQuitRequestClosesTheWindowAfterTheFrame) {
    Application& application = Created();
    // A quit request lets the frame finish, then closes the window. Run returns 0 and leaves both
    // the window and the device released.
    application.RequestQuit(1);
    EXPECT_EQ(application.Run(), 0);
    EXPECT_EQ(application.GetWindow(), nullptr);
    EXPECT_EQ(application.GetDevice(), nullptr);
}

}  // namespace
