/*
 * Implements windows and the message loop on SDL. A single process-wide WindowSystem owns every
 * Window and turns SDL events into desktop-style messages on an input queue; Poll and Wait hand
 * out posted messages first, then a pending quit, then input, then paint messages. Dispatch calls
 * the window's procedure or DefaultWindowProcedure. Full screen is first asked of SDL, and if the
 * display does not show it within 500 ms, a borderless window covering the display takes its
 * place. Mouse positions are turned into picture pixels through each window's PictureMapping
 * before they are queued.
 */
#include "platform/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/cp1251.h"
#include "platform/desktop_focus.h"
#include "platform/display_connection.h"
#include "platform/key_map.h"
#include "platform/message_box.h"
#include "platform/server_window_size.h"
#include "platform/virtual_keys.h"

namespace platform {

// The one window system of the process: its windows, the message queue of the application thread,
// the cursor display counter and the screen-size override.
class WindowSystem {
public:
    // Every public function reaches the system through here. The static is built on first call,
    // after EnsureSdl's own static, so static destruction in reverse order destroys the windows
    // before SDL quits.
    static WindowSystem& Get() {
        EnsureSdl();  // first, so that SDL is shut down only after this object
        static WindowSystem system;
        return system;
    }

    // Only the native windows are destroyed at process exit; no Destroy messages are dispatched.
    ~WindowSystem() {
        for (const auto& window : windows) SDL_DestroyWindow(Native(window.get()));
    }

    Window* Create(const char* title, int32_t width, int32_t height, const WindowOptions& options);
    void Destroy(Window* window);
    // A linear search over the owned windows. A pointer to a destroyed window is no longer found,
    // so Dispatch and Destroy ignore it.
    bool IsLive(const Window* window) const {
        return window != nullptr &&
               std::any_of(windows.begin(), windows.end(), [&](const auto& w) { return w.get() == window; });
    }
    // Null never matches, so a window whose native handle was cleared during Destroy is not
    // returned.
    Window* FromNative(void* native) const {
        for (const auto& w : windows) {
            if (w->native == native && native != nullptr) return w.get();
        }
        return nullptr;
    }

    bool Poll(Message* message);
    bool Wait(Message* message);
    MessageResult Dispatch(const Message& message);
    void Post(const Message& message) { posted.push_back(message); }
    // Only the latest code survives: two calls before the loop takes the quit give one Quit
    // message carrying the second code.
    void PostQuit(int32_t exitCode) {
        quitPending = true;
        quitCode = exitCode;
    }
    void Discard();

    // The counter starts at 0, which shows the cursor; each show adds 1 and each hide takes 1. For
    // example, two hides and one show leave -1, and the cursor stays hidden.
    int32_t ShowCursor(bool show) {
        cursorCounter += show ? 1 : -1;
        ApplyCursor();
        return cursorCounter;
    }
    int32_t CursorCounter() const { return cursorCounter; }
    // Does nothing before video runs. Create calls it again, so a count set earlier takes effect
    // on the first window.
    void ApplyCursor() const {
        if (IsVideoRunning()) SDL_ShowCursor(cursorCounter >= 0 ? SDL_ENABLE : SDL_DISABLE);
    }

    // When both sides are above zero, this replaces the desktop size in GetScreenSize; a zero size
    // means no override.
    WindowSize screenOverride;
    FullscreenAnswer fullscreenAnswer = FullscreenAnswer::AsTheDisplayDoes;  // test hook

private:
    // Remembers whether SDL started: without it Poll pumps no events and Wait ends with Quit.
    WindowSystem() : sdlReady(EnsureSdl()) { SetDisplayLostHandler(&WindowSystem::CloseOnDisplayLoss); }

    // The display is gone: the main window is closed as its close box closes it, so that the
    // application saves and shuts down; the windows themselves are only forgotten.
    static void CloseOnDisplayLoss() {
        WindowSystem& system = Get();
        if (Window* window = system.MainWindow(); window != nullptr && !window->destroying)
            system.Dispatch({window, MessageKind::Close, 0, 0});
    }

    // Valid until Destroy clears window->native.
    static SDL_Window* Native(const Window* window) { return static_cast<SDL_Window*>(window->native); }

    bool TakeReady(Message* message);
    void Translate(const SDL_Event& event);
    void TranslateWindowEvent(const SDL_WindowEvent& event);
    void TranslateKey(const SDL_KeyboardEvent& event);
    void TranslateText(const SDL_TextInputEvent& event);
    void TranslateMouseButton(const SDL_MouseButtonEvent& event);
    // Input without a receiving window (no window exists) is dropped.
    void Queue(Window* window, MessageKind kind, WParam wParam = 0, LParam lParam = 0) {
        if (window != nullptr) input.push_back({window, kind, wParam, lParam});
    }

    Window* FindById(uint32_t id) const {
        for (const auto& w : windows) {
            // Id 0 never matches, so events that name no window fall back to the main window
            // through InputWindow.
            if (w->id == id && id != 0) return w.get();
        }
        return nullptr;
    }
    // The window that receives input and the system's quit: the first one created.
    Window* MainWindow() const { return windows.empty() ? nullptr : windows.front().get(); }
    // Keyboard, text and mouse events for unknown ids go to the main window; the result is null
    // only when no window exists.
    Window* InputWindow(uint32_t id) const {
        Window* window = FindById(id);
        return window != nullptr ? window : MainWindow();
    }
    // A pointer position in window units to the picture pixel under it. In a window, false when
    // it lies outside the client area (a bar beside the picture counts as outside), where the
    // window gets no mouse messages; in full screen a pointer off the picture is at its nearest
    // edge.
    static bool ToPicturePixel(const Window* window, int32_t x, int32_t y, LParam* point);
    static WParam ModifierFlags();

    // Fixed at construction: a process where SDL did not start never pumps events.
    bool sdlReady = false;
    std::vector<std::unique_ptr<Window>> windows;
    // Messages from PostMessage; TakeReady serves them before a quit and before translated input.
    std::deque<Message> posted;
    // Messages translated from SDL events, in arrival order.
    std::deque<Message> input;
    // A pending quit is a flag rather than a queued message, so repeated PostQuit calls give one
    // Quit.
    bool quitPending = false;
    int32_t quitCode = 0;
    int32_t cursorCounter = 0;
};

namespace {

// Buttons other than left, right and middle give 0, and TranslateMouseButton drops them.
WParam ButtonFlag(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return kMouseFlagLeft;
        case SDL_BUTTON_RIGHT: return kMouseFlagRight;
        case SDL_BUTTON_MIDDLE: return kMouseFlagMiddle;
        default: return 0;
    }
}

// Turns SDL's held-button mask into message flags. It is used when the pointer enters a window, so
// buttons pressed outside it show in later move messages.
WParam ButtonFlagsFromSdl(uint32_t state) {
    WParam flags = 0;
    if ((state & SDL_BUTTON_LMASK) != 0) flags |= kMouseFlagLeft;
    if ((state & SDL_BUTTON_RMASK) != 0) flags |= kMouseFlagRight;
    if ((state & SDL_BUTTON_MMASK) != 0) flags |= kMouseFlagMiddle;
    return flags;
}

// Alt alone (not as part of AltGr or Ctrl+Alt) makes keys and characters "system" ones.
SDL_Window* AsSdl(void* native) { return static_cast<SDL_Window*>(native); }

// KMOD_LALT alone gives true; KMOD_LALT with KMOD_LCTRL, or KMOD_MODE, gives false.
bool AltOnly(uint32_t modifiers) {
    return (modifiers & KMOD_ALT) != 0 && (modifiers & (KMOD_CTRL | KMOD_MODE)) == 0;
}

// Where the display server has a window's client area; SDL's own record off X11.
struct ServerPlace {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const ServerPlace&) const = default;
};

// Prefers the X server's answer, because SDL may report a requested size as granted. Off X11 it
// uses SDL's own position and size.
ServerPlace PlaceOf(SDL_Window* window) {
    ServerPlace place;
    if (ServerWindowGeometry(window, &place.x, &place.y, &place.width, &place.height)) return place;
    SDL_GetWindowPosition(window, &place.x, &place.y);
    SDL_GetWindowSize(window, &place.width, &place.height);
    return place;
}

// Asks the display again until the window shows as wanted; false when it still does not after
// a while (no window manager acted, or one refused).
template <typename Shown>
bool DisplayShows(Shown shown) {
    // Asks every 10 ms for at most 500 ms, so a display that never answers blocks the caller about
    // half a second. The unsigned subtraction stays correct if the tick counter wraps.
    constexpr uint32_t kPatienceMs = 500;
    const uint32_t start = SDL_GetTicks();
    for (;;) {
        if (shown()) return true;
        if (SDL_GetTicks() - start >= kPatienceMs) return false;
        SDL_Delay(10);
    }
}

// After the window system's full-screen request: true once the window really has the size SDL
// gives it.
bool FullscreenTookEffect(SDL_Window* window) {
    // Compares only the size, not the position: a full-screen request counts as done once the
    // server's client size matches SDL's.
    return DisplayShows([&] {
        WindowSize believed;
        SDL_GetWindowSize(window, &believed.width, &believed.height);
        const ServerPlace real = PlaceOf(window);
        return real.width == believed.width && real.height == believed.height;
    });
}

}  // namespace

// ---- Windows ---------------------------------------------------------------------------------

Window* WindowSystem::Create(const char* title, int32_t width, int32_t height, const WindowOptions& options) {
    // A size of zero or below fails before video is started or anything is created.
    if (width <= 0 || height <= 0) return nullptr;
    std::unique_ptr<Window> window(new Window());
    if (!EnsureVideo()) return nullptr;
    window->title = title != nullptr ? title : "";
    window->windowedSize = {width, height};

    // GL attributes apply to the next window SDL creates, so they are set just before
    // SDL_CreateWindow. Multisampling is asked for only above one sample: 4 gives buffers 1 and
    // samples 4, while 1 gives 0 and 0.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, options.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, options.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, options.multisampleSamples > 1 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, options.multisampleSamples > 1 ? options.multisampleSamples : 0);
    const uint32_t flags = SDL_WINDOW_OPENGL | (options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN) |
                           (options.resizable ? SDL_WINDOW_RESIZABLE : 0);
    // The title is kept in CP1251 and converted to UTF-8 only for SDL.
    const std::string utf8Title = cp1251::ToUtf8(window->title);
    SDL_Window* native = SDL_CreateWindow(utf8Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          width, height, flags);
    if (native == nullptr) return nullptr;
    // Pins the GL libraries that creating this OpenGL window may have loaded.
    KeepGlLibrariesLoaded();
    window->native = native;
    window->id = SDL_GetWindowID(native);
    // A visible window gets a Paint from Poll once the queues are empty; a hidden one waits for
    // Show.
    window->paintPending = options.visible;
    // Full screen is requested after windowedSize and native are set, because SetFullscreen and
    // its fallback use both.
    if (options.fullscreen) window->SetFullscreen(true);
    // Text input must be on for SDL to send the TEXTINPUT events that become Char messages.
    SDL_StartTextInput();
    ApplyCursor();
    // Appended last, so the first window created stays MainWindow while it lives.
    windows.push_back(std::move(window));
    return windows.back().get();
}

void WindowSystem::Destroy(Window* window) {
    // The destroying flag stops a second call made during the Destroy message, or from the Close
    // on display loss, from running.
    if (!IsLive(window) || window->destroying) return;
    window->destroying = true;
    // Dispatched while the window is still live and still has its native handle, so its procedure
    // can use both.
    Dispatch({window, MessageKind::Destroy, 0, 0});
    const auto forWindow = [&](const Message& m) { return m.window == window; };
    // Drops every queued message naming this window, so none is handed out after it is freed
    // below.
    posted.erase(std::remove_if(posted.begin(), posted.end(), forWindow), posted.end());
    input.erase(std::remove_if(input.begin(), input.end(), forWindow), input.end());
    KeepGlLibrariesLoaded();  // the driver a context on this window loaded
    // With the display gone, SDL would wait forever for the server's answer.
    if (!IsDisplayLost()) SDL_DestroyWindow(Native(window));
    window->native = nullptr;
    // The Window object is freed here. From then on IsLive and FromNative no longer know the
    // pointer.
    std::erase_if(windows, [&](const auto& w) { return w.get() == window; });
}

void Window::SetProcedure(WindowProcedure newProcedure) { procedure = std::move(newProcedure); }

WindowSize Window::ClientSize() const {
    WindowSize size;
    // Pixels, which can differ from the window units used by SDL_GetWindowSize; 0 x 0 without a
    // native window.
    if (native != nullptr) SDL_GetWindowSizeInPixels(AsSdl(native), &size.width, &size.height);
    return size;
}

bool Window::SetClientSize(int32_t width, int32_t height) {
    if (native == nullptr || width <= 0 || height <= 0) return false;
    // Recorded even in full screen; leaving full screen restores this size.
    windowedSize = {width, height};
    // A full-screen window keeps the desktop's size; this one comes back when it leaves.
    if (!IsFullscreen()) SDL_SetWindowSize(AsSdl(native), width, height);
    return true;
}

bool Window::IsFullscreen() const {
    if (native == nullptr) return false;
    // True under SDL's own full-screen flag or under the covering fallback.
    return coversDisplay || (SDL_GetWindowFlags(AsSdl(native)) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool Window::SetFullscreen(bool fullscreen) {
    if (native == nullptr) return false;
    auto* sdlWindow = AsSdl(native);
    if (!fullscreen) {
        if (coversDisplay) {
            UncoverDisplay();
            return true;
        }
        // Leaves SDL's full screen, then puts back the size recorded before it.
        if (SDL_SetWindowFullscreen(sdlWindow, 0) != 0) return false;
        SDL_SetWindowSize(sdlWindow, windowedSize.width, windowedSize.height);
        return true;
    }
    // Already full screen, by either route: nothing to do.
    if (IsFullscreen()) return true;
    // The test hook can skip SDL's request; then only covering the display is tried.
    if (WindowSystem::Get().fullscreenAnswer == FullscreenAnswer::AsTheDisplayDoes &&
        SDL_SetWindowFullscreen(sdlWindow, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
        if (FullscreenTookEffect(sdlWindow)) return true;
        // Nothing answered: back to the window it still is.
        SDL_SetWindowFullscreen(sdlWindow, 0);
        SDL_SetWindowSize(sdlWindow, windowedSize.width, windowedSize.height);
    }
    // Fallback: a borderless window over the display's bounds. If that is not shown either,
    // borders and windowed size come back and the result is false.
    if (CoverDisplay()) return true;
    UncoverDisplay();
    return false;
}

bool Window::CoverDisplay() {
    auto* sdlWindow = AsSdl(native);
    SDL_Rect display = {};
    // An unknown display index (below 0) is taken as display 0.
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(sdlWindow), 0), &display) != 0) return false;
    // Set before the wait, so a failed cover is undone through UncoverDisplay in SetFullscreen.
    coversDisplay = true;
    SDL_SetWindowBordered(sdlWindow, SDL_FALSE);
    SDL_SetWindowPosition(sdlWindow, display.x, display.y);
    SDL_SetWindowSize(sdlWindow, display.w, display.h);
    SDL_RaiseWindow(sdlWindow);
    const ServerPlace wanted{display.x, display.y, display.w, display.h};
    // Refused fails without waiting. Otherwise it succeeds only once the server shows the exact
    // display rectangle.
    return WindowSystem::Get().fullscreenAnswer != FullscreenAnswer::Refused &&
           DisplayShows([&] { return PlaceOf(sdlWindow) == wanted; });
}

void Window::UncoverDisplay() {
    auto* sdlWindow = AsSdl(native);
    coversDisplay = false;
    SDL_SetWindowBordered(sdlWindow, SDL_TRUE);
    SDL_SetWindowSize(sdlWindow, windowedSize.width, windowedSize.height);
    const int display = std::max(SDL_GetWindowDisplayIndex(sdlWindow), 0);
    // Centred on the display the window is on, with the same fallback to display 0.
    SDL_SetWindowPosition(sdlWindow, SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display));
}

void Window::SetPictureSize(int32_t width, int32_t height) {
    // A side of zero or below clears the picture size to 0 x 0.
    pictureSize = (width > 0 && height > 0) ? WindowSize{width, height} : WindowSize{};
}

PictureMapping Window::Mapping() const {
    if (native == nullptr) return {};
    WindowSize units;
    SDL_GetWindowSize(AsSdl(native), &units.width, &units.height);
    // Combines three sizes: the picture, the client area in pixels, and the window in SDL units,
    // which are the units of pointer positions in events.
    return PictureMapping(pictureSize, ClientSize(), units);
}

void Window::Show() {
    if (native == nullptr) return;
    auto* sdlWindow = AsSdl(native);
    SDL_ShowWindow(sdlWindow);
    // Showing alone does not undo a minimise, so a minimised window is restored before it is
    // raised.
    if ((SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_MINIMIZED) != 0) SDL_RestoreWindow(sdlWindow);
    SDL_RaiseWindow(sdlWindow);
    // A freshly shown window asks for a Paint.
    paintPending = true;
}

void Window::Hide() {
    if (native != nullptr) SDL_HideWindow(AsSdl(native));
}

bool Window::IsVisible() const {
    // Reports SDL's shown flag, which Hide clears.
    return native != nullptr && (SDL_GetWindowFlags(AsSdl(native)) & SDL_WINDOW_SHOWN) != 0;
}

// Armed once: the next pointer exit queues one MouseLeave and disarms it.
void Window::TrackMouseLeave() { trackingLeave = true; }

void Window::Invalidate() { paintPending = true; }

// ---- Messages --------------------------------------------------------------------------------

bool WindowSystem::TakeReady(Message* message) {
    // Order: posted, then quit, then input. A quit waits behind posted messages but overtakes
    // input already translated.
    if (!posted.empty()) {
        *message = posted.front();
        posted.pop_front();
        return true;
    }
    if (quitPending) {
        quitPending = false;
        *message = {nullptr, MessageKind::Quit, static_cast<WParam>(static_cast<intptr_t>(quitCode)), 0};
        return true;
    }
    if (!input.empty()) {
        *message = input.front();
        input.pop_front();
        return true;
    }
    return false;
}

bool WindowSystem::Poll(Message* message) {
    if (TakeReady(message)) return true;
    if (sdlReady) {
        SDL_Event event;
        while (input.empty() && !quitPending && SDL_PollEvent(&event) != 0) Translate(event);
        if (TakeReady(message)) return true;
    }
    // Paint comes only when nothing else is ready: one window per call, in creation order, each
    // flag cleared as it is handed out.
    for (const auto& window : windows) {
        if (window->paintPending) {
            window->paintPending = false;
            *message = {window.get(), MessageKind::Paint, 0, 0};
            return true;
        }
    }
    return false;
}

bool WindowSystem::Wait(Message* message) {
    for (;;) {
        // False only for Quit, and the message is still filled in.
        if (Poll(message)) return message->kind != MessageKind::Quit;
        if (!sdlReady) {
            // Nothing can ever arrive: end the loop rather than hang.
            *message = {nullptr, MessageKind::Quit, 0, 0};
            return false;
        }
        SDL_Event event;
        // If SDL_WaitEvent fails, the loop pauses 10 ms and tries again instead of spinning.
        if (SDL_WaitEvent(&event) != 0) {
            Translate(event);
        } else {
            SDL_Delay(10);
        }
    }
}

MessageResult WindowSystem::Dispatch(const Message& message) {
    // Messages for windows that are not live, including Quit with its null window, return 0
    // without a call.
    if (!IsLive(message.window)) return 0;
    // A copy: the procedure may destroy its own window.
    const WindowProcedure procedure = message.window->procedure;
    if (procedure) return procedure(message);
    return DefaultWindowProcedure(message);
}

void WindowSystem::Discard() {
    // Drops everything pending: queued messages, a pending quit, paints, and the events still in
    // SDL's own queue.
    posted.clear();
    input.clear();
    quitPending = false;
    for (const auto& window : windows) window->paintPending = false;
    if (sdlReady) {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
}

WParam WindowSystem::ModifierFlags() {
    const SDL_Keymod modifiers = SDL_GetModState();
    WParam flags = 0;
    if ((modifiers & KMOD_SHIFT) != 0) flags |= kMouseFlagShift;
    if ((modifiers & KMOD_CTRL) != 0) flags |= kMouseFlagControl;
    return flags;
}

bool WindowSystem::ToPicturePixel(const Window* window, int32_t x, int32_t y, LParam* point) {
    WindowPoint pixel;
    const PictureMapping mapping = window->Mapping();
    // Full screen clamps an off-picture pointer to the nearest edge; in a window such a position
    // yields no message.
    const bool onPicture = window->IsFullscreen() ? mapping.NearestPicturePixel({x, y}, &pixel)
                                                  : mapping.WindowToPicture({x, y}, &pixel);
    if (!onPicture) return false;
    *point = MakePointParam(pixel.x, pixel.y);
    return true;
}

void WindowSystem::Translate(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            // The session ends, SIGTERM or SIGINT: close the game as its close box does.
            if (Window* window = MainWindow(); window != nullptr) {
                // Goes through the input queue as a Close, so without a procedure that handles it
                // DefaultWindowProcedure destroys the window.
                Queue(window, MessageKind::Close);
            } else {
                // With no window left, a Quit with exit code 0 ends the loop.
                PostQuit(0);
            }
            break;
        case SDL_WINDOWEVENT: TranslateWindowEvent(event.window); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: TranslateKey(event.key); break;
        case SDL_TEXTINPUT: TranslateText(event.text); break;
        case SDL_MOUSEMOTION: {
            Window* window = InputWindow(event.motion.windowID);
            LParam point = 0;
            if (window == nullptr) break;
            if (ToPicturePixel(window, event.motion.x, event.motion.y, &point)) {
                // wParam carries the held buttons and the Shift and Control flags; lParam carries
                // the picture pixel.
                Queue(window, MessageKind::MouseMove, window->buttons | ModifierFlags(), point);
            } else if (window->trackingLeave) {
                // Onto a bar beside the picture, or past the window's edge (in a window).
                window->trackingLeave = false;
                Queue(window, MessageKind::MouseLeave);
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: TranslateMouseButton(event.button); break;
        case SDL_MOUSEWHEEL: {
            Window* window = InputWindow(event.wheel.windowID);
            LParam point = 0;
            int32_t steps = event.wheel.y;
            // Flipped wheels report reversed steps, so the sign is turned back to match the
            // physical motion.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
            if (window != nullptr && steps != 0 &&
                ToPicturePixel(window, event.wheel.mouseX, event.wheel.mouseY, &point)) {
                // Steps of -2 give -2 * kWheelDelta stored as a 16-bit two's-complement value in
                // the high word of wParam; the button and modifier flags fill the low bits.
                const auto delta = static_cast<uint16_t>(static_cast<int16_t>(steps * kWheelDelta));
                Queue(window, MessageKind::MouseWheel,
                      (WParam{delta} << 16) | window->buttons | ModifierFlags(), point);
            }
            break;
        }
        default: break;
    }
}

void WindowSystem::TranslateWindowEvent(const SDL_WindowEvent& event) {
    Window* window = FindById(event.windowID);
    if (window == nullptr) return;
    switch (event.event) {
        // Only flags a Paint; Poll produces it once nothing else is ready.
        case SDL_WINDOWEVENT_EXPOSED: window->paintPending = true; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: Queue(window, MessageKind::Activate, kActivateActive); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: Queue(window, MessageKind::Activate, kActivateInactive); break;
        case SDL_WINDOWEVENT_ENTER:
            // Buttons pressed or released while the pointer was outside are picked up here.
            window->buttons = ButtonFlagsFromSdl(SDL_GetMouseState(nullptr, nullptr));
            break;
        case SDL_WINDOWEVENT_LEAVE:
            if (window->trackingLeave) {
                window->trackingLeave = false;
                Queue(window, MessageKind::MouseLeave);
            }
            break;
        case SDL_WINDOWEVENT_CLOSE: Queue(window, MessageKind::Close); break;
        default: break;
    }
}

void WindowSystem::TranslateKey(const SDL_KeyboardEvent& event) {
    Window* window = InputWindow(event.windowID);
    if (window == nullptr) return;
    const uint32_t modifiers = event.keysym.mod;
    const uint16_t key = VirtualKeyFromSdl(event.keysym.sym, event.keysym.scancode, modifiers);
    // A key that VirtualKeyFromSdl cannot map gives 0 and sends no message.
    if (key == 0) return;
    const bool down = event.type == SDL_KEYDOWN;
    const bool control = (modifiers & KMOD_CTRL) != 0;
    // Alt or F10 pressed without Control is a system key, as is any key with Alt alone. For
    // example, F10 alone gives SysKeyDown and Ctrl+F10 gives KeyDown.
    const bool system = AltOnly(modifiers) || (!control && (key == vk::kAlt || key == vk::kF10));
    // lParam always has a repeat count of one. A release sets both the was-down and released
    // flags; an auto-repeat sets only was-down.
    LParam lParam = kKeyRepeatCountOne;
    if ((modifiers & KMOD_ALT) != 0) lParam |= kKeyFlagAlt;
    if (!down) {
        lParam |= kKeyFlagWasDown | kKeyFlagReleased;
    } else if (event.repeat != 0) {
        lParam |= kKeyFlagWasDown;
    }
    MessageKind kind = down ? MessageKind::KeyDown : MessageKind::KeyUp;
    if (system) kind = down ? MessageKind::SysKeyDown : MessageKind::SysKeyUp;
    Queue(window, kind, key, lParam);

    // The control characters that text input does not report.
    if (!down || system || control) return;
    // These four keys share their codes with the characters 8, 9, 13 and 27, so the key code is
    // sent as the character.
    if (key == vk::kBackspace || key == vk::kTab || key == vk::kEnter || key == vk::kEscape) {
        Queue(window, MessageKind::Char, key, lParam);
    }
}

void WindowSystem::TranslateText(const SDL_TextInputEvent& event) {
    Window* window = InputWindow(event.windowID);
    if (window == nullptr) return;
    // The modifier state when the text arrives decides between SysChar and Char.
    const MessageKind kind = AltOnly(SDL_GetModState()) ? MessageKind::SysChar : MessageKind::Char;
    // Bounded by the event's buffer, so the length stops at its end even without a terminator.
    const std::string_view utf8(event.text, strnlen(event.text, sizeof(event.text)));
    const std::string text = cp1251::FromUtf8(utf8);
    // One message per byte of the CP1251 text, unsigned so bytes above 127 stay positive.
    for (const char c : text) Queue(window, kind, static_cast<unsigned char>(c), kKeyRepeatCountOne);
}

void WindowSystem::TranslateMouseButton(const SDL_MouseButtonEvent& event) {
    Window* window = InputWindow(event.windowID);
    if (window == nullptr) return;
    const WParam flag = ButtonFlag(event.button);
    // Buttons without a flag, such as the side buttons, produce no message and no state change.
    if (flag == 0) return;
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    // Without a window manager a click gives the window the keyboard, as a manager would: no
    // other program can leave the game unreachable.
    // (The server is asked: SDL reports a focus change only a moment after it happened.)
    auto* sdlWindow = AsSdl(window->native);
    if (down && KeyboardFocusHolder(sdlWindow) != X11WindowId(sdlWindow) && IsUnmanagedX11Display(sdlWindow))
        SDL_SetWindowInputFocus(sdlWindow);
    // The held-button state changes even when the click is off the picture, so later moves report
    // the right buttons.
    if (down) {
        window->buttons |= flag;
    } else {
        window->buttons &= ~flag;
    }
    LParam point = 0;
    if (!ToPicturePixel(window, event.x, event.y, &point)) return;
    MessageKind kind = MessageKind::None;
    switch (event.button) {
        case SDL_BUTTON_LEFT: kind = down ? MessageKind::LeftButtonDown : MessageKind::LeftButtonUp; break;
        case SDL_BUTTON_RIGHT: kind = down ? MessageKind::RightButtonDown : MessageKind::RightButtonUp; break;
        // Only the middle button reaches the default, since ButtonFlag let through no other.
        default: kind = down ? MessageKind::MiddleButtonDown : MessageKind::MiddleButtonUp; break;
    }
    Queue(window, kind, window->buttons | ModifierFlags(), point);
}

// ---- Public functions ------------------------------------------------------------------------

Window* CreateWindow(const char* title, int32_t width, int32_t height, const WindowOptions& options) {
    return WindowSystem::Get().Create(title, width, height, options);
}

void DestroyWindow(Window* window) { WindowSystem::Get().Destroy(window); }

bool IsWindow(const Window* window) { return WindowSystem::Get().IsLive(window); }

Window* WindowFromNativeHandle(void* native) { return WindowSystem::Get().FromNative(native); }

MessageResult DefaultWindowProcedure(const Message& message) {
    switch (message.kind) {
        // Close destroys the window unless the window's own procedure handles Close itself.
        case MessageKind::Close: DestroyWindow(message.window); break;
        case MessageKind::SysKeyDown:
            if (message.wParam == vk::kF4 && (message.lParam & kKeyFlagAlt) != 0) {
                // Alt+F4 arrives as a system key-down with the Alt flag. It is sent straight to
                // the procedure, not queued.
                SendMessage(message.window, MessageKind::Close);
            }
            break;
        default: break;
    }
    return 0;
}

bool PollMessage(Message* message) { return WindowSystem::Get().Poll(message); }

bool WaitMessage(Message* message) { return WindowSystem::Get().Wait(message); }

MessageResult DispatchMessage(const Message& message) { return WindowSystem::Get().Dispatch(message); }

MessageResult SendMessage(Window* window, MessageKind kind, WParam wParam, LParam lParam) {
    return WindowSystem::Get().Dispatch({window, kind, wParam, lParam});
}

void PostMessage(const Message& message) { WindowSystem::Get().Post(message); }

void PostMessage(Window* window, MessageKind kind, WParam wParam, LParam lParam) {
    WindowSystem::Get().Post({window, kind, wParam, lParam});
}

void PostQuit(int32_t exitCode) { WindowSystem::Get().PostQuit(exitCode); }

void DiscardMessages() { WindowSystem::Get().Discard(); }

int32_t ShowCursor(bool show) { return WindowSystem::Get().ShowCursor(show); }

int32_t CursorDisplayCounter() { return WindowSystem::Get().CursorCounter(); }

bool IsSystemCursorVisible() { return WindowSystem::Get().CursorCounter() >= 0; }

void ShowMessageBox(Window* owner, const char* text, const char* caption, MessageBoxIcon icon) {
    // A null caption becomes "Error".
    const std::string utf8Caption = cp1251::ToUtf8(caption != nullptr ? caption : "Error");
    // With the display gone the text goes to stderr, as without one.
    if (HasVisibleDisplay() && !IsDisplayLost()) {
        // An owner that is no longer a window gives a box without a parent.
        void* parent = IsWindow(owner) ? owner->NativeHandle() : nullptr;
        const BoxEnd end = RunMessageBox(parent, text != nullptr ? text : "", utf8Caption, icon);
        // The box showed the cursor for itself: the counter's state comes back.
        WindowSystem::Get().ApplyCursor();
        // A box that could not be shown falls through to stderr.
        if (end != BoxEnd::NotShown) return;
    }
    std::fprintf(stderr, "%s: %s\n", utf8Caption.c_str(), cp1251::ToUtf8(text != nullptr ? text : "").c_str());
    std::fflush(stderr);
}

WindowSize GetScreenSize() {
    const WindowSize& override = WindowSystem::Get().screenOverride;
    // An override set through SetScreenSizeOverride wins over the desktop.
    if (override.width > 0 && override.height > 0) return override;
    SDL_DisplayMode mode = {};
    // Otherwise the desktop mode of display 0; if video does not start or the mode reads as empty,
    // 1024 x 768.
    if (EnsureVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
        return {mode.w, mode.h};
    }
    return {1024, 768};
}

void SetScreenSizeOverride(int32_t width, int32_t height) {
    // A side of zero or below removes the override.
    WindowSystem::Get().screenOverride = (width > 0 && height > 0) ? WindowSize{width, height} : WindowSize{};
}

void SetFullscreenAnswerForTesting(FullscreenAnswer answer) { WindowSystem::Get().fullscreenAnswer = answer; }

std::string LastWindowSystemError() {
    const char* error = SDL_GetError();
    // SDL's last message for any failure, not just window creation.
    return error != nullptr ? error : "";
}

const char* MessageKindName(MessageKind kind) {
    switch (kind) {
        case MessageKind::None: return "None";
        case MessageKind::Destroy: return "Destroy";
        case MessageKind::Activate: return "Activate";
        case MessageKind::Paint: return "Paint";
        case MessageKind::Close: return "Close";
        case MessageKind::Quit: return "Quit";
        case MessageKind::KeyDown: return "KeyDown";
        case MessageKind::KeyUp: return "KeyUp";
        case MessageKind::Char: return "Char";
        case MessageKind::SysKeyDown: return "SysKeyDown";
        case MessageKind::SysKeyUp: return "SysKeyUp";
        case MessageKind::SysChar: return "SysChar";
        case MessageKind::MouseMove: return "MouseMove";
        case MessageKind::LeftButtonDown: return "LeftButtonDown";
        case MessageKind::LeftButtonUp: return "LeftButtonUp";
        case MessageKind::RightButtonDown: return "RightButtonDown";
        case MessageKind::RightButtonUp: return "RightButtonUp";
        case MessageKind::MiddleButtonDown: return "MiddleButtonDown";
        case MessageKind::MiddleButtonUp: return "MiddleButtonUp";
        case MessageKind::MouseWheel: return "MouseWheel";
        case MessageKind::MouseLeave: return "MouseLeave";
    }
    // Reached only for values outside the enumeration.
    return "Unknown";
}

}  // namespace platform
