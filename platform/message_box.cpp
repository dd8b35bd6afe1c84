/*
 * Draws and runs a one-button message box. MessageBoxPicture lays the box out once in its
 * constructor: text lines, optional icon, button band and OK button. Draw then paints it into a
 * 32-bit ARGB buffer for a given button look. RunMessageBox creates a hidden SDL window over that
 * buffer and polls SDL. On each poll, FilterBoxEvents removes the box's events into a shared
 * BoxInput and drops every other window's input, and the loop repaints whenever BoxInput asks for
 * it. The box is raised again when covered. On exit the code restores the pointer state and hands
 * keyboard focus back.
 */
#include "platform/message_box.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/desktop_focus.h"
#include "platform/sdl_init.h"

namespace platform {
namespace {

// Layout sizes in pixels: outer margin, icon square, gap between icon and text, button band
// height, button size and the narrowest allowed box.
constexpr int32_t kMargin = 20;
constexpr int32_t kIconSize = 32;
constexpr int32_t kIconGap = 14;
constexpr int32_t kBandHeight = 46;
constexpr int32_t kButtonWidth = 88;
constexpr int32_t kButtonHeight = 26;
constexpr int32_t kMinWidth = 260;
constexpr uint32_t kBorder = 0xA0A0A0;
// Stands in for any character the font has no glyph for, both when measuring and when drawing, so
// centring matches what gets drawn.
constexpr uint8_t kMissingGlyph = '?';
// Pause between polls of the event queue in RunMessageBox's loop.
constexpr uint32_t kPollMs = 10;
// How often a shown box looks whether a window of the game has come over it.
constexpr uint32_t kCoverCheckMs = 250;

std::vector<std::string> SplitLines(const std::string& text) {
    // Starts with one line, so empty text still gives one (empty) line. CR is dropped, so "a\r\nb"
    // gives "a" and "b", and a trailing LF adds an empty last line.
    std::vector<std::string> lines(1);
    for (const char c : text) {
        if (c == '\n') {
            lines.emplace_back();
        } else if (c != '\r') {
            lines.back() += c;
        }
    }
    return lines;
}

uint32_t* Row(uint32_t* pixels, int32_t pitch, int32_t y) {
    // The pitch is in bytes, so the row start is computed on a byte pointer before going back to
    // 32-bit pixels.
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch);
}

void Fill(uint32_t* pixels, int32_t pitch, const BoxRect& area, uint32_t colour) {
    for (int32_t y = area.y; y < area.y + area.height; ++y) {
        uint32_t* row = Row(pixels, pitch, y);
        // No clipping is done: the area must lie inside the buffer. Alpha is forced opaque, so
        // callers pass plain RGB.
        std::fill(row + area.x, row + area.x + area.width, 0xFF000000u | colour);
    }
}

void Frame(uint32_t* pixels, int32_t pitch, const BoxRect& area, uint32_t colour) {
    Fill(pixels, pitch, {area.x, area.y, area.width, 1}, colour);
    Fill(pixels, pitch, {area.x, area.y + area.height - 1, area.width, 1}, colour);
    Fill(pixels, pitch, {area.x, area.y, 1, area.height}, colour);
    Fill(pixels, pitch, {area.x + area.width - 1, area.y, 1, area.height}, colour);
}

uint32_t Mix(uint32_t under, uint32_t over, float amount) {
    uint32_t out = 0xFF000000u;
    // Only the three colour bytes are blended, and the result's alpha is always opaque. For
    // example, mixing 0x000000 with 0xFFFFFF at 0.5 gives each channel lround(127.5) = 128, so
    // 0xFF808080.
    for (int shift = 0; shift <= 16; shift += 8) {
        const float a = static_cast<float>((under >> shift) & 0xFF);
        const float b = static_cast<float>((over >> shift) & 0xFF);
        out |= static_cast<uint32_t>(std::lround(a + (b - a) * amount)) << shift;
    }
    return out;
}

// Distance from (px, py) to the segment from (ax, ay) to (bx, by).
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax;
    const float dy = by - ay;
    const float length = dx * dx + dy * dy;
    // The projection of the point onto the segment is clamped to its ends. A zero-length segment
    // gives t = 0, that is, the distance to its start.
    const float t = length > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// An icon's shape and the mark on it, at a point of its 32 x 32 square.
struct IconShape {
    MessageBoxIcon kind;
    bool InShape(float x, float y) const {
        if (kind == MessageBoxIcon::Warning) {
            // A triangle on its base: apex (16, 1), base from (1, 30) to (31, 30).
            if (y > 30.0f || y < 1.0f) return false;
            // The half-width grows linearly from 0 at the apex to 15 at the base; at y = 30 the
            // triangle spans x from 1 to 31.
            const float half = (y - 1.0f) * 15.0f / 29.0f;
            return std::abs(x - 16.0f) <= half;
        }
        // Every kind except Warning uses a filled circle of radius 15.5 centred in the square.
        return std::hypot(x - 16.0f, y - 16.0f) <= 15.5f;
    }
    bool InMark(float x, float y) const {
        // Error is a cross of two diagonal bars, Warning a vertical bar with a dot below it, and
        // Information a dot above a vertical bar.
        switch (kind) {
            case MessageBoxIcon::Error:
                return SegmentDistance(x, y, 10.5f, 10.5f, 21.5f, 21.5f) <= 1.7f ||
                       SegmentDistance(x, y, 10.5f, 21.5f, 21.5f, 10.5f) <= 1.7f;
            case MessageBoxIcon::Warning:
                return SegmentDistance(x, y, 16.0f, 11.0f, 16.0f, 20.0f) <= 1.6f || std::hypot(x - 16.0f, y - 25.0f) <= 1.9f;
            case MessageBoxIcon::Information:
                return SegmentDistance(x, y, 16.0f, 14.0f, 16.0f, 24.5f) <= 1.7f || std::hypot(x - 16.0f, y - 8.5f) <= 2.1f;
            case MessageBoxIcon::None: break;
        }
        return false;
    }
};

}  // namespace

// ---- The picture -------------------------------------------------------------------------------

MessageBoxPicture::MessageBoxPicture(SystemFont& boxFont, const std::string& text, MessageBoxIcon iconKind,
                                     int32_t maxWidth)
    : font(boxFont), textLines(SplitLines(text)), kind(iconKind) {
    int32_t lineHeight = 0;
    // The height of 'A' is taken as the line height, and it is forced to at least 1 so an unusable
    // font still gives a nonzero layout.
    font.GetTextExtent('A', nullptr, &lineHeight);
    lineHeight = std::max(lineHeight, 1);
    const bool hasIcon = kind != MessageBoxIcon::None;
    const int32_t textLeft = kMargin + (hasIcon ? kIconSize + kIconGap : 0);
    const int32_t textHeight = lineHeight * static_cast<int32_t>(textLines.size());
    const int32_t contentHeight = std::max(textHeight, hasIcon ? kIconSize : 0);
    // A text shorter than the icon stands beside its middle.
    const int32_t textTop = kMargin + (contentHeight - textHeight) / 2;
    int32_t widest = 0;
    for (size_t i = 0; i < textLines.size(); ++i) {
        const int32_t lineWidth = TextWidth(textLines[i]);
        widest = std::max(widest, lineWidth);
        lines.push_back({textLeft, textTop + static_cast<int32_t>(i) * lineHeight, lineWidth, lineHeight});
    }
    if (hasIcon) icon = {kMargin, kMargin, kIconSize, kIconSize};
    // Worked example with an icon: textLeft is 20 + 32 + 14 = 66, so width is the largest of 260,
    // 66 + widest + 20 and 88 + 40 = 128.
    width = std::max({kMinWidth, textLeft + widest + kMargin, kButtonWidth + 2 * kMargin});
    // A maximum never shrinks the box below the button plus both margins (128), whatever the
    // display allows.
    if (maxWidth > 0) width = std::min(width, std::max(maxWidth, kButtonWidth + 2 * kMargin));
    // Each line's width is clipped to end half a margin before the right edge, which is the same
    // limit Draw passes as the text's right edge.
    for (BoxRect& line : lines) line.width = std::min(line.width, width - kMargin / 2 - line.x);
    // With one 15-pixel line beside the icon, contentHeight is 32, so textTop is 20 + 17 / 2 = 28,
    // bandTop is 72 and height is 118.
    bandTop = kMargin + contentHeight + kMargin;
    height = bandTop + kBandHeight;
    // OK sits 12 pixels from the right edge and is centred vertically in the band, 10 pixels below
    // bandTop.
    button = {width - 12 - kButtonWidth, bandTop + (kBandHeight - kButtonHeight) / 2, kButtonWidth, kButtonHeight};
}

uint32_t MessageBoxPicture::IconColour() const {
    switch (kind) {
        case MessageBoxIcon::Error: return kErrorIcon;
        case MessageBoxIcon::Warning: return kWarningIcon;
        case MessageBoxIcon::Information: return kInformationIcon;
        case MessageBoxIcon::None: break;
    }
    return 0;
}

int32_t MessageBoxPicture::TextWidth(const std::string& line) const {
    // Uses the same '?' fallback as DrawText, so the measured width matches what is drawn.
    int32_t total = 0;
    for (const char c : line) {
        int32_t advance = 0;
        if (!font.GetTextExtent(static_cast<uint8_t>(c), &advance, nullptr))
            font.GetTextExtent(kMissingGlyph, &advance, nullptr);
        total += advance;
    }
    return total;
}

void MessageBoxPicture::DrawText(const std::string& line, int32_t x, int32_t y, uint32_t colour, uint32_t* pixels,
                                 int32_t pitch, int32_t right) const {
    for (const char c : line) {
        uint8_t character = static_cast<uint8_t>(c);
        int32_t advance = 0;
        if (!font.GetTextExtent(character, &advance, nullptr)) {
            character = kMissingGlyph;
            font.GetTextExtent(character, &advance, nullptr);
        }
        // Drawing stops at the first character that would start at or past right; the font is also
        // given right as its clip width.
        if (x >= right) break;
        font.DrawChar(character, x, y, colour, pixels, right, height, pitch);
        x += advance;
    }
}

void MessageBoxPicture::DrawIcon(uint32_t* pixels, int32_t pitch) const {
    const IconShape shape{kind};
    // The mark is black on the warning triangle and white on the other shapes.
    const uint32_t mark = kind == MessageBoxIcon::Warning ? 0x000000u : 0xFFFFFFu;
    // Each pixel is sampled 4 × 4 times to smooth the edges. The share of samples inside the shape
    // blends the icon colour over the background. The mark is then blended by its share of the
    // in-shape samples, and inMark > 0 implies inShape > 0, so that division never sees zero.
    constexpr int kSamples = 4;
    for (int32_t y = 0; y < icon.height; ++y) {
        uint32_t* row = Row(pixels, pitch, icon.y + y) + icon.x;
        for (int32_t x = 0; x < icon.width; ++x) {
            int inShape = 0;
            int inMark = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const float px = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples;
                    const float py = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples;
                    if (!shape.InShape(px, py)) continue;
                    ++inShape;
                    if (shape.InMark(px, py)) ++inMark;
                }
            }
            constexpr float kAll = kSamples * kSamples;
            row[x] = Mix(row[x], IconColour(), static_cast<float>(inShape) / kAll);
            if (inMark > 0) row[x] = Mix(row[x], mark, static_cast<float>(inMark) / static_cast<float>(inShape));
        }
    }
}

void MessageBoxPicture::Draw(uint32_t* pixels, int32_t pitch, BoxButtonLook look) const {
    // Does nothing for a null buffer or an empty layout. The buffer must be at least width ×
    // height pixels with the given byte pitch.
    if (pixels == nullptr || width <= 0 || height <= 0) return;
    Fill(pixels, pitch, {0, 0, width, bandTop}, kTextArea);
    Fill(pixels, pitch, {0, bandTop, width, height - bandTop}, kButtonBand);
    // The frame is drawn after both fills so it stays on top of the area and band colours.
    Frame(pixels, pitch, {0, 0, width, height}, kBorder);
    if (kind != MessageBoxIcon::None) DrawIcon(pixels, pitch);
    for (size_t i = 0; i < lines.size(); ++i) {
        DrawText(textLines[i], lines[i].x, lines[i].y, kText, pixels, pitch, width - kMargin / 2);
    }
    // OK is the default button: its frame is the accent colour.
    uint32_t face = 0xE1E1E1;
    uint32_t edge = 0x0078D7;
    // Hot only lightens the face; Pressed darkens both the face and the edge.
    if (look == BoxButtonLook::Hot) face = 0xE5F1FB;
    if (look == BoxButtonLook::Pressed) {
        face = 0xCCE4F7;
        edge = 0x005499;
    }
    Fill(pixels, pitch, button, face);
    Frame(pixels, pitch, button, edge);
    const int32_t labelWidth = TextWidth("OK");
    // The label is centred with the first text line's height as its height; SplitLines always
    // gives at least one line.
    const int32_t labelHeight = lines.empty() ? 0 : lines.front().height;
    DrawText("OK", button.x + (button.width - labelWidth) / 2, button.y + (button.height - labelHeight) / 2, kText,
             pixels, pitch, button.x + button.width - 1);
}

// ---- The box's window ----------------------------------------------------------------------------

namespace {

// What the box's own events did; filled in under SDL's queue lock, so no SDL call is made there.
struct BoxInput {
    // SDL id of the box's window; events carrying any other id are not the box's.
    uint32_t window = 0;
    BoxRect button;
    bool hot = false;      // the pointer is over OK
    bool pressed = false;  // the left button went down on OK and is held
    bool closed = false;
    // Starts true so the first pass of the loop paints the box.
    bool redraw = true;
};

// The window an event is for (0: none) and whether it is input.
uint32_t EventWindow(const SDL_Event& event, bool* input) {
    *input = true;
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: return event.key.windowID;
        case SDL_TEXTEDITING: return event.edit.windowID;
        case SDL_TEXTINPUT: return event.text.windowID;
        case SDL_MOUSEMOTION: return event.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return event.button.windowID;
        case SDL_MOUSEWHEEL: return event.wheel.windowID;
        default: break;
    }
    *input = false;
    // Window events report their window but are not input. Anything else, such as a quit, gives 0
    // and so never matches the box.
    return event.type == SDL_WINDOWEVENT ? event.window.windowID : 0;
}

void TakeBoxEvent(BoxInput& box, const SDL_Event& event) {
    // Updates hot from a pointer position in window coordinates and asks for a redraw only when
    // hot changes.
    const auto point = [&box](int32_t x, int32_t y) {
        const bool hot = box.button.Contains(x, y);
        box.redraw = box.redraw || hot != box.hot;
        box.hot = hot;
    };
    switch (event.type) {
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: box.closed = true; break;
                case SDL_WINDOWEVENT_LEAVE:
                    box.redraw = box.redraw || box.hot;
                    box.hot = false;
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED: box.redraw = true; break;
                default: break;
            }
            break;
        case SDL_KEYDOWN:
            switch (event.key.keysym.sym) {
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                case SDLK_SPACE:
                case SDLK_ESCAPE: box.closed = true; break;
                default: break;
            }
            break;
        case SDL_MOUSEMOTION: point(event.motion.x, event.motion.y); break;
        case SDL_MOUSEBUTTONDOWN:
            point(event.button.x, event.button.y);
            // A press counts only when the left button goes down on OK; a press elsewhere never
            // arms the button.
            if (event.button.button == SDL_BUTTON_LEFT && box.hot) {
                box.pressed = true;
                box.redraw = true;
            }
            break;
        case SDL_MOUSEBUTTONUP:
            point(event.button.x, event.button.y);
            // Closing needs the release to be over OK too, so dragging off OK before letting go
            // cancels the click without closing.
            if (event.button.button == SDL_BUTTON_LEFT && box.pressed) {
                box.pressed = false;
                box.redraw = true;
                box.closed = box.closed || box.hot;
            }
            break;
        default: break;
    }
}

// Keeps in the queue what is not the box's, but the other windows' input: while the box is up they
// take none.
int SDLCALL FilterBoxEvents(void* data, SDL_Event* event) {
    auto& box = *static_cast<BoxInput*>(data);
    bool input = false;
    const uint32_t window = EventWindow(*event, &input);
    // Returning 0 removes the event and 1 keeps it. Non-input events of other windows and the quit
    // event stay queued; everything of the box's is taken.
    if (window != box.window) return input ? 0 : 1;
    TakeBoxEvent(box, *event);
    return 0;
}

// Only peeks, so a pending quit stays in the queue for the rest of the program to see.
bool QuitQueued() { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0; }

// The system cursor shown and no pointer grab while the box is up; both as they were after.
class PointerForTheBox {
public:
    // Saves whether the cursor was visible and which window held the grab, then shows the cursor
    // and releases the grab. The destructor reverses both.
    PointerForTheBox() : cursor(SDL_ShowCursor(SDL_QUERY)), grabbed(SDL_GetGrabbedWindow()) {
        SDL_ShowCursor(SDL_ENABLE);
        if (grabbed != nullptr) SDL_SetWindowGrab(grabbed, SDL_FALSE);
    }
    ~PointerForTheBox() {
        if (grabbed != nullptr) SDL_SetWindowGrab(grabbed, SDL_TRUE);
        SDL_ShowCursor(cursor);
    }
    PointerForTheBox(const PointerForTheBox&) = delete;
    PointerForTheBox& operator=(const PointerForTheBox&) = delete;

private:
    int cursor = SDL_ENABLE;
    SDL_Window* grabbed = nullptr;
};

struct WindowCloser {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct SurfaceFreer {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

}  // namespace

BoxEnd RunMessageBox(void* owner, const std::string& text, const std::string& caption, MessageBoxIcon icon,
                     const std::function<void(uint32_t window, const MessageBoxPicture& picture)>& shown) {
    // NotShown means no window was ever shown, while Interrupted means a quit event was seen.
    if (!EnsureVideo()) return BoxEnd::NotShown;
    // A quit that came just before: no box.
    SDL_PumpEvents();
    if (QuitQueued()) return BoxEnd::Interrupted;
    const auto font = SystemFont::Create({"DejaVu Sans", -13, 400, false, false});
    if (font == nullptr) return BoxEnd::NotShown;

    auto* parent = static_cast<SDL_Window*>(owner);
    // The box goes on the owner's display; a failed lookup (negative index) falls back to display
    // 0.
    const int display = parent != nullptr ? std::max(SDL_GetWindowDisplayIndex(parent), 0) : 0;
    SDL_Rect usable{};
    const bool bounded = SDL_GetDisplayUsableBounds(display, &usable) == 0 && usable.w > 0 && usable.h > 0;
    // The text's maximum width leaves a margin on each side of the usable area; without usable
    // bounds no limit is applied.
    const MessageBoxPicture picture(*font, text, icon, bounded ? usable.w - 2 * kMargin : 0);

    int x = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    int y = x;
    if (parent != nullptr) {
        int left = 0;
        int top = 0;
        int w = 0;
        int h = 0;
        SDL_GetWindowPosition(parent, &left, &top);
        SDL_GetWindowSize(parent, &w, &h);
        x = left + (w - picture.Width()) / 2;
        y = top + (h - picture.Height()) / 2;
        if (bounded) {
            // The upper bound is kept no lower than the lower bound so std::clamp's precondition
            // holds. For example, a 900-wide box on an 800-wide area at x 0 gives an upper bound
            // of max(0, -100) = 0, so x is 0.
            x = std::clamp(x, usable.x, std::max(usable.x, usable.x + usable.w - picture.Width()));
            y = std::clamp(y, usable.y, std::max(usable.y, usable.y + usable.h - picture.Height()));
        }
    }
    // Above other windows where a window manager keeps such a layer.
    const uint32_t flags =
        SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP | (parent != nullptr ? SDL_WINDOW_SKIP_TASKBAR : 0);
    // Created hidden, so the dialog mark and modality are set before the window first appears.
    std::unique_ptr<SDL_Window, WindowCloser> box(
        SDL_CreateWindow(caption.c_str(), x, y, picture.Width(), picture.Height(), flags));
    if (box == nullptr) return BoxEnd::NotShown;
    MarkAsDialog(box.get());
    std::vector<uint32_t> pixels(static_cast<size_t>(picture.Width()) * static_cast<size_t>(picture.Height()));
    // The surface wraps the pixels vector directly with a pitch of width × 4 bytes, so each Draw
    // into pixels is what gets blitted. The surface is declared after the vector, so it is freed
    // first.
    const std::unique_ptr<SDL_Surface, SurfaceFreer> source(SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), picture.Width(), picture.Height(), 32, picture.Width() * 4, SDL_PIXELFORMAT_ARGB8888));
    if (source == nullptr) return BoxEnd::NotShown;
    // With no blending, the blit copies the pixels as drawn instead of mixing them with what the
    // window surface held.
    SDL_SetSurfaceBlendMode(source.get(), SDL_BLENDMODE_NONE);
    if (parent != nullptr) SDL_SetWindowModalFor(box.get(), parent);

    BoxEnd end = BoxEnd::Closed;
    BoxInput input;
    input.window = SDL_GetWindowID(box.get());
    input.button = picture.Button();
    // Without a window manager nobody hands the keyboard on when the box goes: the box gives it
    // back to the window that held it before (the owner, or another program's window).
    const bool unmanaged = IsUnmanagedX11Display(box.get());
    const uint64_t boxId = X11WindowId(box.get());
    uint64_t focusBefore = KeyboardFocusHolder(box.get());
    bool keyboardBack = false;
    {
        const PointerForTheBox pointer;
        SDL_ShowWindow(box.get());
        SDL_RaiseWindow(box.get());
        bool drawn = false;
        uint32_t coverChecked = SDL_GetTicks();
        for (;;) {
            SDL_PumpEvents();
            // Moves every event of the box into input and drops the other windows' input while
            // leaving the rest queued.
            SDL_FilterEvents(FilterBoxEvents, &input);
            // A quit is checked before input.closed, so a quit arriving together with a click on
            // OK ends as Interrupted.
            if (QuitQueued()) {
                end = BoxEnd::Interrupted;
                break;
            }
            if (input.closed) break;
            if (input.redraw) {
                input.redraw = false;
                // A press that has moved off OK shows the Normal look, matching the rule that
                // releasing there does not close.
                const BoxButtonLook look = input.pressed && input.hot ? BoxButtonLook::Pressed
                                           : input.hot                ? BoxButtonLook::Hot
                                                                      : BoxButtonLook::Normal;
                picture.Draw(pixels.data(), picture.Width() * 4, look);
                SDL_Surface* target = SDL_GetWindowSurface(box.get());
                // A failure before anything has been presented ends the box as NotShown; after a
                // successful present, failures are ignored and the next redraw tries again.
                if (target == nullptr || SDL_BlitSurface(source.get(), nullptr, target, nullptr) != 0 ||
                    SDL_UpdateWindowSurface(box.get()) != 0) {
                    if (!drawn) {
                        end = BoxEnd::NotShown;
                        break;
                    }
                }
                // Runs exactly once, right after the first successful present, with the box's
                // window id and its layout.
                if (!drawn && shown) shown(input.window, picture);
                drawn = true;
            }
            // A window of the game that comes over the box (another copy's, going full screen)
            // does not hide it: the box comes back on top with the keyboard, as often as needed.
            if (drawn && SDL_GetTicks() - coverChecked >= kCoverCheckMs) {
                coverChecked = SDL_GetTicks();
                if (CoveredByThisProgram(box.get())) {
                    const uint64_t holder = KeyboardFocusHolder(box.get());
                    // Whoever took the keyboard while covering the box becomes the window the
                    // keyboard returns to, unless no holder is known or it is the box itself.
                    if (holder != 0 && holder != boxId) focusBefore = holder;
                    SDL_RaiseWindow(box.get());
                    if (unmanaged) SDL_SetWindowInputFocus(box.get());
                }
            }
            SDL_Delay(kPollMs);
        }
        // Focus is handed back while the box still exists, and only on unmanaged displays.
        if (unmanaged) keyboardBack = GiveKeyboardFocus(box.get(), focusBefore);
        // The window is destroyed before the block ends, so PointerForTheBox restores the cursor
        // and grab only after the box is gone.
        box.reset();
    }
    // What is still queued for the box goes with it.
    SDL_PumpEvents();
    // The same filter still drops other windows' input here, so keystrokes and clicks queued while
    // the box closed do not reach the game.
    SDL_FilterEvents(FilterBoxEvents, &input);
    // The owner takes the keyboard back, unless it went back where it was before the box.
    const uint32_t parentFlags = parent != nullptr ? SDL_GetWindowFlags(parent) : 0;
    if ((parentFlags & SDL_WINDOW_SHOWN) != 0) {
        SDL_RaiseWindow(parent);
        // The owner is raised when shown. It takes the keyboard only after a normal close, when it
        // is not minimized and focus was not already handed back.
        if (!keyboardBack && end == BoxEnd::Closed && (parentFlags & SDL_WINDOW_MINIMIZED) == 0)
            SDL_SetWindowInputFocus(parent);
    }
    return end;
}

}  // namespace platform
