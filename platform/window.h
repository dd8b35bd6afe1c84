#pragma once
// The window system: top-level windows over SDL, the message queue of the application thread, the
// system cursor, message boxes and the screen size.
//
// Windows are owned by the window system and handed out as plain handles (Window*), which stay
// valid until DestroyWindow. All calls belong to one thread, the one that runs the message loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/messages.h"
#include "platform/present_area.h"
#include "platform/sdl_init.h"

namespace platform {

// The function a window hands its messages to (the application's message handler).
using WindowProcedure = std::function<MessageResult(const Message&)>;

struct WindowOptions {
    bool fullscreen = false;
    bool visible = true;
    // The desktop may resize and maximise the window; the picture then fills it with its shape
    // kept.
    bool resizable = false;
    // OpenGL framebuffer of the window, for the graphics device that draws into it.
    int32_t depthBits = 24;
    int32_t stencilBits = 8;
    int32_t multisampleSamples = 0;  // 0: none
};

class Window {
public:
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The SDL_Window*, for the graphics device.
    void* NativeHandle() const { return native; }
    uint32_t Id() const { return id; }
    const std::string& Title() const { return title; }

    void SetProcedure(WindowProcedure procedure);

    // Size of the drawable area in pixels.
    WindowSize ClientSize() const;
    // Changes the size of the drawable area; in full-screen mode the size the window gets back
    // when it leaves full screen.
    bool SetClientSize(int32_t width, int32_t height);

    bool IsFullscreen() const;
    // Full screen over the whole desktop, which keeps its display mode, or back to a window of
    // the client size. When the window system leaves the full-screen request unanswered (no
    // window manager), the window makes itself full screen: undecorated, at the display's
    // corner, with the display's size. Returns false when that does not hold either; the window
    // is then left as it was.
    bool SetFullscreen(bool fullscreen);

    // The size of the picture the window shows (the back buffer of the device that draws into
    // it); 0 x 0, the default, is the drawable's own size. The picture is shown with its shape
    // kept and centred between black bars, and mouse messages carry picture pixels. In a window
    // a pointer over a bar is outside the client area; in full screen, where the pointer cannot
    // leave the picture, it is at the picture's nearest edge.
    void SetPictureSize(int32_t width, int32_t height);
    // The picture's place in the window as it is now.
    PictureMapping Mapping() const;
    // Where a player points to reach the picture pixel (x, y): a point in window units, as SDL's
    // mouse events carry them.
    WindowPoint PictureToWindow(int32_t x, int32_t y) const { return Mapping().PictureToWindow({x, y}); }

    // Shows the window, brought back when minimised, and raises it.
    void Show();
    void Hide();
    bool IsVisible() const;

    // Asks for one MouseLeave message when the pointer next leaves the client area; the request
    // ends with that message.
    void TrackMouseLeave();
    bool IsTrackingMouseLeave() const { return trackingLeave; }

    // Marks the client area for repainting: one Paint message follows when the queue is empty.
    void Invalidate();

private:
    friend class WindowSystem;
    friend struct std::default_delete<Window>;
    Window() = default;
    ~Window() = default;

    // Full screen made by the window itself; true once the display shows it so.
    bool CoverDisplay();
    // Back to the window of the client size, decorated, in the middle of its display.
    void UncoverDisplay();

    void* native = nullptr;  // SDL_Window*
    uint32_t id = 0;
    std::string title;
    WindowProcedure procedure;
    WindowSize windowedSize;  // the client size asked for, kept across full-screen mode
    WindowSize pictureSize;
    bool coversDisplay = false;  // full screen made by CoverDisplay
    bool destroying = false;
    bool trackingLeave = false;
    bool paintPending = false;
    WParam buttons = 0;  // kMouseFlagLeft / Right / Middle held, as the mouse events reported them
};

// Creates a top-level window (OpenGL capable) with the given client size; null on failure.
Window* CreateWindow(const char* title, int32_t width, int32_t height, const WindowOptions& options = {});

// Sends Destroy to the window's procedure, then destroys the window and drops its queued
// messages. The handle is invalid afterwards. Does nothing for a handle that is not a live window.
void DestroyWindow(Window* window);

// True while the handle is a live window.
bool IsWindow(const Window* window);

// The window that owns an SDL_Window*, or null.
Window* WindowFromNativeHandle(void* native);

// The default handling of a message (what a window does with messages its procedure passes on):
// Close destroys the window, Alt+F4 sends Close, everything else returns 0.
MessageResult DefaultWindowProcedure(const Message& message);

// ---- Message queue -------------------------------------------------------------------------
// Order: messages posted (or injected by tests) first, then a posted quit, then input and window
// events from SDL, then pending paints.

// Takes the next message without waiting; false when there is none.
bool PollMessage(Message* message);

// Waits for the next message; returns false when it is Quit (the message is still stored).
bool WaitMessage(Message* message);

// Calls the procedure of the message's window (the default procedure when it has none) and
// returns its result. Messages without a live window are not dispatched and give 0.
MessageResult DispatchMessage(const Message& message);

// Calls the window's procedure at once, bypassing the queue.
MessageResult SendMessage(Window* window, MessageKind kind, WParam wParam = 0, LParam lParam = 0);

// Appends a message to the queue. Tests inject input this way.
void PostMessage(const Message& message);
void PostMessage(Window* window, MessageKind kind, WParam wParam = 0, LParam lParam = 0);

// Asks the message loop to end: a Quit message with the exit code follows the posted messages.
void PostQuit(int32_t exitCode);

// Forgets every queued message and pending paint, and SDL's queued events (for tests).
void DiscardMessages();

// ---- System cursor -------------------------------------------------------------------------
// The cursor display counter: ShowCursor(true) adds one, ShowCursor(false) takes one away, and
// the system cursor is visible while the counter is 0 or more. Returns the new counter.
int32_t ShowCursor(bool show);
int32_t CursorDisplayCounter();
bool IsSystemCursorVisible();

// ---- Message box ---------------------------------------------------------------------------
enum class MessageBoxIcon { None, Information, Warning, Error };

// Shows a modal message box with an OK button (texts in Windows-1251) over `owner` (or the
// desktop) and returns when it is closed; the other windows take no input meanwhile. SIGTERM and
// SIGINT close it at once and reach the process as they would without the box (SDL's quit event).
// Without a visible display, or where the box cannot be drawn, the text goes to stderr as
// "caption: text" instead.
void ShowMessageBox(Window* owner, const char* text, const char* caption, MessageBoxIcon icon);

// ---- Screen --------------------------------------------------------------------------------
// Size of the desktop in pixels (of the first display); 1024 x 768 when there is no video.
WindowSize GetScreenSize();
// Tests give the screen size; width or height 0 ends the override.
void SetScreenSizeOverride(int32_t width, int32_t height);
// How the display answers full-screen requests, for tests. Ignored: the window system's request
// goes unanswered, as without a window manager, and the window is made full screen by hand.
// Refused: the full screen made by hand does not hold either.
enum class FullscreenAnswer { AsTheDisplayDoes, Ignored, Refused };
void SetFullscreenAnswerForTesting(FullscreenAnswer answer);

// What the window system last reported as going wrong (SDL's own words).
std::string LastWindowSystemError();

}  // namespace platform
