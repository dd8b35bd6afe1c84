// Window lifetime, window and full-screen mode, the system cursor, message boxes, the screen size.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/fullscreen_answers.h"
#include "platform/cp1251.h"
#include "platform/gfx_display.h"
#include "platform/sdl_init.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"

namespace {

using platform::Message;
using platform::MessageKind;
using platform::WindowSize;

// Each test gets a fresh 640 by 480 window. Queued messages are thrown away after creating it and
// after destroying it, so no test sees messages left over from window creation or from an earlier
// test.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = platform::CreateWindow("Vellumora", 640, 480);
        // ASSERT ends SetUp here, so a test body never runs with a null window; SDL's error text
        // is attached to explain why creation failed.
        ASSERT_NE(window, nullptr) << SDL_GetError();
        platform::DiscardMessages();
    }
    void TearDown() override {
        platform::DestroyWindow(window);
        platform::DiscardMessages();
    }

    // Tests that destroy the window themselves set this to nullptr first, so TearDown's
    // DestroyWindow gets null, which DestroySendsDestroyAndDropsQueuedMessages shows does nothing.
    platform::Window* window = nullptr;
};

TEST_F(WindowTest, CreatedWindowHasTheClientSizeAndANativeHandle) {
    EXPECT_TRUE(platform::IsWindow(window));
    EXPECT_EQ(window->ClientSize(), (WindowSize{640, 480}));
    EXPECT_TRUE(window->IsVisible());
    EXPECT_FALSE(window->IsFullscreen());
    ASSERT_NE(window->NativeHandle(), nullptr);
    // The lookup from the native handle must return the very object that owns it.
    EXPECT_EQ(platform::WindowFromNativeHandle(window->NativeHandle()), window);
    // The SDL window underneath is created with the OpenGL flag.
    EXPECT_NE(SDL_GetWindowFlags(static_cast<SDL_Window*>(window->NativeHandle())) & SDL_WINDOW_OPENGL, 0u);
    EXPECT_EQ(window->Title(), "Vellumora");
}

TEST_F(WindowTest, TitleInWindows1251ReachesSdlAsUtf8) {
    // The _cp1251 suffix yields the title as Windows-1251 bytes; CreateWindow must convert them so
    // that SDL holds the same text as UTF-8.
    platform::Window* named = platform::CreateWindow("Книга"_cp1251, 100, 100);
    ASSERT_NE(named, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(static_cast<SDL_Window*>(named->NativeHandle())), "Книга");
    platform::DestroyWindow(named);
}

// No fixture window here: a zero width or a negative height makes CreateWindow return nullptr.
TEST(WindowCreation, RefusesAnEmptySize) {
    EXPECT_EQ(platform::CreateWindow("x", 0, 480), nullptr);
    EXPECT_EQ(platform::CreateWindow("x", 640, -1), nullptr);
}

TEST_F(WindowTest, ClientSizeChangesInWindowMode) {
    EXPECT_TRUE(window->SetClientSize(800, 600));
    EXPECT_EQ(window->ClientSize(), (WindowSize{800, 600}));
    // A refused size returns false and keeps the previous 800 by 600.
    EXPECT_FALSE(window->SetClientSize(0, 600));
    EXPECT_EQ(window->ClientSize(), (WindowSize{800, 600}));
}

// Full screen covers the desktop, whose display mode stays as it is; the window size comes back.
WindowSize DesktopSize() {
    // Zeroed first, so if SDL fails, the EXPECT records the failure and 0 by 0 is returned. EXPECT
    // is used because gtest's ASSERT macros only work in functions returning void.
    SDL_DisplayMode mode = {};
    EXPECT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0) << SDL_GetError();
    return {mode.w, mode.h};
}

TEST_F(WindowTest, FullScreenCoversTheDesktopAndBackRestoresTheSize) {
    ASSERT_TRUE(window->SetFullscreen(true)) << SDL_GetError();
    EXPECT_TRUE(window->IsFullscreen());
    // Full screen keeps the desktop's display mode, so the client size is the desktop size, not
    // the 640 by 480 that was asked for.
    EXPECT_EQ(window->ClientSize(), DesktopSize());

    ASSERT_TRUE(window->SetFullscreen(false)) << SDL_GetError();
    EXPECT_FALSE(window->IsFullscreen());
    EXPECT_EQ(window->ClientSize(), (WindowSize{640, 480}));
}

TEST_F(WindowTest, SizeChangedInFullScreenHoldsInWindowMode) {
    ASSERT_TRUE(window->SetFullscreen(true));
    // Resizing in full screen reports success but only stores the size: the window stays over the
    // desktop, and 800 by 600 takes effect when full screen ends.
    EXPECT_TRUE(window->SetClientSize(800, 600));
    EXPECT_TRUE(window->IsFullscreen());
    EXPECT_EQ(window->ClientSize(), DesktopSize());
    ASSERT_TRUE(window->SetFullscreen(false));
    EXPECT_EQ(window->ClientSize(), (WindowSize{800, 600}));
    // And back to full screen, over the desktop again.
    ASSERT_TRUE(window->SetFullscreen(true));
    EXPECT_EQ(window->ClientSize(), DesktopSize());
}

// Whatever the window system answers, full screen covers the display or the window stays as it
// was; leaving full screen gives back the window of its size.
TEST_F(WindowTest, FullScreenMadeByHandWhenTheRequestIsIgnoredAndUndoneOnLeaving) {
    // Display 0's bounds give the position a full-screen window must take.
    auto* native = static_cast<SDL_Window*>(window->NativeHandle());
    SDL_Rect display = {};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0) << SDL_GetError();
    // Each entry has a name, an answer that the window system gives while ScopedAnswer lives for
    // that iteration, and whether SetFullscreen(true) must then report success.
    for (const answerfix::Answer& c : answerfix::kAnswers) {
        SCOPED_TRACE(c.name);
        const answerfix::ScopedAnswer answer(c.answer);
        EXPECT_EQ(window->SetFullscreen(true), c.fullScreen);
        EXPECT_EQ(window->IsFullscreen(), c.fullScreen);
        if (c.fullScreen) {
            EXPECT_EQ(window->ClientSize(), DesktopSize());
            // Preset to -1 so that a call that writes nothing cannot pass when the display sits at
            // the origin.
            int x = -1;
            int y = -1;
            SDL_GetWindowPosition(native, &x, &y);
            EXPECT_EQ(x, display.x);
            EXPECT_EQ(y, display.y);
        } else {
            EXPECT_EQ(window->ClientSize(), (WindowSize{640, 480})) << "left as it was";
        }
        // Leaving must succeed and give back 640 by 480 in both branches, so every iteration
        // starts from the same window.
        EXPECT_TRUE(window->SetFullscreen(false));
        EXPECT_FALSE(window->IsFullscreen());
        EXPECT_EQ(window->ClientSize(), (WindowSize{640, 480}));
    }
}

// Starting in full screen covers the desktop regardless of the 800 by 600 that was asked for.
TEST(WindowCreation, CanStartInFullScreen) {
    platform::WindowOptions options;
    options.fullscreen = true;
    platform::Window* window = platform::CreateWindow("full", 800, 600, options);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsFullscreen());
    EXPECT_EQ(window->ClientSize(), DesktopSize());
    platform::DestroyWindow(window);
}

// Only creation is checked: asking for 4 samples per pixel must not make CreateWindow fail on the
// test driver.
TEST(WindowCreation, MultisampledFramebufferIsAvailable) {
    platform::WindowOptions options;
    options.multisampleSamples = 4;
    platform::Window* window = platform::CreateWindow("msaa", 64, 64, options);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    platform::DestroyWindow(window);
}

TEST_F(WindowTest, HideAndShow) {
    window->Hide();
    EXPECT_FALSE(window->IsVisible());
    window->Show();
    EXPECT_TRUE(window->IsVisible());
    Message m;
    // SetUp discarded earlier messages, so the first message polled after Hide and Show must be
    // Paint.
    ASSERT_TRUE(platform::PollMessage(&m));
    EXPECT_EQ(m.kind, MessageKind::Paint) << "a shown window paints";
}

// ---- Destruction and the close sequence ----------------------------------------------------------

TEST_F(WindowTest, DestroySendsDestroyAndDropsQueuedMessages) {
    std::vector<MessageKind> seen;
    // Records every kind the procedure receives; it returns 0 for each.
    window->SetProcedure([&](const Message& m) -> platform::MessageResult {
        seen.push_back(m.kind);
        if (m.kind == MessageKind::Destroy) {
            // DestroyWindow sends Destroy synchronously, while the window still counts as a
            // window, so the procedure can still use m.window.
            EXPECT_TRUE(platform::IsWindow(m.window)) << "still a window while it is told";
            platform::DestroyWindow(m.window);  // ignored: already being destroyed
        }
        return 0;
    });
    // A KeyDown is queued but never dispatched; destroying the window must remove it from the
    // queue.
    platform::PostMessage(window, MessageKind::KeyDown, 65);
    platform::Window* destroyed = window;
    platform::DestroyWindow(window);
    window = nullptr;
    EXPECT_FALSE(platform::IsWindow(destroyed));
    // Only Destroy reached the procedure; the queued key was not delivered during destruction.
    EXPECT_EQ(seen, std::vector<MessageKind>{MessageKind::Destroy});
    Message m;
    EXPECT_FALSE(platform::PollMessage(&m)) << "the queued key died with its window";
    // Dispatching to a destroyed handle returns 0 without calling the old procedure, as the count
    // that stays at one shows.
    EXPECT_EQ(platform::DispatchMessage({destroyed, MessageKind::KeyDown, 65, 0}), 0);
    EXPECT_EQ(seen.size(), 1u);
    platform::DestroyWindow(destroyed);  // a stale handle does nothing
    platform::DestroyWindow(nullptr);
}

TEST_F(WindowTest, CloseThenDestroyThenQuitEndsTheLoop) {
    // The application's own sequence: Close destroys the window from inside its procedure, and
    // Destroy posts the quit.
    std::vector<MessageKind> seen;
    window->SetProcedure([&](const Message& m) -> platform::MessageResult {
        seen.push_back(m.kind);
        if (m.kind == MessageKind::Close) platform::DestroyWindow(m.window);
        if (m.kind == MessageKind::Destroy) platform::PostQuit(0);
        return 0;
    });
    platform::Window* handle = window;
    // The loop is expected to destroy the window, so TearDown gets nullptr.
    window = nullptr;
    SDL_Event quit = {};
    quit.type = SDL_QUIT;  // what SIGTERM turns into
    // SDL_PushEvent returns 1 when the event was queued.
    ASSERT_EQ(SDL_PushEvent(&quit), 1);

    Message m;
    int passes = 0;
    while (platform::WaitMessage(&m) && ++passes < 10) platform::DispatchMessage(m);
    EXPECT_EQ(m.kind, MessageKind::Quit);
    // The SDL quit event reached the procedure as Close, which led to DestroyWindow, then Destroy,
    // then PostQuit.
    EXPECT_EQ(seen, (std::vector<MessageKind>{MessageKind::Close, MessageKind::Destroy}));
    EXPECT_FALSE(platform::IsWindow(handle));
}

TEST_F(WindowTest, DefaultProcedureDestroysOnCloseAndClosesOnAltF4) {
    std::vector<MessageKind> seen;
    window->SetProcedure([&](const Message& m) {
        seen.push_back(m.kind);
        return platform::DefaultWindowProcedure(m);
    });
    // The key data is 1 without kKeyFlagAlt, so F4 alone passes through the default procedure and
    // the window lives on.
    platform::SendMessage(window, MessageKind::SysKeyDown, platform::vk::kF4, 1);  // F4 without Alt
    EXPECT_TRUE(platform::IsWindow(window));
    platform::Window* handle = window;
    window = nullptr;
    // With the Alt flag set, the default procedure turns F4 into Close and Close into destruction,
    // all inside this one SendMessage call.
    platform::SendMessage(handle, MessageKind::SysKeyDown, platform::vk::kF4, 1 | platform::kKeyFlagAlt);
    EXPECT_FALSE(platform::IsWindow(handle));
    EXPECT_EQ(seen, (std::vector<MessageKind>{MessageKind::SysKeyDown, MessageKind::SysKeyDown, MessageKind::Close,
                                              MessageKind::Destroy}));
}

// ---- System cursor -------------------------------------------------------------------------------

// The game's options hide the system cursor while the process starts: bring the counter back to
// where the system starts it (0 with a mouse).
void ResetCursorCounter() {
    while (platform::CursorDisplayCounter() < 0) platform::ShowCursor(true);
    while (platform::CursorDisplayCounter() > 0) platform::ShowCursor(false);
}

// ShowCursor returns the counter after the change, and the cursor, including SDL's, is shown only
// while the counter is 0 or above. For example, from 0, two hides give -2, one show gives -1
// (still hidden), and another show gives 0 (visible).
TEST_F(WindowTest, CursorShowsWhileTheDisplayCounterIsNotNegative) {
    ResetCursorCounter();
    ASSERT_EQ(platform::CursorDisplayCounter(), 0);
    EXPECT_EQ(platform::ShowCursor(false), -1);
    EXPECT_FALSE(platform::IsSystemCursorVisible());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(platform::ShowCursor(false), -2);
    EXPECT_EQ(platform::ShowCursor(true), -1);
    EXPECT_FALSE(platform::IsSystemCursorVisible()) << "hiding twice needs showing twice";
    EXPECT_EQ(platform::ShowCursor(true), 0);
    EXPECT_TRUE(platform::IsSystemCursorVisible());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    // Showing past 0 reaches 1, so one hide afterwards leaves 0 and the cursor stays visible.
    EXPECT_EQ(platform::ShowCursor(true), 1);
    EXPECT_EQ(platform::ShowCursor(false), 0);
    EXPECT_TRUE(platform::IsSystemCursorVisible());
}

TEST(SystemCursor, HiddenBeforeAnyWindowStaysHiddenOnTheNewWindow) {
    ResetCursorCounter();
    ASSERT_EQ(platform::ShowCursor(false), -1);
    platform::Window* window = platform::CreateWindow("cursor", 64, 64);
    ASSERT_NE(window, nullptr);
    // The new window follows the counter set before it existed, so SDL's cursor starts disabled.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(platform::ShowCursor(true), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    platform::DestroyWindow(window);
}

// ---- Message box and screen ----------------------------------------------------------------------

TEST(MessageBox, WithoutADisplayTheTextGoesToStderr) {
    // Tests run on SDL's offscreen driver, which has no visible display, so message boxes fall
    // back to standard error.
    ASSERT_FALSE(platform::HasVisibleDisplay()) << "tests run on the offscreen driver";
    EXPECT_STREQ(platform::VideoDriverName(), "offscreen");
    testing::internal::CaptureStderr();
    platform::ShowMessageBox(nullptr, "Wrong DirectX version...", "Vellumora", platform::MessageBoxIcon::Error);
    platform::ShowMessageBox(nullptr, "Нет устройства"_cp1251, nullptr, platform::MessageBoxIcon::Warning);
    // Each call prints the title, a colon and the text on one line. A null title is printed as
    // Error even with the Warning icon, and Windows-1251 text comes out as UTF-8.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Vellumora: Wrong DirectX version...\nError: Нет устройства\n");
}

TEST(ScreenSize, DesktopModeOrTheTestOverride) {
    // With no override, the size comes from the offscreen driver's desktop mode; a nonzero
    // override replaces it, and 0 by 0 clears it.
    EXPECT_EQ(platform::GetScreenSize(), (WindowSize{1024, 768})) << "the offscreen driver's desktop";
    platform::SetScreenSizeOverride(1920, 1080);
    EXPECT_EQ(platform::GetScreenSize(), (WindowSize{1920, 1080}));
    platform::SetScreenSizeOverride(0, 0);
    EXPECT_EQ(platform::GetScreenSize(), (WindowSize{1024, 768}));
}

// The game asks for the screen size, makes display systems (one per start) and opens and closes
// windows; the video subsystem starts with the first of these and runs to the end of the process,
// so that no start depends on the display accepting a new connection.
TEST(SdlStartUp, VideoStartsOnceAndOutlivesEveryUser) {
    {
        // The first display system in the process starts video; destroying it at the end of this
        // block must leave video running.
        gfx::DisplaySystem first;
        ASSERT_GE(first.GetAdapterCount(), 1u);
        EXPECT_TRUE(first.UnavailableReason().empty());
    }
    ASSERT_TRUE(platform::IsVideoRunning()) << "video outlives the display system";
    // SDL puts its GL settings back to their defaults whenever video starts (no context is made
    // here, so the flag reaches nothing).
    ASSERT_EQ(SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG), 0);
    // Three rounds of a display system, a window and a screen-size query must all reuse the
    // running video subsystem.
    for (int round = 0; round < 3; ++round) {
        gfx::DisplaySystem display;
        EXPECT_GE(display.GetAdapterCount(), 1u);
        platform::Window* window = platform::CreateWindow("video", 64, 64);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        platform::DestroyWindow(window);
        EXPECT_EQ(platform::GetScreenSize(), (WindowSize{1024, 768}));
        EXPECT_TRUE(platform::IsVideoRunning()) << "round " << round;
    }
    int flags = 0;
    EXPECT_EQ(SDL_GL_GetAttribute(SDL_GL_CONTEXT_FLAGS, &flags), 0);
    EXPECT_EQ(flags, SDL_GL_CONTEXT_DEBUG_FLAG) << "video was started again";
    // Set back to 0 so the debug flag does not carry into later tests.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    // EnsureVideo reports success when video is already running.
    EXPECT_TRUE(platform::EnsureVideo());
}

}  // namespace
