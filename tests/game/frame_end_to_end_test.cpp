// The application end to end on the offscreen video driver with the OpenGL device: in-process
// runs through the logos into the loading and the game, a logo read back from the back buffer,
// a device reset on the real device, and the real executable closed by SIGTERM.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/application.h"
#include "core/game_options.h"
#include "fixtures/app_fixture.h"
#include "fixtures/temp_dir.h"
#include "fixtures/texture_files.h"
#include "flow/game_flow.h"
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
    // The logo is stretched over the back buffer: red on the left half, blue on the right.
    EXPECT_TRUE(near(width / 4, height / 2, 0xD02010u)) << std::hex << argb[height / 2 * width + width / 4];
    EXPECT_TRUE(near(width * 3 / 4, height / 2, 0x1040E0u))
        << std::hex << argb[height / 2 * width + width * 3 / 4];
    EXPECT_TRUE(near(2, 2, 0xD02010u));
    EXPECT_TRUE(near(width - 3, height - 3, 0x1040E0u));

    // At the end of its fade-out nearly nothing of it is left on the black clear colour.
    for (int32_t i = 30; i < 87; ++i) ASSERT_EQ(Frame(40), kStatusOk);
    ASSERT_EQ(application.GetDevice()->ReadBackBuffer(&argb, &width, &height), gfx::kOk);
    EXPECT_TRUE(near(width / 4, height / 2, 0x040000u)) << std::hex << argb[height / 2 * width + width / 4];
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
    gfx::Device* windowed = application.GetDevice();
    ASSERT_EQ(application.SetFullscreen(1), kStatusOk);
    EXPECT_NE(application.GetDevice(), nullptr);
    EXPECT_EQ(application.IsFullscreen(), 1);
    EXPECT_EQ(application.GetDevice()->GetPresentParameters().windowed, 0);
    EXPECT_EQ(application.GetState(), kStateLoading) << "from the logos the loading starts again";
    ASSERT_EQ(Frame(), kStatusOk);
    ASSERT_EQ(application.SetFullscreen(0), kStatusOk);
    EXPECT_EQ(application.IsFullscreen(), 0);
    EXPECT_EQ(application.GetDevice()->GetPresentParameters().windowed, 1);
    EXPECT_NE(application.GetDevice(), windowed);
    int32_t fullScreen = -1;
    application.GetDisplaySettings(&fullScreen, nullptr, nullptr, nullptr);
    EXPECT_EQ(fullScreen, 0);
    EXPECT_EQ(g_GameOptions.fullScreen, 0) << "the new choice is stored in the options";
    for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(Frame(), kStatusOk);
}

// ---- The executable ----------------------------------------------------------------------

std::filesystem::path GameExecutable() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return self.parent_path().parent_path() / "vellumora";
}

struct GameRun {
    int exitCode = -1;
    std::string errors;
};

// Starts the game with the environment changes, sends SIGTERM after the delay (none for -1) and
// waits for it to end (killed after 60 s).
GameRun RunGameProcess(const std::vector<std::pair<std::string, std::string>>& env,
                       int32_t terminateAfterMs) {
    GameRun run;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return run;
    const std::string path = GameExecutable().string();
    const pid_t child = ::fork();
    if (child < 0) return run;
    if (child == 0) {
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
        ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    const auto start = std::chrono::steady_clock::now();
    bool terminated = false;
    int status = 0;
    char buffer[512];
    for (;;) {
        ssize_t n = 0;
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
            run.errors.append(buffer, static_cast<size_t>(n));
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) break;
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        if (!terminated && terminateAfterMs >= 0 && elapsed >= terminateAfterMs) {
            ::kill(child, SIGTERM);
            terminated = true;
        }
        if (elapsed > 60000) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ssize_t n = 0;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        run.errors.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

TEST(GameExecutable, SigtermClosesTheGameCleanlyAndSavesItsSettings) {
    const auto game = GameExecutable();
    if (!std::filesystem::exists(game)) GTEST_SKIP() << "vellumora not built";
    TempDir dir;
    const GameRun run = RunGameProcess({{"XDG_DATA_HOME", (dir.Path() / "xdg").string()},
                                        {"SDL_VIDEODRIVER", "offscreen"},
                                        {"SDL_AUDIODRIVER", "dummy"}},
                                       2500);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "xdg" / "Vellumora" / "data" / "settings.dat"))
        << run.errors;
}

TEST(GameExecutable, WithoutVideoItShowsItsMessageAndEnds) {
    const auto game = GameExecutable();
    if (!std::filesystem::exists(game)) GTEST_SKIP() << "vellumora not built";
    TempDir dir;
    const GameRun run = RunGameProcess({{"XDG_DATA_HOME", (dir.Path() / "xdg").string()},
                                        {"SDL_VIDEODRIVER", "no-such-driver"},
                                        {"SDL_AUDIODRIVER", "dummy"}},
                                       -1);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.errors.find("Vellumora: Wrong DirectX version..."), std::string::npos) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "xdg" / "Vellumora" / "data" / "settings.dat"));
}

}  // namespace
