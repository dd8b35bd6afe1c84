// The message box drawn in a window of its own: its picture, and its loop taking what its user does
// (keys, a click on OK, the close box) and SIGTERM and SIGINT through SDL's queue.

#include "platform/message_box.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sdl_init.h"

namespace {

using platform::BoxButtonLook;
using platform::BoxEnd;
using platform::BoxRect;
using platform::MessageBoxIcon;
using platform::MessageBoxPicture;

// Create can give null when the font is not installed, so every test checks the pointer before
// using it.
std::unique_ptr<platform::SystemFont> BoxFont() { return platform::SystemFont::Create({"DejaVu Sans", -13, 400, false, false}); }

// A colour counts as dark when its red, green and blue bytes are each below 0x60; the top byte is
// ignored. For example, 0x0078D7 is not dark because its blue byte is 0xD7.
bool Dark(uint32_t argb) {
    return ((argb >> 16) & 0xFF) < 0x60 && ((argb >> 8) & 0xFF) < 0x60 && (argb & 0xFF) < 0x60;
}

struct Drawn {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    // The top byte is masked off, so results compare directly with plain 0xRRGGBB colours. Rows
    // are packed width pixels apart, and there is no bounds check.
    uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFFu; }
    // Counts the dark pixels in a rectangle, which must lie inside the picture.
    int32_t DarkIn(const BoxRect& area) const {
        int32_t count = 0;
        for (int32_t y = area.y; y < area.y + area.height; ++y)
            for (int32_t x = area.x; x < area.x + area.width; ++x) count += Dark(At(x, y)) ? 1 : 0;
        return count;
    }
};

Drawn Draw(const MessageBoxPicture& picture, BoxButtonLook look) {
    Drawn drawn{picture.Width(), picture.Height(), {}};
    // The fill's channels 0x12, 0x34 and 0x56 are all below 0x60, so any pixel Draw leaves
    // untouched counts as dark and shows up as stray ink.
    drawn.pixels.assign(static_cast<size_t>(drawn.width) * drawn.height, 0xFF123456u);
    // The pitch is width * 4 bytes, meaning 32-bit pixels with no row padding.
    picture.Draw(drawn.pixels.data(), drawn.width * 4, look);
    return drawn;
}

// The double newline makes the second line empty, so three newlines give the four laid-out lines
// checked below.
const char kText[] = "Your progress and settings cannot be saved.\n\n  /home/anna/.local/share/Vellumora/data/\n"
                     "could not be written: Read-only file system.";

TEST(MessageBoxPicture, TextIconAndButtonAreDrawnWhereTheLayoutPutsThemAndNothingElseIsInked) {
    const auto font = BoxFont();
    ASSERT_NE(font, nullptr) << "no font: tools/install-deps.sh installs fonts-dejavu-core";
    const struct {
        MessageBoxIcon icon;
        uint32_t colour;
        uint32_t mark;
    } cases[] = {
        {MessageBoxIcon::None, 0, 0},
        {MessageBoxIcon::Information, MessageBoxPicture::kInformationIcon, 0xFFFFFF},
        {MessageBoxIcon::Warning, MessageBoxPicture::kWarningIcon, 0x000000},
        {MessageBoxIcon::Error, MessageBoxPicture::kErrorIcon, 0xFFFFFF},
    };
    for (const auto& c : cases) {
        // The icon's enum value labels any failure inside this case.
        SCOPED_TRACE(static_cast<int>(c.icon));
        const MessageBoxPicture picture(*font, kText, c.icon);
        const Drawn drawn = Draw(picture, BoxButtonLook::Normal);
        const std::vector<BoxRect>& lines = picture.Lines();
        // Three newlines split the text into four lines, counting the empty one.
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[1].width, 0) << "the empty line";
        for (size_t i = 1; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].x, lines[0].x);
            EXPECT_EQ(lines[i].y, lines[i - 1].y + lines[i - 1].height) << "lines follow each other";
        }
        const BoxRect& icon = picture.Icon();
        const BoxRect& button = picture.Button();
        for (const BoxRect& line : lines) {
            EXPECT_GE(line.x, icon.x + icon.width + 8) << "the text stands right of the icon";
            EXPECT_LE(line.x + line.width, picture.Width());
            EXPECT_LE(line.y + line.height, button.y) << "the text stands above the button";
            if (line.width > 0) {
                EXPECT_GT(drawn.DarkIn(line), 20) << "each line's letters are drawn";
            }
        }
        // Nothing dark outside the lines, the icon and the button.
        int32_t stray = drawn.DarkIn({0, 0, picture.Width(), picture.Height()}) - drawn.DarkIn(icon) -
                        drawn.DarkIn(button);
        // This subtraction is right only if the lines, icon and button never overlap. With no
        // icon, its zero width makes it subtract nothing.
        for (const BoxRect& line : lines) stray -= drawn.DarkIn(line);
        EXPECT_EQ(stray, 0);

        if (c.icon == MessageBoxIcon::None) {
            EXPECT_EQ(icon.width, 0);
        } else {
            ASSERT_EQ(icon.width, 32);
            // Within the 32-pixel icon, a point low in the middle is the body and the centre is
            // the mark. So for Warning, a black mark sits on the body colour.
            EXPECT_EQ(drawn.At(icon.x + 16, icon.y + 28), c.colour) << "the icon's body";
            EXPECT_EQ(drawn.At(icon.x + 16, icon.y + 16), c.mark) << "the mark in its middle";
        }
        // The button's left edge at mid-height has the default button's colour.
        EXPECT_EQ(drawn.At(button.x, button.y + button.height / 2), 0x0078D7u) << "OK, the default button";
        // Inset by one pixel on every side so that only the label inside the border is counted.
        EXPECT_GT(drawn.DarkIn({button.x + 1, button.y + 1, button.width - 2, button.height - 2}), 10) << "its label";
        EXPECT_LE(button.x + button.width, picture.Width());
        EXPECT_LE(button.y + button.height, picture.Height());
    }
}

TEST(MessageBoxPicture, TheButtonShowsThePointerOverItAndAPress) {
    const auto font = BoxFont();
    ASSERT_NE(font, nullptr);
    const MessageBoxPicture picture(*font, "Text", MessageBoxIcon::Warning);
    const BoxRect& button = picture.Button();
    // Samples a point three pixels in from the button's top-left corner under each look. All three
    // looks must differ pairwise.
    const auto face = [&](BoxButtonLook look) { return Draw(picture, look).At(button.x + 3, button.y + 3); };
    EXPECT_NE(face(BoxButtonLook::Hot), face(BoxButtonLook::Normal));
    EXPECT_NE(face(BoxButtonLook::Pressed), face(BoxButtonLook::Hot));
    EXPECT_NE(face(BoxButtonLook::Pressed), face(BoxButtonLook::Normal));
}

TEST(MessageBoxPicture, ALineWiderThanTheScreenIsCutAtTheBoxsEdge) {
    const auto font = BoxFont();
    ASSERT_NE(font, nullptr);
    const std::string wide = "  /" + std::string(300, 'W');
    // The fourth argument caps the box's width, and the overlong second line must be cut to fit
    // rather than widen the box.
    const MessageBoxPicture picture(*font, "Short\n" + wide, MessageBoxIcon::Error, 600);
    EXPECT_EQ(picture.Width(), 600);
    const Drawn drawn = Draw(picture, BoxButtonLook::Normal);
    const BoxRect& cut = picture.Lines()[1];
    EXPECT_LE(cut.x + cut.width, 600);
    EXPECT_GT(drawn.DarkIn(cut), 100);
    // This strip is the rightmost ten pixels, from the top down to the button. Text cut at the
    // edge must still leave it blank.
    EXPECT_EQ(drawn.DarkIn({590, 0, 10, picture.Button().y}), 0) << "nothing drawn into the margin";
}

// ---- The loop, on SDL's offscreen driver ------------------------------------------------------

SDL_Event Key(uint32_t window, SDL_Keycode key) {
    // Zero-initialised so that every field not set below is 0.
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    // The window ID routes the event to the box or to another window.
    event.key.windowID = window;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    return event;
}

SDL_Event Button(uint32_t window, bool down, int32_t x, int32_t y) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = window;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    return event;
}

SDL_Event Motion(uint32_t window, int32_t x, int32_t y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = window;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

SDL_Event WindowEvent(uint32_t window, SDL_WindowEventID what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = window;
    event.window.event = static_cast<uint8_t>(what);
    return event;
}

// With a null array and SDL_PEEKEVENT, SDL_PeepEvents counts the matching queued events without
// removing them.
int32_t Queued(uint32_t type) { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, type, type); }

class MessageBoxLoop : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips with a reason when no video driver can start.
        ASSERT_TRUE(platform::EnsureVideo()) << platform::VideoUnavailableReason();
        // SDL turns SIGTERM and SIGINT into its quit event.
        for (const int signal : {SIGTERM, SIGINT}) {
            struct sigaction now {};
            // A null new action only reads the current disposition. The check matters because the
            // SIGTERM and SIGINT cases raise the signal, which would end the test process under
            // the default action.
            ASSERT_EQ(::sigaction(signal, nullptr, &now), 0);
            ASSERT_NE(now.sa_handler, SIG_DFL) << "SDL's handler is not on signal " << signal;
        }
        owner = SDL_CreateWindow("owner", 100, 100, 320, 240, SDL_WINDOW_SHOWN);
        ASSERT_NE(owner, nullptr) << SDL_GetError();
        // Pumping and then flushing drops the owner window's own creation events, so the box loop
        // starts on an empty queue.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        if (owner != nullptr) SDL_DestroyWindow(owner);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // Cases hide the cursor, so it is shown again here for later tests.
        SDL_ShowCursor(SDL_ENABLE);
    }

    // Runs a box over the owner; `act` runs once it shows.
    BoxEnd Run(const std::function<void(uint32_t box, const MessageBoxPicture& picture)>& act) {
        // Reset so each Run records only its own box.
        shownCount = 0;
        boxWindow = 0;
        // The callback runs once the box shows. It records the box's window ID and the cursor
        // state before act pushes events.
        return platform::RunMessageBox(owner, "Your progress cannot be saved.", "Vellumora", MessageBoxIcon::Warning,
                                       [&](uint32_t box, const MessageBoxPicture& picture) {
                                           ++shownCount;
                                           boxWindow = box;
                                           // SDL_QUERY reads the cursor state without changing it.
                                           cursorWhileUp = SDL_ShowCursor(SDL_QUERY);
                                           act(box, picture);
                                       });
    }

    SDL_Window* owner = nullptr;
    uint32_t boxWindow = 0;
    int32_t shownCount = 0;
    // -1 means the box never showed.
    int cursorWhileUp = -1;
};

TEST_F(MessageBoxLoop, ItsUserClosesItAndSigtermOrSigintEndsItLeavingTheQuitForTheGame) {
    using Act = std::function<void(uint32_t, const MessageBoxPicture&)>;
    // Taken by value so SDL_PushEvent gets non-const pointers.
    const auto push = [](std::vector<SDL_Event> events) {
        for (SDL_Event& event : events) SDL_PushEvent(&event);
    };
    const struct {
        const char* name;
        Act act;
        BoxEnd end;
    } cases[] = {
        {"Enter", [&](uint32_t box, const MessageBoxPicture&) { push({Key(box, SDLK_RETURN)}); }, BoxEnd::Closed},
        {"Escape", [&](uint32_t box, const MessageBoxPicture&) { push({Key(box, SDLK_ESCAPE)}); }, BoxEnd::Closed},
        {"a click on OK",
         [&](uint32_t box, const MessageBoxPicture& picture) {
             const BoxRect& ok = picture.Button();
             const int32_t x = ok.x + ok.width / 2;
             const int32_t y = ok.y + ok.height / 2;
             // A move, press and release, all at OK's centre.
             push({Motion(box, x, y), Button(box, true, x, y), Button(box, false, x, y)});
         },
         BoxEnd::Closed},
        {"the close box", [&](uint32_t box, const MessageBoxPicture&) { push({WindowEvent(box, SDL_WINDOWEVENT_CLOSE)}); },
         BoxEnd::Closed},
        // A press on OK let go elsewhere, a click beside OK and other keys close nothing: the quit
        // that follows ends the box.
        {"no click on OK",
         [&](uint32_t box, const MessageBoxPicture& picture) {
             const BoxRect& ok = picture.Button();
             // A press on OK released at (2,2), then a full click at (2,2), then the key a. None
             // of these may close the box.
             push({Motion(box, ok.x + 4, ok.y + 4), Button(box, true, ok.x + 4, ok.y + 4), Motion(box, 2, 2),
                   Button(box, false, 2, 2), Button(box, true, 2, 2), Button(box, false, 2, 2), Key(box, SDLK_a)});
             SDL_Event quit{};
             quit.type = SDL_QUIT;
             // Only this quit ends the box, as Interrupted.
             SDL_PushEvent(&quit);
         },
         BoxEnd::Interrupted},
        {"SIGTERM", [](uint32_t, const MessageBoxPicture&) { ::raise(SIGTERM); }, BoxEnd::Interrupted},
        {"SIGINT", [](uint32_t, const MessageBoxPicture&) { ::raise(SIGINT); }, BoxEnd::Interrupted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Hidden before each run, so the next checks show the box turns the cursor on and then
        // restores the hidden state.
        SDL_ShowCursor(SDL_DISABLE);
        EXPECT_EQ(Run(c.act), c.end);
        EXPECT_EQ(shownCount, 1);
        EXPECT_EQ(cursorWhileUp, SDL_ENABLE) << "the system cursor shows over the box";
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "and is hidden again after";
        // SDL_GetWindowFromID gives null once the box's window is destroyed.
        EXPECT_EQ(SDL_GetWindowFromID(boxWindow), nullptr) << "the box's window is gone";
        // An interrupted box leaves exactly one quit in the queue for the caller. A closed box
        // leaves none.
        EXPECT_EQ(Queued(SDL_QUIT), c.end == BoxEnd::Interrupted ? 1 : 0) << "a quit stays for the game";
        EXPECT_EQ(Queued(SDL_KEYDOWN) + Queued(SDL_MOUSEBUTTONDOWN) + Queued(SDL_MOUSEBUTTONUP), 0)
            << "the box took its own input";
        // Clears the leftover quit, which would otherwise end the next case's box before it shows.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
}

TEST_F(MessageBoxLoop, TheOtherWindowsTakeNoInputWhileItIsUpButKeepTheirOtherEvents) {
    // The owner's ID, used to aim input at a window other than the box.
    const uint32_t other = SDL_GetWindowID(owner);
    const BoxEnd end = Run([other](uint32_t box, const MessageBoxPicture&) {
        // The owner's Enter and click come first. Only the box's Space closes it, so the owner's
        // events are all dealt with while the box is up.
        for (SDL_Event event : {Key(other, SDLK_RETURN), Button(other, true, 5, 5), Button(other, false, 5, 5),
                                WindowEvent(other, SDL_WINDOWEVENT_EXPOSED), Key(box, SDLK_SPACE)}) {
            SDL_PushEvent(&event);
        }
    });
    EXPECT_EQ(end, BoxEnd::Closed) << "the owner's Enter did not close it, the box's Space did";
    EXPECT_EQ(Queued(SDL_KEYDOWN) + Queued(SDL_MOUSEBUTTONDOWN) + Queued(SDL_MOUSEBUTTONUP), 0);
    SDL_Event left[8];
    // SDL_GETEVENT removes up to eight window events so each one can be inspected.
    const int count = SDL_PeepEvents(left, 8, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    bool exposed = false;
    for (int i = 0; i < count; ++i) {
        EXPECT_NE(left[i].window.windowID, boxWindow) << "nothing of the box is left";
        // Checks that the owner's expose event survived the box's loop.
        exposed = exposed || (left[i].window.windowID == other && left[i].window.event == SDL_WINDOWEVENT_EXPOSED);
    }
    EXPECT_TRUE(exposed) << "the owner's paint waits for it";
}

TEST_F(MessageBoxLoop, AQuitThatCameJustBeforeShowsNoBox) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // This quit is queued before the box is run.
    SDL_PushEvent(&quit);
    // The box sees the quit before showing, so the callback never runs and the quit stays queued.
    EXPECT_EQ(Run([](uint32_t, const MessageBoxPicture&) {}), BoxEnd::Interrupted);
    EXPECT_EQ(shownCount, 0);
    EXPECT_EQ(Queued(SDL_QUIT), 1);
}

}  // namespace
