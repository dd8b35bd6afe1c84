// SDL events and injected messages reaching the application as message records.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp1251.h"
#include "platform/messages.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"

namespace {

using platform::LParam;
using platform::Message;
using platform::MessageKind;
using platform::WParam;

// Only kind and wParam are compared through this pair; tests that care about lParam or the target
// window check those fields separately.
struct Expected {
    MessageKind kind;
    WParam wParam;
};

bool operator==(const Message& m, const Expected& e) { return m.kind == e.kind && m.wParam == e.wParam; }

// Sizes are compared first, so a missing or extra message fails even when the shared prefix
// agrees; after that, order matters element by element.
bool Matches(const std::vector<Message>& got, const std::vector<Expected>& expected) {
    if (got.size() != expected.size()) return false;
    for (size_t i = 0; i < got.size(); ++i) {
        if (!(got[i] == expected[i])) return false;
    }
    return true;
}

// Renders each message as its kind name with wParam in parentheses, each followed by a space, so
// failure output can run straight on into the next text.
std::string Describe(const std::vector<Message>& messages) {
    std::string out;
    for (const Message& m : messages) {
        out += std::string(platform::MessageKindName(m.kind)) + "(" + std::to_string(m.wParam) + ") ";
    }
    return out;
}

std::string Describe(const std::vector<Expected>& messages) {
    std::string out;
    for (const Expected& m : messages) {
        out += std::string(platform::MessageKindName(m.kind)) + "(" + std::to_string(m.wParam) + ") ";
    }
    return out;
}

// Each test gets a fresh 320 x 240 window and an empty queue, and TearDown discards whatever is
// left so nothing leaks into the next test.
class WindowMessages : public ::testing::Test {
protected:
    void SetUp() override {
        window = platform::CreateWindow("Messages", 320, 240);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        // Drops anything queued while the window was created, so each test sees only the messages
        // it provokes.
        platform::DiscardMessages();
    }
    void TearDown() override {
        platform::DestroyWindow(window);
        platform::DiscardMessages();
    }

    // Every queued message except paints.
    std::vector<Message> Drain() {
        // Paints are skipped because a paint comes out whenever the queue runs empty, which would
        // otherwise make exact sequence comparisons depend on when exposures happen to arrive.
        std::vector<Message> out;
        Message m;
        while (platform::PollMessage(&m)) {
            if (m.kind != MessageKind::Paint) out.push_back(m);
        }
        return out;
    }

    // SDL_PushEvent returns 1 once the event is queued; a fatal assertion inside this helper
    // returns only from the helper, not from the calling test.
    void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    // Builds a key event addressed to the fixture window by its id; the pressed or released state
    // follows from the event type, and repeat marks an auto-repeated press.
    void PushKey(uint32_t type, SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod, bool repeat = false) {
        SDL_Event e = {};
        e.type = type;
        e.key.windowID = window->Id();
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = mod;
        Push(e);
    }

    void PushText(const char* utf8) {
        SDL_Event e = {};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = window->Id();
        // Copying at most size - 1 bytes leaves the last byte as the zero from the cleared event,
        // so the text stays terminated even when it is too long.
        std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
        Push(e);
    }

    // Builds a single-click button event at window coordinates x and y; pressed or released
    // follows from the event type.
    void PushButton(uint32_t type, uint8_t button, int32_t x, int32_t y) {
        SDL_Event e = {};
        e.type = type;
        e.button.windowID = window->Id();
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        Push(e);
    }

    void PushMotion(int32_t x, int32_t y) {
        SDL_Event e = {};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = window->Id();
        e.motion.x = x;
        e.motion.y = y;
        Push(e);
    }

    void PushWindowEvent(uint8_t event) {
        SDL_Event e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = window->Id();
        e.window.event = event;
        Push(e);
    }

    platform::Window* window = nullptr;
};

// ---- Keys --------------------------------------------------------------------------------------

struct KeyCase {
    const char* name;
    SDL_Keycode sym;
    SDL_Scancode scancode;
    uint16_t mod;
    std::vector<Expected> expected;
};

// Each case is pushed alone and drained before the next, so its expected list is the whole output
// of one key press.
TEST_F(WindowMessages, KeyDownGivesWindowsVirtualKeysAndControlCharacters) {
    using K = MessageKind;
    // Tab, Enter, Escape and Backspace also give a Char with the same code, but Ctrl+Backspace
    // gives none. Letters from a non-Latin layout take the virtual key of their physical position,
    // while the French cases expect the letter's own key and the digit of the digit row. Without
    // Num Lock the keypad gives navigation keys; with it, 96 plus the digit. Alt, Alt combinations
    // and F10 give SysKeyDown, Ctrl with right Alt does not, and an unknown key gives nothing.
    const KeyCase cases[] = {
        {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE, {{K::KeyDown, 9}, {K::Char, 9}}},
        {"Shift+Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT, {{K::KeyDown, 9}, {K::Char, 9}}},
        {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, {{K::KeyDown, 13}, {K::Char, 13}}},
        {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NUM, {{K::KeyDown, 13}, {K::Char, 13}}},
        {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, {{K::KeyDown, 27}, {K::Char, 27}}},
        {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, {{K::KeyDown, 8}, {K::Char, 8}}},
        {"Ctrl+Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_LCTRL, {{K::KeyDown, 8}}},
        {"Space (its character comes as text)", SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, {{K::KeyDown, 32}}},
        {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, {{K::KeyDown, 37}}},
        {"Up", SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, {{K::KeyDown, 38}}},
        {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, {{K::KeyDown, 39}}},
        {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE, {{K::KeyDown, 40}}},
        {"Page Up", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_NONE, {{K::KeyDown, 33}}},
        {"Page Down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NONE, {{K::KeyDown, 34}}},
        {"End", SDLK_END, SDL_SCANCODE_END, KMOD_NONE, {{K::KeyDown, 35}}},
        {"Home", SDLK_HOME, SDL_SCANCODE_HOME, KMOD_NONE, {{K::KeyDown, 36}}},
        {"Insert", SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_NONE, {{K::KeyDown, 45}}},
        {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, KMOD_NONE, {{K::KeyDown, 46}}},
        {"F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, {{K::KeyDown, 112}}},
        {"F5", SDLK_F5, SDL_SCANCODE_F5, KMOD_NONE, {{K::KeyDown, 116}}},
        {"F12", SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE, {{K::KeyDown, 123}}},
        {"A", SDLK_a, SDL_SCANCODE_A, KMOD_NONE, {{K::KeyDown, 65}}},
        {"Shift+Z", SDLK_z, SDL_SCANCODE_Z, KMOD_LSHIFT, {{K::KeyDown, 90}}},
        {"0", SDLK_0, SDL_SCANCODE_0, KMOD_NONE, {{K::KeyDown, 48}}},
        {"9", SDLK_9, SDL_SCANCODE_9, KMOD_NONE, {{K::KeyDown, 57}}},
        {"Cyrillic layout, the A position", 0x0444, SDL_SCANCODE_A, KMOD_NONE, {{K::KeyDown, 65}}},
        {"Cyrillic layout, the [ position", 0x0445, SDL_SCANCODE_LEFTBRACKET, KMOD_NONE, {{K::KeyDown, 219}}},
        {"Cyrillic layout, the ` position", 0x0451, SDL_SCANCODE_GRAVE, KMOD_NONE, {{K::KeyDown, 192}}},
        {"French layout A at the Q position", SDLK_a, SDL_SCANCODE_Q, KMOD_NONE, {{K::KeyDown, 65}}},
        {"French layout digit row", SDLK_AMPERSAND, SDL_SCANCODE_1, KMOD_NONE, {{K::KeyDown, 49}}},
        {"semicolon", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, KMOD_NONE, {{K::KeyDown, 186}}},
        {"minus", SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_NONE, {{K::KeyDown, 189}}},
        {"quote", SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, KMOD_NONE, {{K::KeyDown, 222}}},
        {"ISO extra key", SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH, KMOD_NONE, {{K::KeyDown, 226}}},
        {"keypad 7, Num Lock", SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_NUM, {{K::KeyDown, 103}}},
        {"keypad 0, Num Lock", SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NUM, {{K::KeyDown, 96}}},
        {"keypad 7, no Num Lock", SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_NONE, {{K::KeyDown, 36}}},
        {"keypad 5, no Num Lock", SDLK_KP_5, SDL_SCANCODE_KP_5, KMOD_NONE, {{K::KeyDown, 12}}},
        {"keypad point, no Num Lock", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NONE, {{K::KeyDown, 46}}},
        {"keypad point, Num Lock", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NUM, {{K::KeyDown, 110}}},
        {"keypad *", SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, KMOD_NUM, {{K::KeyDown, 106}}},
        {"keypad +", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, KMOD_NUM, {{K::KeyDown, 107}}},
        {"keypad -", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, KMOD_NUM, {{K::KeyDown, 109}}},
        {"keypad /", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, KMOD_NUM, {{K::KeyDown, 111}}},
        {"left Shift", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, {{K::KeyDown, 16}}},
        {"right Shift", SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, KMOD_RSHIFT, {{K::KeyDown, 16}}},
        {"right Ctrl", SDLK_RCTRL, SDL_SCANCODE_RCTRL, KMOD_RCTRL, {{K::KeyDown, 17}}},
        {"Alt alone is a system key", SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT, {{K::SysKeyDown, 18}}},
        {"Alt+X is a system key", SDLK_x, SDL_SCANCODE_X, KMOD_LALT, {{K::SysKeyDown, 88}}},
        {"Alt+Enter gives no character", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, {{K::SysKeyDown, 13}}},
        {"F10 is a system key", SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE, {{K::SysKeyDown, 121}}},
        {"Ctrl+Alt (AltGr) is not", SDLK_q, SDL_SCANCODE_Q, KMOD_LCTRL | KMOD_RALT, {{K::KeyDown, 81}}},
        {"unknown key", SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, KMOD_NONE, {}},
    };
    for (const KeyCase& c : cases) {
        PushKey(SDL_KEYDOWN, c.sym, c.scancode, c.mod);
        const std::vector<Message> got = Drain();
        EXPECT_TRUE(Matches(got, c.expected)) << c.name << ": got " << Describe(got) << "expected " << Describe(c.expected);
        // Every message carries the fixture window because each pushed event names that window's
        // id.
        for (const Message& m : got) EXPECT_EQ(m.window, window) << c.name;
    }
}

// In lParam the low part is the repeat count 1; a repeated press adds the was-down flag and a
// release adds both was-down and released. Releasing Alt with no modifiers set still gives
// SysKeyUp 18.
TEST_F(WindowMessages, KeyParametersCarryRepeatAndRelease) {
    PushKey(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_NONE);
    PushKey(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_NONE, /*repeat=*/true);
    PushKey(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A, KMOD_NONE);
    PushKey(SDL_KEYUP, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_NONE);
    const std::vector<Message> got = Drain();
    ASSERT_EQ(got.size(), 4u) << Describe(got);
    EXPECT_EQ(got[0].kind, MessageKind::KeyDown);
    EXPECT_EQ(got[0].lParam, 1);
    EXPECT_EQ(got[1].kind, MessageKind::KeyDown);
    EXPECT_EQ(got[1].lParam, 1 | platform::kKeyFlagWasDown);
    EXPECT_EQ(got[2].kind, MessageKind::KeyUp);
    EXPECT_EQ(got[2].wParam, 65u);
    EXPECT_EQ(got[2].lParam, 1 | platform::kKeyFlagWasDown | platform::kKeyFlagReleased);
    EXPECT_EQ(got[3].kind, MessageKind::SysKeyUp);
    EXPECT_EQ(got[3].wParam, 18u);
}

// The event names no window, so with window id 0 it has to be routed to the only window there is.
TEST_F(WindowMessages, KeyEventWithoutAWindowGoesToTheMainWindow) {
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    Push(e);
    const std::vector<Message> got = Drain();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].window, window);
    // The braced value is wrapped in parentheses because its comma would otherwise split the
    // macro's argument.
    EXPECT_TRUE(got[0] == (Expected{MessageKind::KeyDown, 27}));
}

// ---- Characters ----------------------------------------------------------------------------------

TEST_F(WindowMessages, TypedTextGivesOneWindows1251CharPerCharacter) {
    // The expected Windows-1251 bytes for each typed UTF-8 string: characters outside that code
    // page give no message, while their neighbours still do, so "a中b" yields only two.
    struct Case {
        const char* utf8;
        std::vector<WParam> bytes;
    };
    const Case cases[] = {
        {"a", {0x61}},
        {"Z", {0x5A}},
        {" ", {0x20}},
        {"Я", {0xDF}},
        {"ж", {0xE6}},
        {"ёЁ", {0xB8, 0xA8}},
        {"€№", {0x88, 0xB9}},
        {"Привет", {0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}},
        {"中", {}},
        {"a中b", {0x61, 0x62}},
        {"\xF0\x9F\x98\x80", {}},
    };
    for (const Case& c : cases) {
        PushText(c.utf8);
        const std::vector<Message> got = Drain();
        // The size check is fatal, so the index loop below never reads past c.bytes when the
        // counts differ.
        ASSERT_EQ(got.size(), c.bytes.size()) << c.utf8 << ": " << Describe(got);
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, MessageKind::Char) << c.utf8;
            EXPECT_EQ(got[i].wParam, c.bytes[i]) << c.utf8 << " #" << i;
            EXPECT_EQ(got[i].window, window);
        }
    }
}

// Messages come out in the order their events were pushed, with the character from the text event
// between the key's down and up; the Cyrillic symbol at the A position gives virtual key 65.
TEST_F(WindowMessages, KeyDownComesBeforeItsCharacter) {
    PushKey(SDL_KEYDOWN, 0x0444, SDL_SCANCODE_A, KMOD_NONE);
    PushText("ф");
    PushKey(SDL_KEYUP, 0x0444, SDL_SCANCODE_A, KMOD_NONE);
    const std::vector<Message> got = Drain();
    const std::vector<Expected> expected = {
        {MessageKind::KeyDown, 65}, {MessageKind::Char, 0xF4}, {MessageKind::KeyUp, 65}};
    EXPECT_TRUE(Matches(got, expected)) << Describe(got);
}

// ---- Mouse -----------------------------------------------------------------------------------------

TEST_F(WindowMessages, MouseButtonsAndMovesGiveClientPositionsAndButtonFlags) {
    // One pointer event per step; x and y are window coordinates and button is ignored for motion.
    struct Step {
        const char* name;
        uint32_t type;  // SDL_MOUSEMOTION or a button event
        uint8_t button;
        int32_t x, y;
        std::vector<Expected> expected;
    };
    using K = MessageKind;
    // Move messages carry the flags of the buttons held, a button-down carries its own flag and a
    // button-up carries none once it is released. The X1 button gives nothing, and points outside
    // 0..319 by 0..239, such as x = 320 or x = -1, are dropped.
    const Step steps[] = {
        {"move", SDL_MOUSEMOTION, 0, 5, 6, {{K::MouseMove, 0}}},
        {"left down", SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20, {{K::LeftButtonDown, platform::kMouseFlagLeft}}},
        {"move with left held", SDL_MOUSEMOTION, 0, 11, 21, {{K::MouseMove, platform::kMouseFlagLeft}}},
        {"left up", SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 12, 22, {{K::LeftButtonUp, 0}}},
        {"right down", SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 300, 200, {{K::RightButtonDown, platform::kMouseFlagRight}}},
        {"right up", SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 300, 200, {{K::RightButtonUp, 0}}},
        {"middle down", SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 0, 0, {{K::MiddleButtonDown, platform::kMouseFlagMiddle}}},
        {"middle up", SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 319, 239, {{K::MiddleButtonUp, 0}}},
        {"extra button", SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 5, 5, {}},
        {"move outside the client area", SDL_MOUSEMOTION, 0, 320, 10, {}},
        {"button outside the client area", SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, -1, 10, {}},
    };
    for (const Step& s : steps) {
        if (s.type == SDL_MOUSEMOTION) {
            PushMotion(s.x, s.y);
        } else {
            PushButton(s.type, s.button, s.x, s.y);
        }
        const std::vector<Message> got = Drain();
        EXPECT_TRUE(Matches(got, s.expected)) << s.name << ": " << Describe(got);
        // Positions are checked only where a message came out; steps expecting none have nothing
        // to check.
        if (got.size() == 1) {
            EXPECT_EQ(platform::PointX(got[0].lParam), s.x) << s.name;
            EXPECT_EQ(platform::PointY(got[0].lParam), s.y) << s.name;
            // lParam packs x in the low 16 bits and y in the high 16 bits: 10, 20 gives 10 + 20 ×
            // 65536 = 1310730.
            EXPECT_EQ(got[0].lParam, s.x | (s.y << 16)) << s.name;
            EXPECT_EQ(got[0].window, window);
        }
    }
}

// A picture of another shape than the window is shown between bars; the mouse messages carry the
// picture pixel under the pointer, and a click on a bar gives none.
TEST_F(WindowMessages, MousePositionsAreThePicturePixelsUnderThePointer) {
    // Each case sets a picture size and clicks one window point; onPicture says whether the click
    // lands on the picture, and px, py is the pixel expected there.
    struct Case {
        const char* name;
        int32_t pictureWidth, pictureHeight;
        int32_t x, y;        // window position
        bool onPicture;
        int32_t px, py;      // the picture pixel there
    };
    // A 320 x 120 picture keeps scale 1 and is centred with (240 - 120) / 2 = 60 rows of bar
    // above, so rows 60..179 map to 0..119. For 160 x 240 the bars are (320 - 160) / 2 = 80
    // columns wide, making columns 80..239 the picture. The half-size case expects 301, 201 for
    // 150, 100, which matches mapping through the window pixel's centre: (150 + 0.5) × 2 = 301.
    const Case cases[] = {
        // 320 x 120 shown at 0, 60 in the 320 x 240 window.
        {"wide picture: top bar", 320, 120, 160, 30, false, 0, 0},
        {"wide picture: last bar row above", 320, 120, 0, 59, false, 0, 0},
        {"wide picture: first picture row", 320, 120, 0, 60, true, 0, 0},
        {"wide picture: middle", 320, 120, 160, 120, true, 160, 60},
        {"wide picture: last picture pixel", 320, 120, 319, 179, true, 319, 119},
        {"wide picture: bottom bar", 320, 120, 319, 180, false, 0, 0},
        // 640 x 480 shown at half size: the whole window.
        {"larger picture, same shape", 640, 480, 150, 100, true, 301, 201},
        // 160 x 240 shown at 80, 0.
        {"tall picture: left bar", 160, 240, 79, 100, false, 0, 0},
        {"tall picture: first column", 160, 240, 80, 100, true, 0, 100},
        {"tall picture: right bar", 160, 240, 240, 100, false, 0, 0},
    };
    // A down and an up at the same point are pushed so that both messages can be checked for the
    // same picture pixel.
    for (const Case& c : cases) {
        window->SetPictureSize(c.pictureWidth, c.pictureHeight);
        PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, c.x, c.y);
        PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, c.x, c.y);
        const std::vector<Message> got = Drain();
        if (!c.onPicture) {
            EXPECT_TRUE(got.empty()) << c.name << ": " << Describe(got);
            continue;
        }
        ASSERT_EQ(got.size(), 2u) << c.name << ": " << Describe(got);
        for (const Message& m : got) {
            EXPECT_EQ(platform::PointX(m.lParam), c.px) << c.name;
            EXPECT_EQ(platform::PointY(m.lParam), c.py) << c.name;
        }
        // The window point the window gives for that pixel leads back to it.
        const platform::WindowPoint aim = window->PictureToWindow(c.px, c.py);
        PushMotion(aim.x, aim.y);
        const std::vector<Message> moved = Drain();
        ASSERT_EQ(moved.size(), 1u) << c.name;
        EXPECT_EQ(moved[0].lParam, platform::MakePointParam(c.px, c.py)) << c.name;
    }
}

// A held button dragged across the picture's edge, onto the bar and past the window's edge, and
// let go there. In full screen the pointer cannot leave the picture: it is reported at the
// picture's nearest edge, the button held until it comes up, and no leave. In a window the bar
// is outside the client area: one leave, and nothing more from outside.
TEST_F(WindowMessages, AHeldButtonCrossingThePicturesEdgeStaysOnItInFullScreenAndLeavesAWindow) {
    using platform::WindowPoint;
    // Each case presses at start, moves onto the bar and then past the window's edge, and releases
    // there; edge is only used in full screen.
    struct Case {
        const char* name;
        bool fullScreen;
        int32_t pictureWidth, pictureHeight;
        WindowPoint start;                 // the picture pixel pressed, near the edge crossed
        WindowPoint bar;                   // window points on the bar and past the window's edge
        WindowPoint outside;
        WindowPoint edge;                  // the picture pixel reported there (full screen)
    };
    // The full-screen window covers the desktop (1024 x 768 on the offscreen driver): a 1280 x 720
    // picture is shown at 0, 96 in 1024 x 576; a 600 x 768 one at 212, 0.
    const Case cases[] = {
        {"full screen, bars above and below", true, 1280, 720, {640, 3}, {500, 40}, {500, -30}, {625, 0}},
        {"full screen, bars left and right", true, 600, 768, {596, 300}, {900, 300}, {1100, 300}, {599, 300}},
        // The 320 x 240 window shows a 320 x 120 picture at 0, 60.
        {"a window, bars above and below", false, 320, 120, {100, 2}, {100, 20}, {100, -10}, {}},
    };
    // On the 1024 x 768 desktop a 1280 x 720 picture scales by 0.8 to 1024 x 576 with (768 - 576)
    // / 2 = 96 rows of bar, so the bar point 500, 40 clamps to 500 / 0.8 = 625, 0. The 600 x 768
    // picture keeps scale 1 at 212, so x = 900 clamps to the last column 599.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(window->SetFullscreen(c.fullScreen));
        window->SetPictureSize(c.pictureWidth, c.pictureHeight);
        // Throws away whatever switching mode and resizing the picture queued, so only the drag
        // below is compared.
        Drain();
        // A leave request is made so that the windowed case can produce its one MouseLeave and the
        // full-screen case can show none.
        window->TrackMouseLeave();
        const WindowPoint press = window->PictureToWindow(c.start.x, c.start.y);
        PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, press.x, press.y);
        PushMotion(c.bar.x, c.bar.y);
        PushMotion(c.outside.x, c.outside.y);
        PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, c.outside.x, c.outside.y);
        const std::vector<Message> got = Drain();
        using K = MessageKind;
        const WParam left = platform::kMouseFlagLeft;
        if (c.fullScreen) {
            // Both moves are clamped to the same edge pixel and still report the left button held;
            // the release reports no buttons because the left one has just come up.
            ASSERT_TRUE(Matches(got, {{K::LeftButtonDown, left}, {K::MouseMove, left}, {K::MouseMove, left},
                                      {K::LeftButtonUp, 0}}))
                << Describe(got);
            EXPECT_EQ(got[0].lParam, platform::MakePointParam(c.start.x, c.start.y));
            for (size_t i = 1; i < got.size(); ++i) {
                EXPECT_EQ(got[i].lParam, platform::MakePointParam(c.edge.x, c.edge.y))
                    << MessageKindName(got[i].kind) << " at " << platform::PointX(got[i].lParam) << ","
                    << platform::PointY(got[i].lParam);
            }
            EXPECT_TRUE(window->IsTrackingMouseLeave()) << "the pointer never left";
        } else {
            // In a window the first move onto the bar gives the leave; the later move and the
            // release, both outside the client area, give nothing, and delivering the leave ends
            // the request.
            ASSERT_TRUE(Matches(got, {{K::LeftButtonDown, left}, {K::MouseLeave, 0}})) << Describe(got);
            EXPECT_EQ(got[0].lParam, platform::MakePointParam(c.start.x, c.start.y));
            EXPECT_FALSE(window->IsTrackingMouseLeave());
        }
    }
    ASSERT_TRUE(window->SetFullscreen(false));
}

// A leave comes only after TrackMouseLeave. An enter does not renew the request, so of two leaves
// only the first produces a message, and delivering it clears the tracking state.
TEST_F(WindowMessages, MouseLeaveComesOncePerRequest) {
    PushWindowEvent(SDL_WINDOWEVENT_LEAVE);
    EXPECT_TRUE(Drain().empty()) << "no leave notice without a request";

    window->TrackMouseLeave();
    EXPECT_TRUE(window->IsTrackingMouseLeave());
    PushWindowEvent(SDL_WINDOWEVENT_ENTER);
    PushWindowEvent(SDL_WINDOWEVENT_LEAVE);
    PushWindowEvent(SDL_WINDOWEVENT_LEAVE);
    const std::vector<Message> got = Drain();
    ASSERT_EQ(got.size(), 1u) << Describe(got);
    EXPECT_EQ(got[0].kind, MessageKind::MouseLeave);
    EXPECT_EQ(got[0].window, window);
    EXPECT_FALSE(window->IsTrackingMouseLeave());
}

// Two notches down give -2 × 120 = -240 in the high word of wParam; the cast to int16_t brings
// back the sign. The position comes from mouseX and mouseY.
TEST_F(WindowMessages, WheelGivesSignedDeltaInTheHighWord) {
    SDL_Event e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = window->Id();
    e.wheel.y = -2;
    e.wheel.mouseX = 7;
    e.wheel.mouseY = 8;
    Push(e);
    const std::vector<Message> got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, MessageKind::MouseWheel);
    EXPECT_EQ(static_cast<int16_t>(platform::HighWord(got[0].wParam)), -240);
    EXPECT_EQ(got[0].lParam, platform::MakePointParam(7, 8));
}

// ---- Window events ---------------------------------------------------------------------------------

TEST_F(WindowMessages, WindowEventsGiveActivateCloseAndPaint) {
    using K = MessageKind;
    struct Case {
        const char* name;
        uint8_t event;
        std::vector<Expected> expected;
    };
    // Focus changes map to Activate with an active or inactive flag, the close box maps to Close,
    // and a move gives nothing.
    const Case cases[] = {
        {"focus gained", SDL_WINDOWEVENT_FOCUS_GAINED, {{K::Activate, platform::kActivateActive}}},
        {"focus lost", SDL_WINDOWEVENT_FOCUS_LOST, {{K::Activate, platform::kActivateInactive}}},
        {"close box", SDL_WINDOWEVENT_CLOSE, {{K::Close, 0}}},
        {"moved", SDL_WINDOWEVENT_MOVED, {}},
    };
    for (const Case& c : cases) {
        PushWindowEvent(c.event);
        const std::vector<Message> got = Drain();
        EXPECT_TRUE(Matches(got, c.expected)) << c.name << ": " << Describe(got);
    }

    // Exposures collapse into one paint, delivered once the queue is empty.
    PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    // Two exposures are pushed before a focus change, yet the Activate comes out first and a
    // single Paint only after it, once the queue is empty.
    PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Message m;
    ASSERT_TRUE(platform::PollMessage(&m));
    EXPECT_EQ(m.kind, MessageKind::Activate);
    ASSERT_TRUE(platform::PollMessage(&m));
    EXPECT_EQ(m.kind, MessageKind::Paint);
    EXPECT_EQ(m.window, window);
    // Nothing follows the one paint, so both exposures were merged into it.
    EXPECT_FALSE(platform::PollMessage(&m));
}

// With a window present, SDL_QUIT is delivered as Close to that window rather than as Quit.
TEST_F(WindowMessages, SdlQuitClosesTheWindowLikeItsCloseBox) {
    SDL_Event e = {};
    e.type = SDL_QUIT;
    Push(e);
    const std::vector<Message> got = Drain();
    ASSERT_EQ(got.size(), 1u) << Describe(got);
    EXPECT_EQ(got[0].kind, MessageKind::Close);
    EXPECT_EQ(got[0].window, window);
}

// With no window left, SDL_QUIT makes WaitMessage return false and fill in a Quit message whose
// wParam is 0.
TEST_F(WindowMessages, SdlQuitWithoutAWindowEndsTheLoop) {
    platform::DestroyWindow(window);
    SDL_Event e = {};
    e.type = SDL_QUIT;
    Push(e);
    Message m;
    EXPECT_FALSE(platform::WaitMessage(&m));
    EXPECT_EQ(m.kind, MessageKind::Quit);
    EXPECT_EQ(m.wParam, 0u);
}

// Reuses the message fixture and runs the same test once for each signal number given below.
class WindowSignals : public WindowMessages, public ::testing::WithParamInterface<int> {};

TEST_P(WindowSignals, TerminationSignalBecomesClose) {
    const int signalNumber = GetParam();
    struct sigaction current = {};
    ASSERT_EQ(sigaction(signalNumber, nullptr, &current), 0);
    // A default disposition means no handler is installed, and raising the signal would then end
    // the whole test process.
    ASSERT_NE(current.sa_handler, SIG_DFL) << "SDL did not take the signal; raising it would end the test run";
    // raise returns only after the handler has run in this thread, so its event is already queued
    // before Drain.
    ASSERT_EQ(std::raise(signalNumber), 0);
    const std::vector<Message> got = Drain();
    ASSERT_EQ(got.size(), 1u) << Describe(got);
    EXPECT_EQ(got[0].kind, MessageKind::Close);
    EXPECT_EQ(got[0].window, window);
}

INSTANTIATE_TEST_SUITE_P(TermAndInt, WindowSignals, ::testing::Values(SIGTERM, SIGINT));

// ---- Queue order, injection, waiting ----------------------------------------------------------------

TEST_F(WindowMessages, InjectedMessagesArriveUnchangedBeforeSdlInputThenQuit) {
    // The key is pushed first, yet posted messages come out before SDL input. Quit, though posted
    // before both other messages, follows them and carries no window, with the exit code in
    // wParam.
    PushKey(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_NONE);
    platform::PostQuit(7);
    platform::PostMessage(window, MessageKind::LeftButtonDown, platform::kMouseFlagLeft, platform::MakePointParam(3, 4));
    platform::PostMessage({window, MessageKind::Char, 0xE9, 1});

    Message m;
    ASSERT_TRUE(platform::PollMessage(&m));
    EXPECT_EQ(m.kind, MessageKind::LeftButtonDown);
    EXPECT_EQ(m.window, window);
    EXPECT_EQ(m.wParam, platform::kMouseFlagLeft);
    EXPECT_EQ(m.lParam, platform::MakePointParam(3, 4));
    ASSERT_TRUE(platform::PollMessage(&m));
    EXPECT_EQ(m.kind, MessageKind::Char);
    EXPECT_EQ(m.wParam, 0xE9u);
    ASSERT_TRUE(platform::PollMessage(&m));
    EXPECT_EQ(m.kind, MessageKind::Quit);
    EXPECT_EQ(m.window, nullptr);
    EXPECT_EQ(m.wParam, 7u);
    ASSERT_TRUE(platform::PollMessage(&m));
    EXPECT_EQ(m.kind, MessageKind::KeyDown);
    EXPECT_EQ(m.wParam, 65u);
}

// The procedure records each message and returns 42. DispatchMessage passes that result back, and
// SendMessage calls the procedure at once, so Close is the last message seen right after it
// returns.
TEST_F(WindowMessages, DispatchHandsMessagesToTheWindowProcedure) {
    std::vector<Message> seen;
    window->SetProcedure([&](const Message& m) -> platform::MessageResult {
        seen.push_back(m);
        return 42;
    });
    platform::PostMessage(window, MessageKind::KeyDown, platform::vk::kEscape);
    PushText("Ы");
    Message m;
    while (platform::PollMessage(&m)) {
        if (m.kind != MessageKind::Paint) {
            EXPECT_EQ(platform::DispatchMessage(m), 42);
        }
    }
    const std::vector<Expected> expected = {{MessageKind::KeyDown, 27}, {MessageKind::Char, 0xDB}};
    EXPECT_TRUE(Matches(seen, expected)) << Describe(seen);
    EXPECT_EQ(platform::SendMessage(window, MessageKind::Close), 42);
    EXPECT_EQ(seen.back().kind, MessageKind::Close);
    // Removes the procedure, whose lambda refers to the local vector seen, before the test
    // returns.
    window->SetProcedure(nullptr);
}

// Another thread pushes an F3 press after 50 ms, so WaitMessage has to block until then. The event
// names no window, and F3 maps to virtual key 114.
TEST_F(WindowMessages, WaitBlocksUntilAnEventArrives) {
    std::thread pusher([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        SDL_Event e = {};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_F3;
        e.key.keysym.scancode = SDL_SCANCODE_F3;
        SDL_PushEvent(&e);
    });
    Message m;
    const bool notQuit = platform::WaitMessage(&m);
    // The thread is joined before the expectations so it has always finished, whatever they
    // report.
    pusher.join();
    EXPECT_TRUE(notQuit);
    EXPECT_EQ(m.kind, MessageKind::KeyDown);
    EXPECT_EQ(m.wParam, 114u);
}

// WaitMessage returns false on Quit but still fills in the message; wParam carries the exit code 3
// given to PostQuit.
TEST_F(WindowMessages, WaitReturnsFalseOnQuit) {
    platform::PostQuit(3);
    Message m;
    EXPECT_FALSE(platform::WaitMessage(&m));
    EXPECT_EQ(m.kind, MessageKind::Quit);
    EXPECT_EQ(static_cast<int32_t>(m.wParam), 3);
}

}  // namespace
