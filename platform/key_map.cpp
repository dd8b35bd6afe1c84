/*
 * Turns an SDL key event's keycode, scancode and modifier bits into one virtual-key code, trying
 * several tables in a fixed order. Keys whose meaning does not depend on layout are matched by
 * scancode first, then keypad keys, with Num Lock taken from the modifiers. Next come the
 * characters the layout produces: Latin letters, digits and ASCII punctuation. Only when none of
 * these match is the key's physical US-layout position used. A return of 0 from a table means "not
 * mine" and passes the key to the next table.
 */
#include "platform/key_map.h"

#include <SDL2/SDL.h>

#include "platform/virtual_keys.h"

namespace platform {
namespace {

// Keys that mean the same on every layout.
uint16_t FixedKey(SDL_Scancode scancode) {
    // Left and right Control, Shift and Alt collapse to one code each, while the two GUI keys keep
    // their side.
    switch (scancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_RETURN2: return vk::kEnter;
        case SDL_SCANCODE_ESCAPE: return vk::kEscape;
        case SDL_SCANCODE_BACKSPACE: return vk::kBackspace;
        case SDL_SCANCODE_TAB: return vk::kTab;
        case SDL_SCANCODE_SPACE: return vk::kSpace;
        case SDL_SCANCODE_CAPSLOCK: return vk::kCapsLock;
        case SDL_SCANCODE_PRINTSCREEN: return vk::kPrintScreen;
        case SDL_SCANCODE_SCROLLLOCK: return vk::kScrollLock;
        case SDL_SCANCODE_PAUSE: return vk::kPause;
        case SDL_SCANCODE_INSERT: return vk::kInsert;
        case SDL_SCANCODE_HOME: return vk::kHome;
        case SDL_SCANCODE_PAGEUP: return vk::kPageUp;
        case SDL_SCANCODE_DELETE: return vk::kDelete;
        case SDL_SCANCODE_END: return vk::kEnd;
        case SDL_SCANCODE_PAGEDOWN: return vk::kPageDown;
        case SDL_SCANCODE_RIGHT: return vk::kRight;
        case SDL_SCANCODE_LEFT: return vk::kLeft;
        case SDL_SCANCODE_DOWN: return vk::kDown;
        case SDL_SCANCODE_UP: return vk::kUp;
        case SDL_SCANCODE_NUMLOCKCLEAR: return vk::kNumLock;
        case SDL_SCANCODE_APPLICATION:
        case SDL_SCANCODE_MENU: return vk::kApplication;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL: return vk::kControl;
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT: return vk::kShift;
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT: return vk::kAlt;
        case SDL_SCANCODE_LGUI: return vk::kLeftWindows;
        case SDL_SCANCODE_RGUI: return vk::kRightWindows;
        case SDL_SCANCODE_HELP: return vk::kHelp;
        case SDL_SCANCODE_SELECT: return vk::kSelect;
        case SDL_SCANCODE_EXECUTE: return vk::kExecute;
        case SDL_SCANCODE_CLEAR: return vk::kClear;
        case SDL_SCANCODE_SEPARATOR: return vk::kSeparator;
        case SDL_SCANCODE_SLEEP: return vk::kSleep;
        case SDL_SCANCODE_MUTE:
        case SDL_SCANCODE_AUDIOMUTE: return vk::kVolumeMute;
        case SDL_SCANCODE_VOLUMEUP: return vk::kVolumeUp;
        case SDL_SCANCODE_VOLUMEDOWN: return vk::kVolumeDown;
        case SDL_SCANCODE_AUDIONEXT: return vk::kMediaNext;
        case SDL_SCANCODE_AUDIOPREV: return vk::kMediaPrevious;
        case SDL_SCANCODE_AUDIOSTOP: return vk::kMediaStop;
        case SDL_SCANCODE_AUDIOPLAY: return vk::kMediaPlayPause;
        case SDL_SCANCODE_MAIL: return vk::kLaunchMail;
        case SDL_SCANCODE_AC_SEARCH: return vk::kBrowserSearch;
        case SDL_SCANCODE_AC_HOME: return vk::kBrowserHome;
        case SDL_SCANCODE_AC_BACK: return vk::kBrowserBack;
        case SDL_SCANCODE_AC_FORWARD: return vk::kBrowserForward;
        case SDL_SCANCODE_AC_STOP: return vk::kBrowserStop;
        case SDL_SCANCODE_AC_REFRESH: return vk::kBrowserRefresh;
        case SDL_SCANCODE_AC_BOOKMARKS: return vk::kBrowserFavorites;
        default: break;
    }
    // SDL numbers F1–F12 and F13–F24 as two contiguous runs, so the offset gives the number; for
    // example, F5 is 1 + 4 = 5.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
        return vk::Function(1 + (scancode - SDL_SCANCODE_F1));
    }
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) {
        return vk::Function(13 + (scancode - SDL_SCANCODE_F13));
    }
    return 0;
}

// Keypad keys: digits and the decimal point turn into the navigation keys without Num Lock.
uint16_t KeypadKey(SDL_Scancode scancode, bool numLock) {
    // Only scancodes are looked at here, so keypad keys never reach the layout-dependent tables
    // below. For example, keypad 7 gives Numpad(7) with Num Lock and kHome without it.
    switch (scancode) {
        case SDL_SCANCODE_KP_DIVIDE: return vk::kDivide;
        case SDL_SCANCODE_KP_MULTIPLY: return vk::kMultiply;
        case SDL_SCANCODE_KP_MINUS: return vk::kSubtract;
        case SDL_SCANCODE_KP_PLUS: return vk::kAdd;
        case SDL_SCANCODE_KP_ENTER: return vk::kEnter;
        case SDL_SCANCODE_KP_COMMA: return vk::kSeparator;
        case SDL_SCANCODE_KP_PERIOD: return numLock ? vk::kDecimal : vk::kDelete;
        case SDL_SCANCODE_KP_0: return numLock ? vk::Numpad(0) : vk::kInsert;
        case SDL_SCANCODE_KP_1: return numLock ? vk::Numpad(1) : vk::kEnd;
        case SDL_SCANCODE_KP_2: return numLock ? vk::Numpad(2) : vk::kDown;
        case SDL_SCANCODE_KP_3: return numLock ? vk::Numpad(3) : vk::kPageDown;
        case SDL_SCANCODE_KP_4: return numLock ? vk::Numpad(4) : vk::kLeft;
        case SDL_SCANCODE_KP_5: return numLock ? vk::Numpad(5) : vk::kClear;
        case SDL_SCANCODE_KP_6: return numLock ? vk::Numpad(6) : vk::kRight;
        case SDL_SCANCODE_KP_7: return numLock ? vk::Numpad(7) : vk::kHome;
        case SDL_SCANCODE_KP_8: return numLock ? vk::Numpad(8) : vk::kUp;
        case SDL_SCANCODE_KP_9: return numLock ? vk::Numpad(9) : vk::kPageUp;
        default: return 0;
    }
}

uint16_t PunctuationKey(int32_t character) {
    // Each case is the unshifted character on its key, which is why '=' yields kOemPlus; non-ASCII
    // keycodes fall through with 0.
    switch (character) {
        case ';': return vk::kOemSemicolon;
        case '=': return vk::kOemPlus;
        case ',': return vk::kOemComma;
        case '-': return vk::kOemMinus;
        case '.': return vk::kOemPeriod;
        case '/': return vk::kOemSlash;
        case '`': return vk::kOemBacktick;
        case '[': return vk::kOemOpenBracket;
        case '\\': return vk::kOemBackslash;
        case ']': return vk::kOemCloseBracket;
        case '\'': return vk::kOemQuote;
        default: return 0;
    }
}

// The key at a position of the US layout.
uint16_t PositionKey(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return vk::Letter(static_cast<char>('A' + (scancode - SDL_SCANCODE_A)));
    }
    // SDL orders the number row 1–9 and then 0, so 0 needs its own case below.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return vk::Digit(1 + (scancode - SDL_SCANCODE_1));
    }
    switch (scancode) {
        case SDL_SCANCODE_0: return vk::Digit(0);
        case SDL_SCANCODE_SEMICOLON: return vk::kOemSemicolon;
        case SDL_SCANCODE_EQUALS: return vk::kOemPlus;
        case SDL_SCANCODE_COMMA: return vk::kOemComma;
        case SDL_SCANCODE_MINUS: return vk::kOemMinus;
        case SDL_SCANCODE_PERIOD: return vk::kOemPeriod;
        case SDL_SCANCODE_SLASH: return vk::kOemSlash;
        case SDL_SCANCODE_GRAVE: return vk::kOemBacktick;
        case SDL_SCANCODE_LEFTBRACKET: return vk::kOemOpenBracket;
        case SDL_SCANCODE_BACKSLASH:
        // The non-US hash key shares kOemBackslash, while the extra key next to left Shift gets
        // kOem102.
        case SDL_SCANCODE_NONUSHASH: return vk::kOemBackslash;
        case SDL_SCANCODE_RIGHTBRACKET: return vk::kOemCloseBracket;
        case SDL_SCANCODE_APOSTROPHE: return vk::kOemQuote;
        case SDL_SCANCODE_NONUSBACKSLASH: return vk::kOem102;
        default: return 0;
    }
}

}  // namespace

uint16_t VirtualKeyFromSdl(int32_t keycode, int32_t scancodeValue, uint32_t modifiers) {
    const auto scancode = static_cast<SDL_Scancode>(scancodeValue);
    // Fixed and keypad keys are tried before the keycode, so keypad digits and Enter never reach
    // the character checks.
    if (const uint16_t key = FixedKey(scancode); key != 0) return key;
    if (const uint16_t key = KeypadKey(scancode, (modifiers & KMOD_NUM) != 0); key != 0) return key;
    // SDL keycodes for letters are lowercase whatever Shift does; they are turned into the
    // uppercase letter the code is built from.
    if (keycode >= 'a' && keycode <= 'z') return vk::Letter(static_cast<char>(keycode - 'a' + 'A'));
    if (keycode >= '0' && keycode <= '9') return vk::Digit(keycode - '0');
    if (const uint16_t key = PunctuationKey(keycode); key != 0) return key;
    // A keycode outside the tables above, for example '&' or a Cyrillic letter, falls back to the
    // position. The key in the '1' position then gives Digit(1), and the 'Q' position gives
    // Letter('Q').
    return PositionKey(scancode);
}

}  // namespace platform
