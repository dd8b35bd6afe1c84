#pragma once
// Window messages: what the window system tells the application, one record per event.
//
// Parameter layouts follow the desktop platform the game was written for, since the game reads them:
// - Activate: low word of wParam 0 = deactivated, 1 = activated.
// - KeyDown / KeyUp / SysKeyDown / SysKeyUp: wParam = virtual-key code (platform/virtual_keys.h);
//   lParam bits 0-15 repeat count (1), bit 29 Alt held, bit 30 key was already down, bit 31 released.
// - Char / SysChar: wParam = one Windows-1251 byte.
// - MouseMove and the button messages: lParam = x | y << 16, client pixels; wParam = the
//   button and modifier flags below, as they are after the event.
// - MouseWheel: high word of wParam = signed wheel delta in multiples of 120, low word = flags;
//   lParam = the pointer position.
// - Quit: wParam = the exit code given to PostQuit.

#include <cstdint>

namespace platform {

class Window;

enum class MessageKind : uint32_t {
    None = 0,
    Destroy,
    Activate,
    Paint,
    Close,
    Quit,
    KeyDown,
    KeyUp,
    Char,
    SysKeyDown,  // a key pressed while Alt is held, Alt itself and F10
    SysKeyUp,
    SysChar,
    MouseMove,
    LeftButtonDown,
    LeftButtonUp,
    RightButtonDown,
    RightButtonUp,
    MiddleButtonDown,
    MiddleButtonUp,
    MouseWheel,
    MouseLeave,
};

using WParam = uintptr_t;
using LParam = intptr_t;
using MessageResult = intptr_t;

struct Message {
    Window* window = nullptr;  // null for Quit
    MessageKind kind = MessageKind::None;
    WParam wParam = 0;
    LParam lParam = 0;
};

// Activate wParam.
constexpr WParam kActivateInactive = 0;
constexpr WParam kActivateActive = 1;

// Mouse wParam flags.
constexpr WParam kMouseFlagLeft = 0x0001;
constexpr WParam kMouseFlagRight = 0x0002;
constexpr WParam kMouseFlagShift = 0x0004;
constexpr WParam kMouseFlagControl = 0x0008;
constexpr WParam kMouseFlagMiddle = 0x0010;

constexpr int32_t kWheelDelta = 120;

// Key lParam bits.
constexpr LParam kKeyRepeatCountOne = 1;
constexpr LParam kKeyFlagAlt = LParam{1} << 29;
constexpr LParam kKeyFlagWasDown = LParam{1} << 30;
constexpr LParam kKeyFlagReleased = static_cast<LParam>(uint32_t{1} << 31);

constexpr uint16_t LowWord(uintptr_t value) { return static_cast<uint16_t>(value & 0xFFFF); }
constexpr uint16_t HighWord(uintptr_t value) { return static_cast<uint16_t>((value >> 16) & 0xFFFF); }
constexpr LParam MakePointParam(int32_t x, int32_t y) {
    return static_cast<LParam>((static_cast<uint32_t>(x) & 0xFFFF) |
                               ((static_cast<uint32_t>(y) & 0xFFFF) << 16));
}
constexpr int32_t PointX(LParam lParam) { return LowWord(static_cast<uintptr_t>(lParam)); }
constexpr int32_t PointY(LParam lParam) { return HighWord(static_cast<uintptr_t>(lParam)); }

// Diagnostic name of a kind ("KeyDown").
const char* MessageKindName(MessageKind kind);

}  // namespace platform
