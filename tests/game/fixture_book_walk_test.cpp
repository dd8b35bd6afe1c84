// A new player walks the generated book from a fresh per-user folder to the ending comics, in one
// run, as a player plays it: every move, click, key and typed letter goes to the window system as
// an event in window coordinates, at a place the player sees (found on the screen by its colour,
// or where the game's layout puts it), and every step's outcome is read from the screen. Time
// passes as frames; where the game needs time (flights, fades, comics) the walk waits a bounded
// number of frames for the picture it expects. Past the first book the player knows the game and
// hurries where it lets him: he clicks the page burns and the screens between the books away,
// moves on from a comic page once read and clicks things without waiting for each flight.

#include "fixture_book_play_env.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/game_options.h"
#include "fixtures/fixture_book.h"
#include "fixtures/fixture_book_comics.h"
#include "fixtures/fixture_book_shield.h"
#include "fixtures/fixture_book_story.h"
#include "fixtures/fixture_book_tutorial.h"
#include "fixtures/shape_painter.h"

namespace {

// Pixels of a shot that pass a test, within a box: how many, their bounds and their middle.
struct Area {
    int32_t count = 0;
    int32_t left = INT32_MAX;
    int32_t top = INT32_MAX;
    int32_t right = -1;
    int32_t bottom = -1;
    int64_t sumX = 0;
    int64_t sumY = 0;

    void Add(int32_t x, int32_t y) {
        ++count;
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
        sumX += x;
        sumY += y;
    }
    int32_t X() const { return count > 0 ? static_cast<int32_t>(sumX / count) : -1; }
    int32_t Y() const { return count > 0 ? static_cast<int32_t>(sumY / count) : -1; }
    int32_t Width() const { return right - left + 1; }
    int32_t Height() const { return bottom - top + 1; }
};

struct Box {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
};

uint32_t Channel(uint32_t rgb, int shift) { return (rgb >> shift) & 0xFF; }

// Hues of the lit models: their texture's colour under any strength of the light.
bool Brownish(uint32_t rgb) {  // the deck's chest
    const uint32_t r = Channel(rgb, 16), g = Channel(rgb, 8), b = Channel(rgb, 0);
    return r > 40 && 10 * g > 3 * r && 4 * g < 3 * r && 10 * b < 7 * g;
}
bool Greenish(uint32_t rgb) {  // the deck's panel
    const uint32_t r = Channel(rgb, 16), g = Channel(rgb, 8), b = Channel(rgb, 0);
    return g > 40 && 2 * g > 3 * r && 4 * g > 5 * b;
}

class FixtureBookWalkTest : public FixtureBookPlayEnv {
  protected:
    // The game time a frame of 60 ms moves on: the game's longest step.
    static constexpr float kFrameSeconds = 0.05f;

    // Both walks play on graphics that offer no multisampling (the adapters as they are, but for
    // that): a player's machine like another, on which the software rasteriser draws each frame
    // once rather than four times over. The other play tests keep the multisampled back buffer.
    void SetUp() override {
        FixtureBookPlayEnv::SetUp();
        UseAdapterWithoutMultisampling();
    }

    // ---- Frames and the screen -------------------------------------------------------------

    // One frame as the run loop runs it: what the window system has ready, then the frame; the
    // back buffer is read into `screen`.
    bool Tick() {
        ++frames;
        Input().Deliver();
        if (Frame(60) != kStatusOk) return false;
        screen = BackBuffer();
        return !screen.empty();
    }
    void Ticks(int32_t count) {
        for (int32_t i = 0; i < count; ++i) ASSERT_TRUE(Tick());
    }
    // Frames until the screen shows what the test looks for; false when it did not within the
    // limit.
    bool WaitForScreen(const std::function<bool(const std::vector<uint32_t>&)>& shows, int32_t limit) {
        for (int32_t i = 0; i < limit; ++i) {
            if (!Tick()) return false;
            if (shows(screen)) return true;
        }
        return false;
    }
    // Frames until the box's picture stays as it is for a few frames (a transition or a flight
    // is over); false when it did not within the limit.
    bool WaitForSteady(Box box, int32_t limit) {
        std::vector<uint32_t> last;
        int32_t steadyFrames = 0;
        for (int32_t i = 0; i < limit; ++i) {
            if (!Tick()) return false;
            int32_t same = 0, all = 0;
            for (int32_t y = std::max(box.y0, 0); y < std::min(box.y1, H()) && !last.empty(); y += 8) {
                for (int32_t x = std::max(box.x0, 0); x < std::min(box.x1, W()); x += 8) {
                    ++all;
                    same += Near(At(screen, x, y), At(last, x, y), 4) ? 1 : 0;
                }
            }
            steadyFrames = all > 0 && same * 1000 >= all * 995 ? steadyFrames + 1 : 0;
            if (steadyFrames >= 8) return true;
            last = screen;
        }
        return false;
    }
    // A click, the pointer moved off (its drawn cursor hides what lies under it), then frames
    // until the click's outcome shows. The first click after a page has burnt away
    // may still find the page closing (its last cells burn unseen), which takes the click: the
    // player clicks again.
    bool ClickUntil(std::pair<int32_t, int32_t> at, const std::function<bool(const std::vector<uint32_t>&)>& outcome,
                    int32_t limit) {
        for (int32_t attempt = 0; attempt < 2; ++attempt) {
            ClickAt(at);
            MovePointerAway();
            if (WaitForScreen(outcome, attempt == 0 ? 30 : limit)) return true;
        }
        return false;
    }
    // The current screen kept as "walk-shots/walk_<aspect>_<label>.png" in the working folder.
    void Keep(const std::string& label) {
        texfix::Picture picture(static_cast<int32_t>(width), static_cast<int32_t>(height));
        for (size_t i = 0; i < screen.size() && i < picture.argb.size(); ++i) picture.argb[i] = screen[i] | 0xFF000000u;
        const std::filesystem::path folder = std::filesystem::current_path() / "walk-shots";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        texfix::WritePicture(folder / ("walk_" + aspect + "_" + label + ".png"), picture, false);
    }

    int32_t W() const { return static_cast<int32_t>(width); }
    int32_t H() const { return static_cast<int32_t>(height); }
    Box Whole() const { return {0, 0, W(), H()}; }
    template <typename Test>
    Area Pixels(const std::vector<uint32_t>& shot, Test test, Box box, int32_t step = 2) const {
        Area area;
        for (int32_t y = std::max(box.y0, 0); y < std::min(box.y1, H()); y += step) {
            for (int32_t x = std::max(box.x0, 0); x < std::min(box.x1, W()); x += step) {
                if (test(At(shot, x, y))) area.Add(x, y);
            }
        }
        return area;
    }
    static auto Like(uint32_t colour, int tolerance = 12) {
        return [=](uint32_t rgb) { return Near(rgb, colour, tolerance); };
    }
    // A lit model's colour: its texture's colour scaled by the light's strength there.
    static auto Tinted(uint32_t colour, int tolerance = 12) {
        return [=](uint32_t rgb) {
            float dot = 0.0f, norm = 0.0f;
            for (const int shift : {0, 8, 16}) {
                dot += static_cast<float>(Channel(rgb, shift)) * static_cast<float>(Channel(colour, shift));
                norm += static_cast<float>(Channel(colour, shift)) * static_cast<float>(Channel(colour, shift));
            }
            const float k = norm > 0.0f ? dot / norm : 0.0f;
            if (k < 0.35f || k > 1.3f) return false;
            for (const int shift : {0, 8, 16}) {
                if (std::abs(static_cast<float>(Channel(rgb, shift)) - k * static_cast<float>(Channel(colour, shift))) >
                    static_cast<float>(tolerance))
                    return false;
            }
            return true;
        };
    }
    // The connected parts of the box's pixels that pass the test (sampled every `step` pixels),
    // of at least `least` samples, largest first; with `inside` only those that touch no edge
    // of the box.
    std::vector<Area> Blobs(const std::vector<uint32_t>& shot, const std::function<bool(uint32_t)>& test, Box box,
                            int32_t step, int32_t least, bool inside = false) const {
        box = {std::max(box.x0, 0), std::max(box.y0, 0), std::min(box.x1, W()), std::min(box.y1, H())};
        const int32_t columns = std::max((box.x1 - box.x0) / step, 0), rows = std::max((box.y1 - box.y0) / step, 0);
        std::vector<int8_t> cell(static_cast<size_t>(columns * rows), 0);
        const auto index = [&](int32_t c, int32_t r) { return static_cast<size_t>(r * columns + c); };
        for (int32_t r = 0; r < rows; ++r) {
            for (int32_t c = 0; c < columns; ++c) cell[index(c, r)] = test(At(shot, box.x0 + c * step, box.y0 + r * step)) ? 1 : 0;
        }
        std::vector<Area> blobs;
        for (int32_t r = 0; r < rows; ++r) {
            for (int32_t c = 0; c < columns; ++c) {
                if (cell[index(c, r)] != 1) continue;
                Area area;
                bool atEdge = false;
                std::vector<std::pair<int32_t, int32_t>> open{{c, r}};
                cell[index(c, r)] = 2;
                while (!open.empty()) {
                    const auto [oc, orow] = open.back();
                    open.pop_back();
                    const int32_t x = box.x0 + oc * step, y = box.y0 + orow * step;
                    area.Add(x, y);
                    atEdge = atEdge || oc == 0 || orow == 0 || oc == columns - 1 || orow == rows - 1;
                    for (const auto& [dc, dr] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                        const int32_t nc = oc + dc, nr = orow + dr;
                        if (nc < 0 || nr < 0 || nc >= columns || nr >= rows || cell[index(nc, nr)] != 1) continue;
                        cell[index(nc, nr)] = 2;
                        open.emplace_back(nc, nr);
                    }
                }
                if (area.count >= least && !(inside && atEdge)) blobs.push_back(area);
            }
        }
        std::sort(blobs.begin(), blobs.end(), [](const Area& a, const Area& b) { return a.count > b.count; });
        return blobs;
    }

    // ---- Layouts ---------------------------------------------------------------------------

    bool Wide() const { return 2 * W() >= 3 * H(); }
    // A point of the menus' 1024-wide layout on the screen.
    std::pair<int32_t, int32_t> MenuPoint(float u, float v) const {
        if (!Wide()) {
            const float s = static_cast<float>(W()) / 1024.0f;
            return {static_cast<int32_t>(u * s), static_cast<int32_t>(v * s)};
        }
        const float sx = static_cast<float>(W()) / 1280.0f * 0.9375f;
        const float sy = static_cast<float>(H()) / 720.0f * 0.9375f;
        return {static_cast<int32_t>(u * sx + static_cast<float>(W()) * 320.0f / 2560.0f), static_cast<int32_t>(v * sy)};
    }
    std::pair<int32_t, int32_t> MenuItem(int32_t item) const {
        return MenuPoint(bookgen::kMenuItemAnchors[item].first + bookgen::kMenuItemWidth / 2.0f,
                         bookgen::kMenuItemAnchors[item].second + bookgen::kMenuItemHeight / 2.0f);
    }
    // The middle of a chapter page's card, and a point on its left part where the page shows
    // the card's own colour.
    std::pair<int32_t, int32_t> CardMiddle(int32_t card) const {
        return MenuPoint((549.12f + 972.8f) / 2.0f, 76.8f + 151.04f * static_cast<float>(card) + 75.5f);
    }
    std::pair<int32_t, int32_t> CardFace(int32_t card) const {
        return MenuPoint(549.12f + 40.0f, 76.8f + 151.04f * static_cast<float>(card) + 40.0f);
    }
    // HUD places in the 800 x 600 frame centred across and standing on the bottom edge.
    std::pair<int32_t, int32_t> HudPoint(int32_t x, int32_t y) const { return {(W() - 800) / 2 + x, H() - 600 + y}; }
    std::pair<int32_t, int32_t> ViewButton(int32_t view) const {
        static constexpr int32_t kColumns[6] = {2, 92, 182, 531, 621, 711};
        return HudPoint(kColumns[view] + bookgen::kViewButtonWidth / 2, 519 + bookgen::kViewButtonHeight / 2);
    }
    std::pair<int32_t, int32_t> ZoomButton() const { return HudPoint(284 + 25, 510 + 25); }
    std::pair<int32_t, int32_t> HintButton() const { return HudPoint(466 + 25, 510 + 25); }
    std::pair<int32_t, int32_t> ChapterButton() const { return {W() - 57 + 23, H() - 132 + 23}; }
    std::pair<int32_t, int32_t> MenuButton() const { return {49 + 20, H() - 117 + 20}; }
    // The part of a 3D scene between the HUD's bars.
    Box Scene3D() const { return {(W() - 800) / 2, 60, (W() + 800) / 2, H() - 600 + 500}; }
    // The mini-game's board and its window's buttons.
    std::pair<int32_t, int32_t> BoardPoint(int32_t x, int32_t y) const {
        return {(W() - 800) / 2 + x, (H() - 600) / 2 + 77 + y};
    }
    std::pair<int32_t, int32_t> MinigameClose() const { return {(W() - 800) / 2 + 752 + 22, (H() - 600) / 2 + 83 + 22}; }
    // A place in the margin beside the scene, where a click finds nothing.
    std::pair<int32_t, int32_t> Margin() const { return {8, H() / 2}; }
    // The top right corner, where a click finds nothing on the chapter pages and the screens
    // between them and the scenes, and the pointer covers none of the places the walk reads.
    std::pair<int32_t, int32_t> Corner() const { return {W() - 4, 4}; }

    void ClickAt(std::pair<int32_t, int32_t> point) { Click(point.first, point.second); }
    void MoveTo(std::pair<int32_t, int32_t> point) { Move(point.first, point.second); }

    // ---- The tutorial ----------------------------------------------------------------------

    // The dark face of the guide's bubble, fully shown: its picture's own colour over its area.
    // The text balloons share the colour; a balloon's face is lower (172 pixels against 184).
    Area BubbleFace(const std::vector<uint32_t>& shot) const {
        const Area area = Pixels(shot, Like(bookgen::kBubbleColour, 3), Whole(), 2);
        return area.count >= 8000 ? area : Area{};
    }
    static bool IsBalloon(const Area& face) { return face.count > 0 && face.Height() < 178; }
    Area Bubble(const std::vector<uint32_t>& shot) const {
        const Area face = BubbleFace(shot);
        return IsBalloon(face) ? Area{} : face;
    }
    // Where a step's bubble block lies (the tutorial's layout), kept on the screen: the small
    // bubble's picture is drawn 164 right and 38 below it, its face inside a rim of 3.
    std::pair<int32_t, int32_t> BubblePicture(int32_t bx, int32_t by) const {
        bx = std::max(bx, 0);
        by = std::max(by, 0);
        if (bx + 632 > W()) bx = W() - 632;
        if (by + 288 > H()) by = H() - 288;
        return {bx + 164 + 3, by + 38 + 3};
    }
    // Frames until a step's bubble is fully shown (and a few more, so that it takes clicks);
    // kept as a screenshot; at the expected place when one is given. A text balloon shown
    // meanwhile (the step waits for it) is clicked away.
    Area WaitForBubble(const std::string& label, std::pair<int32_t, int32_t> expected = {-1, -1}, int32_t limit = 400) {
        Area bubble;
        const bool shown = WaitForScreen([&](const std::vector<uint32_t>& shot) {
            bubble = BubbleFace(shot);
            if (ClickAwayBalloon(bubble, label)) return false;
            return bubble.count > 0 && !IsBalloon(bubble);
        }, limit);
        EXPECT_TRUE(shown) << label << ": the guide's bubble shows";
        if (!shown) {
            Keep(label + "_missing");
            return {};
        }
        Ticks(3);
        Keep(label);
        if (expected.first >= 0) {
            EXPECT_NEAR(bubble.left, expected.first, 3) << label << ": the bubble's place";
            EXPECT_NEAR(bubble.top, expected.second, 3) << label << ": the bubble's place";
        }
        return bubble;
    }
    // A click that closes the shown step, the pointer moved off: its bubble fades away until its
    // place stays still (unless a page opens over it).
    void ClickAwayBubble(const std::string& label, std::pair<int32_t, int32_t> at, bool pageOpens = false) {
        ClickAt(at);
        MovePointerAway();
        if (!pageOpens) {
            ASSERT_NO_FATAL_FAILURE(WaitUntilStepFades(label));
        }
    }
    // The step's bubble goes, then its shadow lifts from the HUD's bottom bar (which no step's
    // light falls on); a text balloon shown meanwhile is clicked away.
    void WaitUntilStepFades(const std::string& label) {
        ASSERT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) { return Bubble(shot).count == 0; }, 60))
            << label << ": the click closes the step";
        ASSERT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) {
            if (ClickAwayBalloon(BubbleFace(shot), label)) return false;
            return Near(At(shot, W() / 2, H() - 8), bookgen::kHudColour, 6);
        }, 200)) << label << ": the step has faded out";
    }
    // A fully shown text balloon is kept as a screenshot and closed with a click; true when one
    // shows.
    bool ClickAwayBalloon(const Area& face, const std::string& label) {
        if (!IsBalloon(face)) return false;
        // Between two of the tutorial's steps the world takes no click and a balloon goes by
        // itself: the player clicks once and waits. (A balloon clicked away takes half a second
        // to close, and the next one a second to open.)
        if (frames - balloonClickedAt < 30) return true;
        balloonClickedAt = frames;
        Keep(label + "_balloon" + std::to_string(++balloons));
        ClickAt(Margin());
        return true;
    }

    // How many of the magnifier's rim's sides show left of, right of and above the point.
    int32_t LensRimAround(std::pair<int32_t, int32_t> at) const {
        const auto [x, y] = at;
        const int32_t rim = bookgen::kMagnifierRim / 2;
        int32_t sides = 0;
        for (const auto& [rx, ry] : {std::pair{x - 136 + rim, y}, std::pair{x + 136 - rim, y}, std::pair{x, y - 136 + rim}})
            sides += Tinted(bookgen::kMagnifierColour, 16)(At(screen, rx, ry)) ? 1 : 0;
        return sides;
    }

    // The top bar, where the find lists lie.
    Box TopBar() const { return {0, 0, W(), 70}; }
    // The stretch of the top bar that a tutorial step leaves in its light: the bar's own colour,
    // or lighter under the step's glow, where the rest of it lies in the shadow (the arrows,
    // brighter and more orange, left out).
    Area TopBarInTheLight(const std::vector<uint32_t>& shot) const {
        const uint32_t shadow = Lightness(Darkened(bookgen::kHudColour, 0.6f));
        return Pixels(shot, [shadow](uint32_t rgb) {
            return Channel(rgb, 16) > Channel(rgb, 0) + 30 && Channel(rgb, 16) < 170 && Lightness(rgb) > shadow + 60;
        }, {0, 6, W(), 66}, 2);
    }

    // The cells of the find lists on the top bar, left to right: where the row just below the
    // bar's top edge leaves its wood (in the light or in a step's shadow) for more than a few
    // pixels. A cell's area spans its columns and the bar's height.
    std::vector<Area> FindListCells(const std::vector<uint32_t>& shot) const {
        const auto wood = Tinted(bookgen::kHudColour, 6);
        std::vector<Area> cells;
        int32_t start = -1, gap = 0;
        for (int32_t x = 0; x <= W(); ++x) {
            if (x < W() && !wood(At(shot, x, 3))) {
                if (start < 0) start = x;
                gap = 0;
                continue;
            }
            if (start < 0 || (++gap < 3 && x < W())) continue;
            if (x - gap - start + 1 >= 40) {
                Area cell;
                cell.Add(start, 2);
                cell.Add(x - gap, 72);
                cells.push_back(cell);
            }
            start = -1;
            gap = 0;
        }
        return cells;
    }
    // How light a cell's plate is above its picture, on the average.
    int32_t CellLight(const std::vector<uint32_t>& shot, const Area& cell) const {
        int64_t sum = 0;
        const Area plate = Pixels(shot, [&](uint32_t rgb) {
            if (!Tinted(bookgen::kFindCellColour, 8)(rgb)) return false;
            sum += Lightness(rgb);
            return true;
        }, {cell.left, 2, cell.right + 1, 14}, 1);
        return plate.count > 0 ? static_cast<int32_t>(sum / plate.count) : 0;
    }

    // ---- Inventory -------------------------------------------------------------------------

    // The open inventory's strip, and the square of one of its slots (two to a row, 75 apart,
    // the strip's middle 10 above the screen's).
    Box InventoryStrip() const { return {W() - 230, (H() - 320) / 2, W(), (H() + 320) / 2}; }
    Box InventorySlot(int32_t slot) const {
        const int32_t x = W() - 229 + 76 + 4 + 75 * (slot % 2) + 35;
        const int32_t y = static_cast<int32_t>(std::lround((H() - 317) / 2.0)) - 10 + 11 + 75 * (slot / 2) + 35;
        return {x - 35, y - 35, x + 35, y + 35};
    }
    // The pointer at the right edge opens the inventory's strip; once it has slid open (its
    // left edge where an open strip's is, in the tutorial's shadow or not), the item is the
    // largest patch of its colour in the box (the strip, or the slot it is to lie in), found in
    // the same place on two frames running (an item just taken flies in, and a highlighted
    // item's cell glows on and off).
    Area OpenInventoryAndFind(const std::function<bool(uint32_t)>& item, const std::string& what, std::optional<Box> within = {}) {
        Move(W() - 20, H() / 2);
        const Box strip = InventoryStrip();
        const Box box = within.value_or(strip);
        Area found, last;
        const bool shown = WaitForScreen([&](const std::vector<uint32_t>& shot) {
            if (!Tinted(bookgen::kInventoryColour, 12)(At(shot, strip.x0 + 6, strip.y1 - 30))) return false;
            const std::vector<Area> items = Blobs(shot, item, box, 1, 20);
            const Area previous = last;
            last = items.empty() ? Area{} : items.front();
            found = last;
            return found.count > 0 && previous.count > 0 && std::abs(found.X() - previous.X()) <= 1 &&
                   std::abs(found.Y() - previous.Y()) <= 1;
        }, 150);
        EXPECT_TRUE(shown) << what << " in the open inventory";
        if (!shown) Keep("inventory_without_" + what);
        return shown ? found : Area{};
    }

    // ---- The first book after the tutorial's steps ----------------------------------------

    // The room's models over its floor; step 14 after half a minute with the magnifier on.
    void FinishTheTutorial() {
        Ticks(10);
        Keep("room_models");
        const Area anchor = Pixels(screen, Reddish, Scene3D());
        ASSERT_GT(anchor.count, 200) << "the anchor's box shows";
        EXPECT_GT(Pixels(screen, Greenish, Scene3D()).count, 200) << "the panel shows";
        EXPECT_GT(Pixels(screen, Brownish, Scene3D()).count, 200) << "the chest shows";
        EXPECT_GT(Pixels(screen, Bluish, Scene3D(), 4).count, 2000) << "the floor shows";
        // Step 14 (the 4:3 walk): the magnifier taken again; its lens shows over the room, and
        // after half a minute the step points at it; a click on it puts it away.
        if (!lookEverywhere) return;
        ClickAt(ZoomButton());
        const std::pair<int32_t, int32_t> middle{W() / 2, H() / 2 - 40};
        MoveTo(middle);
        Ticks(3);
        Keep("room_magnifier");
        EXPECT_EQ(LensRimAround(middle), 3) << "the magnifier's lens over the room";
        WaitForBubble("tutorial_14", BubblePicture((W() - 632) / 2, 100), 800);
        ClickAwayBubble("tutorial_14", ZoomButton());
        MoveTo(middle);
        Ticks(3);
        EXPECT_EQ(LensRimAround(middle), 0) << "the magnifier is put away";
    }

    // The anchor, found: it takes off in a glow that lights the floor beside it, flies to its
    // cell and leaves the floor where it stood.
    void FindTheAnchor() {
        const Area box = Pixels(screen, Reddish, Scene3D());
        ASSERT_GT(box.count, 200);
        const int32_t x = box.X(), y = box.Y();
        const auto besideIcon = [&](const std::vector<uint32_t>& shot) {
            Area red = Pixels(shot, Reddish, {box.left, box.top, box.right + 1, box.bottom + 1}, 4);
            red.count -= Pixels(shot, Reddish, {x - 30, y - 30, x + 30, y + 30}, 4).count;
            return red.count;
        };
        ClickAt({x, y});
        MovePointerAway();
        ASSERT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) { return besideIcon(shot) < 20; }, 40))
            << "the anchor takes off";
        const std::vector<uint32_t> floor = screen;
        Ticks(4);
        Keep("anchor_take_off");
        const Area icon = Pixels(screen, Reddish, {x - 60, y - 60, x + 60, y + 60}, 1);
        ASSERT_GT(icon.count, 50) << "the anchor's picture where it stood";
        for (const auto& [dx, dy] : {std::pair{40, 0}, std::pair{-40, 0}, std::pair{0, -40}}) {
            const uint32_t lit = At(screen, icon.X() + dx, icon.Y() + dy);
            const uint32_t was = At(floor, icon.X() + dx, icon.Y() + dy);
            const auto gain = [&](int shift) { return static_cast<int>(Channel(lit, shift)) - static_cast<int>(Channel(was, shift)); };
            EXPECT_TRUE(gain(16) > 20 && gain(8) > 20) << "the take-off glow at " << icon.X() + dx << "," << icon.Y() + dy << ": " << std::hex
                                                       << lit << " (the floor: " << was << ")";
        }
        EXPECT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) {
            return Pixels(shot, Reddish, {box.left, box.top, box.right + 1, box.bottom + 1}, 4).count == 0;
        }, 150)) << "the anchor leaves the floor";
        Ticks(20);
        Keep("anchor_landed");
        EXPECT_TRUE(Bluish(At(screen, box.X(), box.Y()))) << "the floor where the anchor stood";
        EXPECT_GT(Pixels(screen, Reddish, {(W() - 800) / 2, 0, (W() + 800) / 2, 60}).count, 20) << "the anchor in its cell";
    }
    // The cabin's four other things, found as a player finds them: every box on the floor
    // clicked in turn, the larger ones first but those like the panel (green) and the open
    // chest last, the smaller of those first; each thing found leaves the floor, the panel and
    // the chest stay. With all five found the list closes and leaves the top bar bare.
    void FindTheCabinsOtherThings() {
        const auto propLike = [&](const Area& thing) {
            const Box box{thing.left, thing.top, thing.right + 1, thing.bottom + 1};
            const int32_t all = Pixels(screen, [](uint32_t) { return true; }, box, 2).count;
            return 3 * Pixels(screen, Greenish, box, 2).count > all ||
                   3 * Pixels(screen, Tinted(bookgen::kRoomChestOpenColour, 16), box, 2).count > all;
        };
        int32_t found = 0;
        std::vector<Area> stays;
        for (int32_t attempt = 0; attempt < 10 && found < 4; ++attempt) {
            std::vector<Area> things = ThingsOnTheFloor(screen);
            std::erase_if(things, [&](const Area& thing) { return WithinAny(stays, thing); });
            std::stable_partition(things.begin(), things.end(), [&](const Area& thing) { return !propLike(thing); });
            const auto props = std::find_if(things.begin(), things.end(), propLike);
            std::reverse(props, things.end());
            if (things.empty()) break;
            if (ClickAndSeeItGo(things.front(), "cabin")) {
                ++found;
            } else {
                stays.push_back(things.front());
            }
        }
        EXPECT_EQ(found, 4) << "the cabin's other things found";
        EXPECT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) { return FindListCells(shot).empty(); }, 200))
            << "the cabin's list closes once its five things are found";
        Keep("cabin_found");
    }

    // The room's second view; the first scene finished through the chapter page (the lamp
    // found, the key taken and used on the chest); back in the room in the view it was left in.
    void FinishTheFirstBook() {
        const std::vector<uint32_t> firstView = screen;
        ClickAt(ViewButton(1));
        MovePointerAway();
        Ticks(60);
        Keep("room_second_view");
        EXPECT_FALSE(Near(At(firstView, ViewButton(1).first, ViewButton(1).second),
                          At(screen, ViewButton(1).first, ViewButton(1).second)))
            << "the second view's button lights";
        const std::vector<uint32_t> secondView = screen;
        ASSERT_NO_FATAL_FAILURE(OpenChapterPage("book0_chapter", bookgen::kBookPageColours[0]));
        ExpectCards(0, "book0");
        EXPECT_EQ(StampPixels(screen, 0), 0) << "no scene is finished";

        // The first scene, seen in its main view: the lamp found, the key taken and used on the
        // chest.
        ClickAt(CardMiddle(0));
        ASSERT_NO_FATAL_FAILURE(WaitForTheSceneToOpen("hall_again"));
        ClickAt(ViewButton(bookgen::kHallMainView));
        ASSERT_TRUE(WaitForSteady(Scene3D(), 300)) << "the camera turns to the main view";
        MovePointerAway();
        Ticks(1);
        Keep("hall_main_view");
        const std::vector<Area> lamps = Blobs(screen, Tinted(bookgen::kLampColour), Scene3D(), 2, 30);
        ASSERT_FALSE(lamps.empty()) << "the lamp shows";
        const Area lamp = lamps.front();
        const size_t heardBefore = sound ? sound->Samples().size() : 0;
        EXPECT_TRUE(ClickUntil({lamp.X(), lamp.Y()}, [&](const std::vector<uint32_t>& shot) {
            return Pixels(shot, Tinted(bookgen::kLampColour), {lamp.left, lamp.top, lamp.right + 1, lamp.bottom + 1}).count < 10;
        }, 150)) << "the lamp is found";
        if (sound) {
            // Two seconds of frames, the lamp landing in its list, then a second of mix more: the
            // loudest quarter second at the tone's pitch in all the mix since the click (the
            // driver writes by the wall clock, slow frames span more of it), against the second
            // of mix before the click.
            Ticks(34);
            ASSERT_TRUE(sound->WaitForBytes((sound->Samples().size() + 22050 * 2) * 2, [&] { Tick(); }));
            const std::vector<int16_t> heard = sound->Samples();
            const size_t quiet = std::min<size_t>(heardBefore / 2, 22050);
            const auto loudest = [&](size_t first, size_t count) {
                return fixtures::LoudestToneAmplitude(fixtures::Channel(heard, 2, 0, first, count), bookgen::kItemFoundHz, 22050,
                                                      22050 / 4);
            };
            const double found = loudest(heardBefore / 2, SIZE_MAX);
            EXPECT_GT(found, 0.05 * 32767) << "item_found is heard in " << (heard.size() - heardBefore) / 2
                                           << " frames of mix since the click";
            EXPECT_GT(found, 10.0 * loudest(heardBefore / 2 - quiet, quiet)) << "and not before the click";
            sound.reset();
        }
        ASSERT_TRUE(WaitForSteady(Scene3D(), 200));
        const std::vector<Area> keys = Blobs(screen, Tinted(bookgen::kKeyColour), Scene3D(), 2, 20);
        ASSERT_FALSE(keys.empty()) << "the key shows";
        const Area key = keys.front();
        ClickAt({key.X(), key.Y()});
        ASSERT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) {
            return Pixels(shot, Tinted(bookgen::kKeyColour), {key.left, key.top, key.right + 1, key.bottom + 1}).count < 10;
        }, 100)) << "the key is taken";
        Ticks(30);
        const Area keyCell = OpenInventoryAndFind(Like(bookgen::kKeyColour, 6), "key");
        ASSERT_GT(keyCell.count, 0);
        // The key in hand, the chest it opens glows on and off.
        ClickAt({keyCell.X(), keyCell.Y()});
        Ticks(2);
        MovePointerAway();
        Ticks(30);
        const std::vector<Area> chests = Blobs(screen, Tinted(bookgen::kChestClosedColour), Scene3D(), 2, 30);
        ASSERT_FALSE(chests.empty()) << "the chest shows";
        const Area chest = chests.front();
        ClickAt({chest.X(), chest.Y()});
        EXPECT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) {
            return Pixels(shot, Tinted(bookgen::kChestOpenColour), {chest.left, chest.top, chest.right + 1, chest.bottom + 1}).count > 20;
        }, 100)) << "the key opens the chest";
        Keep("hall_done");
        Ticks(110);

        // The chapter page stamps the finished scene; the room opens again in the view it was
        // left in.
        ASSERT_NO_FATAL_FAILURE(OpenChapterPage("book0_chapter_again", bookgen::kBookPageColours[0]));
        EXPECT_GT(StampPixels(screen, 0), 40) << "the finished scene's stamp";
        EXPECT_LT(StampPixels(screen, 1), 10);
        ClickAt(CardMiddle(1));
        ASSERT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) {
            return Pixels(shot, Greenish, Scene3D(), 4).count > 20 && Pixels(shot, Bluish, Scene3D(), 4).count > 1000;
        }, 400)) << "the second card opens the room again";
        ASSERT_TRUE(WaitForSteady(Scene3D(), 200)) << "the page has burnt away";
        Keep("room_again");
        for (int32_t view = 0; view < 2; ++view) {
            const auto [x, y] = ViewButton(view);
            EXPECT_TRUE(Near(At(screen, x, y), At(secondView, x, y))) << "the view it was left in: button " << view;
        }
    }

    // The wrench, taken from the inventory and used on the panel, opens the shield; closed
    // before it is solved, the panel opens it again; painted, the book ends and the next one's
    // comics and chapter page follow.
    void PlayTheShield() {
        const auto openWithPanel = [&](const std::string& label, bool withWrench) {
            if (withWrench) {
                const Area wrench = OpenInventoryAndFind(Like(bookgen::kWrenchColour, 6), "wrench");
                ASSERT_GT(wrench.count, 0);
                ClickAt({wrench.X(), wrench.Y()});
                Ticks(2);
            }
            const Area panel = Pixels(screen, Greenish, Scene3D());
            ASSERT_GT(panel.count, 100) << label << ": the panel shows";
            Move(panel.X(), panel.Y());
            Ticks(20);
            ClickAt({panel.X(), panel.Y()});
            ASSERT_NO_FATAL_FAILURE(WaitForBoard(label));
        };
        ASSERT_NO_FATAL_FAILURE(openWithPanel("shield", true));
        // Closed before it is solved: the room comes back, and the panel opens the shield again.
        ClickAt(MinigameClose());
        const bool closed = WaitForScreen([&](const std::vector<uint32_t>& shot) {
            return !ShowsBoard(shot) && Pixels(shot, Greenish, Scene3D(), 4).count > 20;
        }, 200);
        ASSERT_TRUE(closed) << "the close button closes the shield";
        Keep("shield_closed");
        ASSERT_NO_FATAL_FAILURE(openWithPanel("shield_again", false));
        // The shield, painted region by region with the pot of its colour.
        for (int32_t region = 0; region < 3; ++region) {
            const auto& pot = bookgen::kPotPoints[bookgen::kRegionColours[region]];
            ClickAt(BoardPoint(pot[0], pot[1]));
            Ticks(2);
            ClickAt(BoardPoint(bookgen::kRegionPoints[region][0], bookgen::kRegionPoints[region][1]));
            Ticks(2);
        }
        MovePointerAway();
        Ticks(1);
        Keep("shield_painted");
        for (int32_t region = 0; region < 3; ++region) {
            const auto [x, y] = BoardPoint(bookgen::kRegionPoints[region][0], bookgen::kRegionPoints[region][1]);
            EXPECT_TRUE(Near(At(screen, x, y), bookgen::kPotColours[bookgen::kRegionColours[region]], 40))
                << "part " << region + 1 << " of the shield painted: " << std::hex << At(screen, x, y);
        }
        // The book ends: the next one loads behind its gate.
        ASSERT_NO_FATAL_FAILURE(WaitForTheGate("book1_loading"));
    }
    // The mini-game's board: its cloth left of the shield and the shield's face (in any light).
    bool ShowsBoard(const std::vector<uint32_t>& shot) const {
        const auto [gx, gy] = BoardPoint(100, 100);
        const auto [fx, fy] = BoardPoint(bookgen::kRegionPoints[1][0], bookgen::kRegionPoints[1][1] - 80);
        return Tinted(bookgen::kShieldGroundColour, 8)(At(shot, gx, gy)) && !Tinted(bookgen::kShieldGroundColour, 30)(At(shot, fx, fy));
    }
    bool BoardInFullLight(const std::vector<uint32_t>& shot) const {
        const auto [gx, gy] = BoardPoint(100, 100);
        return Near(At(shot, gx, gy), bookgen::kShieldGroundColour, 8);
    }
    // Frames until the mini-game's board shows in full light (its window has opened, or the
    // page before it has burnt away); then its rules come in a balloon, closed with a click, and
    // the walk goes on once no balloon has shown for a while (a closing balloon still takes the
    // next click). The board is kept as it then shows.
    void WaitForBoard(const std::string& label) {
        ASSERT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) { return ShowsBoard(shot); }, 300)) << label << ": the board shows";
        ASSERT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) { return BoardInFullLight(shot); }, 100))
            << label << ": the board in full light";
        int32_t rules = 0;
        for (int32_t quiet = 0, frame = 0; quiet < 60 && frame < 600; ++frame) {
            ASSERT_TRUE(Tick());
            if (ClickAwayBalloon(BubbleFace(screen), label + "_rules")) {
                ++rules;
                quiet = 0;
            } else {
                ++quiet;
            }
        }
        EXPECT_GT(rules, 0) << label << ": the rules in a balloon";
        EXPECT_TRUE(BoardInFullLight(screen)) << label << ": the board once the rules are read";
        Keep(label);
    }

    // ---- The story's books -----------------------------------------------------------------

    // The chapter button, or the page that follows a book's comics: the page of that colour.
    // The page burns in from its corners. A player in a hurry clicks the top right corner until
    // it shows, which makes it whole at once (and clicks away the screens before it), once the
    // scene before it is closing (its HUD's top bar fades).
    void OpenChapterPage(const std::string& label, uint32_t pageColour, bool click = true, bool hurry = false) {
        if (click) ClickAt(ChapterButton());
        int32_t frame = 0;
        const bool shown = WaitForScreen([&](const std::vector<uint32_t>& shot) {
            if (hurry && ++frame % 5 == 0 && !Near(At(shot, W() - 8, 3), bookgen::kHudColour, 6)) ClickAt(Corner());
            return Near(At(shot, 8, 8), pageColour) && Near(At(shot, W() - 8, H() / 2), pageColour);
        }, 400);
        if (!shown) Keep(label + "_missing");
        ASSERT_TRUE(shown) << label << ": the chapter page";
        if (hurry) {
            ClickAt(Corner());
            Ticks(3);
        } else {
            Move(4, 4);  // no card lit
            Ticks(20);
        }
        Keep(label);
    }
    // The loading screen between books: its backdrop across the screen.
    void WaitForTheGate(const std::string& label) {
        ASSERT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) {
            return Near(At(shot, 8, 8), bookgen::kGateColour) && Near(At(shot, W() - 8, H() - 8), bookgen::kGateColour);
        }, 900)) << label << ": the book ends and the next one loads";
        Keep(label);
    }
    // A story book from its comics: its chapter page with a card for each scene; each card's
    // scene played through, the page back after each with the scene stamped, and after the last
    // the next book's gate.
    void PlayStoryBook(int32_t book, bool quitInFirstScene = false) {
        const std::string name = "book" + std::to_string(book);
        ASSERT_NO_FATAL_FAILURE(WatchTheComics(book, name + "_comic", true));
        ASSERT_NO_FATAL_FAILURE(OpenChapterPage(name + "_chapter", bookgen::kBookPageColours[book], false, true));
        ExpectCards(book, name);
        const int32_t cards = kChapterCards[book];
        for (int32_t card = 0; card < cards; ++card) {
            ASSERT_NO_FATAL_FAILURE(Stage("  " + name + ", card " + std::to_string(card + 1),
                                          [&] { PlayTheCard(book, card, cards, quitInFirstScene && card == 0); }))
                << name << ", card " << card + 1;
        }
    }
    // The chapter page shows a card for every scene of its book's row of the game's chapter
    // table, and no more.
    static constexpr int32_t kChapterCards[bookgen::kBookCount] = {2, 3, 4, 3, 3, 4, 4};
    void ExpectCards(int32_t book, const std::string& label) {
        for (int32_t card = 0; card < 4; ++card) {
            const bool shown = card < kChapterCards[book];
            // A patch, not a pixel: a card under the pointer throws sparks.
            const auto [x, y] = CardFace(card);
            EXPECT_EQ(ShareNear(screen, x - 8, y - 8, x + 8, y + 8, bookgen::kCardColour, 24) > 0.7, shown)
                << label << ": card " << card + 1 << (shown ? " shows" : " is not there");
        }
    }
    // A card of the chapter page that shows: its scene opens and is played through; then the
    // page comes back with the scene stamped, or after the book's last card the next book's
    // gate shows.
    void PlayTheCard(int32_t book, int32_t card, int32_t cards, bool quitInTheScene) {
        const std::string name = "book" + std::to_string(book);
        const std::string scene = name + "_scene" + std::to_string(card + 1);
        // The page burns away; a player in a hurry clicks it away.
        ClickAt(CardMiddle(card));
        ClickAt(Corner());
        ASSERT_NO_FATAL_FAILURE(WaitForTheSceneToOpen(scene, true));
        if (quitInTheScene) {
            ASSERT_NO_FATAL_FAILURE(QuitThroughTheInGameMenuAndComeBack(book));
        }
        ASSERT_NO_FATAL_FAILURE(FindEverything(scene, bookgen::Book(book)->item, quitInTheScene ? 1 : 0));
        if (card + 1 < cards) {
            ASSERT_NO_FATAL_FAILURE(OpenChapterPage(scene + "_done", bookgen::kBookPageColours[book], false, true));
            EXPECT_GT(StampPixels(screen, card), 40) << scene << ": the finished scene's stamp";
            EXPECT_GT(MarksDiffer(screen, card, card + 1), 20) << scene << ": the finished scene has its own mark";
        } else if (book + 1 < bookgen::kBookCount) {
            ASSERT_NO_FATAL_FAILURE(WaitForTheGate(name + "_end"));
        } else {
            Keep(name + "_end");
        }
    }
    // A card's scene opening: the page burns away, the scene opens and shows its view's button
    // (bluish, or lit as the view looked along), and the camera comes to rest. The camera's
    // turn to the view goes on after the opening; a player in a hurry clicks the view's button
    // as soon as it has come in, which turns the camera there faster.
    void WaitForTheSceneToOpen(const std::string& label, bool hurry = false) {
        uint32_t last = 0;
        ASSERT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) {
            const uint32_t view = At(shot, ViewButton(0).first, ViewButton(0).second);
            const bool shown = Channel(view, 8) > Channel(view, 16) + 16 && Channel(view, 0) > Channel(view, 16) + 30;
            const bool come = shown && (!hurry || Near(view, last, 1));
            last = view;
            return come;
        }, 600)) << label << ": the scene opens with its view's button";
        if (hurry) {
            ClickAt(ViewButton(0));
            MovePointerAway();
        }
        ASSERT_TRUE(WaitForSteady(Scene3D(), 400)) << label << ": the camera comes to rest";
        Keep(label);
    }
    // What stands on a 3D scene's floor: the parts of the scene, away from its edges, that
    // differ from the floor's colour (the colour most of the scene shows), each of one hue (two
    // things side by side are two parts), largest first.
    std::vector<Area> ThingsOnTheFloor(const std::vector<uint32_t>& shot) const {
        constexpr int32_t kStep = 4;
        const Box box = Scene3D();
        const int32_t columns = (box.x1 - box.x0) / kStep, rows = (box.y1 - box.y0) / kStep;
        std::map<uint32_t, int32_t> tally;
        for (int32_t r = 0; r < rows; ++r) {
            for (int32_t c = 0; c < columns; ++c) ++tally[At(shot, box.x0 + c * kStep, box.y0 + r * kStep) & 0xF8F8F8u];
        }
        const uint32_t floor = std::max_element(tally.begin(), tally.end(), [](const auto& a, const auto& b) {
                                   return a.second < b.second;
                               })->first;
        // The HUD's bars (their face and rim) cover the scene's bottom and top edges: a thing
        // standing against one keeps its own outline. Shadows and dark outlines have no hue to
        // go by.
        std::vector<Area> things;
        for (int32_t hue = 0; hue <= 12; ++hue) {
            const std::vector<Area> parts = Blobs(shot, [floor, hue](uint32_t rgb) {
                return Lightness(rgb) >= 60 && HueClass(rgb) == hue && !Near(rgb, floor, 20) &&
                       !Near(rgb, bookgen::kHudColour, 8) && !Near(rgb, bookgen::kHudRimColour, 8);
            }, box, kStep, 25, true);
            things.insert(things.end(), parts.begin(), parts.end());
        }
        std::sort(things.begin(), things.end(), [](const Area& a, const Area& b) { return a.count > b.count; });
        return things;
    }
    // Whether the part overlaps one of the areas (or touches it): a part of the same thing.
    static bool WithinAny(const std::vector<Area>& areas, const Area& part) {
        return std::any_of(areas.begin(), areas.end(), [&](const Area& a) {
            return part.right >= a.left - 8 && part.left <= a.right + 8 && part.bottom >= a.top - 8 && part.top <= a.bottom + 8;
        });
    }
    // A colour's hue in twelve classes of 30 degrees (1 to 12), or 0 for one with little colour
    // (grey, white).
    static int32_t HueClass(uint32_t rgb) {
        const auto r = static_cast<float>(Channel(rgb, 16)), g = static_cast<float>(Channel(rgb, 8)),
                   b = static_cast<float>(Channel(rgb, 0));
        const float high = std::max({r, g, b}), low = std::min({r, g, b}), range = high - low;
        if (range < 24.0f) return 0;
        float hue = high == r ? (g - b) / range : high == g ? 2.0f + (b - r) / range : 4.0f + (r - g) / range;
        if (hue < 0.0f) hue += 6.0f;
        return 1 + std::min(static_cast<int32_t>(hue * 2.0f), 11);
    }
    // A thing on the floor clicked (again when the first click came too soon): true when the
    // floor shows where it stood, the scene then at rest again.
    bool ClickAndSeeItGo(const Area& thing, const std::string& label) {
        const uint32_t before = At(screen, thing.X(), thing.Y());
        const bool gone = ClickUntil({thing.X(), thing.Y()}, [&](const std::vector<uint32_t>& shot) {
            return !Near(At(shot, thing.X(), thing.Y()), before, 20);
        }, 60);
        EXPECT_TRUE(WaitForSteady(Scene3D(), 200)) << label << ": the scene settles after the click";
        return gone;
    }
    // A story scene played through as a player plays it once he knows how: every thing on its
    // floor clicked in turn as the scene shows them at rest, each as soon as the one before has
    // left its place; each found flies to its cell. Once the flights are over, what still stands
    // is clicked again. A prop that stays needs the book's item: taken from the inventory in
    // hand, it opens the prop. Then the scene is done and closes. (Things found before the
    // scene was left and entered again are counted in.)
    void FindEverything(const std::string& scene, const bookgen::StoryItem& item, int32_t foundBefore) {
        const std::vector<uint32_t> atRest = screen;
        const size_t cells = FindListCells(atRest).size();
        EXPECT_GT(cells, 0u) << scene << ": its find list shows";
        int32_t found = 0;
        std::vector<Area> clicked;
        for (const Area& thing : ThingsOnTheFloor(atRest)) {
            // Another part of a thing clicked, or gone with it (or a flight passes over it).
            const uint32_t before = At(atRest, thing.X(), thing.Y());
            if (WithinAny(clicked, thing) || !Near(At(screen, thing.X(), thing.Y()), before, 20)) continue;
            clicked.push_back(thing);
            ClickAt({thing.X(), thing.Y()});
            MovePointerAway();
            found += WaitForScreen([&](const std::vector<uint32_t>& shot) { return !Near(At(shot, thing.X(), thing.Y()), before, 20); },
                                   10)
                         ? 1
                         : 0;
        }
        std::vector<Area> stays;
        ASSERT_TRUE(WaitForSteady(Scene3D(), 200)) << scene << ": the flights end";
        for (int32_t attempt = 0; attempt < 6; ++attempt) {
            std::vector<Area> things = ThingsOnTheFloor(screen);
            std::erase_if(things, [&](const Area& thing) { return WithinAny(stays, thing); });
            if (things.empty()) break;
            const Area thing = things.front();
            if (ClickAndSeeItGo(thing, scene)) {
                ++found;
            } else {
                stays.push_back(thing);
            }
        }
        EXPECT_GE(foundBefore + found, static_cast<int32_t>(cells)) << scene << ": a thing found for every cell of its list";
        if (!stays.empty()) {
            ASSERT_EQ(stays.size(), 1u) << scene << ": one prop stays";
            ASSERT_TRUE(item.name[0] != '\0') << scene << ": a prop needs the book's item";
            const Area cell = OpenInventoryAndFind(Like(item.colour, 16), "item");
            ASSERT_GT(cell.count, 0);
            ClickAt({cell.X(), cell.Y()});
            Ticks(2);
            const Area prop = stays.front();
            const uint32_t before = At(screen, prop.X(), prop.Y());
            ClickAt({prop.X(), prop.Y()});
            EXPECT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) {
                return !Near(At(shot, prop.X(), prop.Y()), before, 20);
            }, 100)) << scene << ": the item opens the prop";
            Keep(scene + "_prop_open");
        }
    }
    // The page of a comic, when one shows: its own colour where the page shows nothing else,
    // its lighter frame at its left edge and the backdrop just beyond; -1 when none of the
    // sequence's pages shows.
    int32_t ComicPageShown(const std::vector<uint32_t>& shot, const std::vector<bookgen::ComicPage>& pages) const {
        const float s = Wide() ? static_cast<float>(W()) / 1024.0f : 1.0f;
        const float width = bookgen::kComicPageWidth * s, height = bookgen::kComicPageHeight * s;
        const float left = static_cast<float>(W() / 2) - width / 2.0f, top = static_cast<float>(H() / 2) - height / 2.0f;
        const uint32_t probe = At(shot, static_cast<int32_t>(left + bookgen::kComicProbe[0] * width),
                                  static_cast<int32_t>(top + bookgen::kComicProbe[1] * height));
        const uint32_t edge = At(shot, static_cast<int32_t>(left + 0.01f * width), static_cast<int32_t>(top + height / 2.0f));
        const uint32_t beyond = At(shot, static_cast<int32_t>(left) - 12, static_cast<int32_t>(top + height / 2.0f));
        for (size_t page = 0; page < pages.size(); ++page) {
            const uint32_t colour = pages[page].colour;
            if (Near(probe, colour, 8) && Near(edge, shapefix::Tone(colour, 1.5f) & 0xFFFFFFu, 16) && !Near(beyond, colour, 40))
                return static_cast<int32_t>(page);
        }
        return -1;
    }
    // A sequence of comics as a player watches it: each page, once it shows (its colour and its
    // frame, drawn at its size in the middle of the screen), is looked at and clicked on to move
    // on; a page still showing once five seconds have passed is clicked again. For the
    // sequence's first five seconds a click leaves it playing; a later one skips what remains,
    // of which only the last page may still show as the screen fades out. The ending takes no
    // skip: every page shows in turn whatever the clicks. The first page is kept. A player in a
    // hurry clicks the screens before the first page away.
    void WatchTheComics(int32_t sequence, const std::string& label, bool hurry = false) {
        const std::vector<bookgen::ComicPage> pages = bookgen::ComicPages(sequence);
        ASSERT_FALSE(pages.empty());
        const auto count = static_cast<int32_t>(pages.size());
        const bool ending = sequence == bookgen::kEndingSequence;
        std::vector<int32_t> order;   // the pages in the order they first showed
        std::vector<float> clicked;   // when each was clicked, in seconds since the first showed
        int32_t frame = 0, firstFrame = -1, lastShown = -1;
        const int32_t pageFrames = static_cast<int32_t>(bookgen::kComicPageSeconds / kFrameSeconds) + 1;
        WaitForScreen([&](const std::vector<uint32_t>& shot) {
            ++frame;
            const int32_t page = ComicPageShown(shot, pages);
            // In a hurry the player clicks on while the loading screen and the comics burn in
            // and out.
            if (hurry && order.empty() && page < 0 && frame % 10 == 0) ClickAt(Margin());
            if (page >= 0) {
                lastShown = frame;
                if (std::find(order.begin(), order.end(), page) == order.end()) {
                    if (order.empty()) {
                        firstFrame = frame;
                        Keep(label);
                    }
                    // A page that follows the one before is clicked on (the click reaches the
                    // game with the next frame); the last page glimpsed after a skip is not.
                    const bool next = page == static_cast<int32_t>(order.size());
                    order.push_back(page);
                    clicked.push_back(static_cast<float>(frame + 1 - firstFrame) * kFrameSeconds);
                    if (next) ClickAt(Margin());
                } else if (const float now = static_cast<float>(frame + 1 - firstFrame) * kFrameSeconds;
                           page == order.back() && clicked.back() < 5.0f && now >= 5.05f) {
                    // Still on a page clicked before the skip was offered: clicked again once it is.
                    clicked.back() = now;
                    ClickAt(Margin());
                }
            }
            // Over once every page has shown, or no page has for a while since one did.
            return static_cast<int32_t>(order.size()) == count || (lastShown >= 0 && frame - lastShown > 12);
        }, (pageFrames + 10) * count + 300);
        std::string seen;
        for (const int32_t page : order) seen += " " + std::to_string(page + 1);
        ASSERT_FALSE(order.empty()) << label << ": no page shows";
        // The pages from the first on, in their order; then, when they were cut short, the last
        // one at most.
        size_t run = 0;
        while (run < order.size() && order[run] == static_cast<int32_t>(run)) ++run;
        const bool cut = static_cast<int32_t>(run) < count;
        EXPECT_TRUE(order.size() == run || (cut && order.size() == run + 1 && order.back() == count - 1 &&
                                            static_cast<int32_t>(run) < count - 1))
            << label << ": the pages in their order (seen:" << seen << ")";
        if (ending) {
            EXPECT_FALSE(cut) << label << ": the ending shows every page whatever the clicks (seen:" << seen << ")";
            return;
        }
        // A click skips only after five seconds, and then does: a page followed by another than
        // the last was clicked before. The times count from the frame the first page was seen
        // on, which may come a frame or two after the one it was first drawn on.
        if (cut) {
            EXPECT_GE(clicked[run - 1], 4.5f) << label << ": the click on page " << run << " skipped the rest before five seconds (seen:"
                                              << seen << ")";
        }
        for (size_t page = 0; page + 1 < run && static_cast<int32_t>(page) + 2 < count; ++page) {
            EXPECT_LT(clicked[page], 5.1f) << label << ": the click on page " << page + 1
                                            << ", after five seconds, left the sequence playing (seen:" << seen << ")";
        }
    }

    // ---- The walk's stages ----------------------------------------------------------------

    // The logos and the loading picture of a first start, then the main menu, which asks a new
    // player for a name: typed in, it shows in letters, and the menu greets the player.
    void StartAndTakeAName() {
        for (const uint32_t logo : bookgen::kLogoColours) {
            ASSERT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) { return Near(At(shot, W() / 2, H() / 2), logo); }, 400))
                << "the logo " << std::hex << logo;
            EXPECT_TRUE(Near(At(screen, W() / 2 - 390, H() / 2 - 290), logo)) << "on its 800 x 600 panel";
            EXPECT_TRUE(Near(At(screen, 4, 4), 0)) << "black around it";
        }
        ASSERT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) {
            return Pixels(shot, Like(bookgen::kLoadingColour), Whole(), 8).count > 100;
        }, 400)) << "the loading picture";
        Keep("loading");
        // The menu fully shown: its backdrop in the corners; a new player is asked for a name.
        Area nameField;
        ASSERT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) {
            nameField = Pixels(shot, Like(bookgen::kNameFieldColour, 6), Whole(), 2);
            return Near(At(shot, 8, 8), bookgen::kMenuColour) && Near(At(shot, W() - 8, H() - 8), bookgen::kMenuColour) &&
                   nameField.count > 200;
        }, 1600)) << "the main menu asks for a name";
        Ticks(10);
        Keep("name_asked");
        Type("Bea");
        Ticks(2);
        Keep("name_typed");
        EXPECT_TRUE(ShowsLetter(screen, nameField.left, nameField.top, nameField.right, nameField.bottom, 10, Light))
            << "the typed name in letters on its field";
        Key(inputfix::Key::Enter);
        ASSERT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) {
            return Near(At(shot, nameField.X(), nameField.Y()), bookgen::kMenuColour) &&
                   Near(At(shot, nameField.X(), nameField.bottom + 40), bookgen::kMenuColour);
        }, 100)) << "Enter takes the name and the panel rolls away";
        Ticks(5);
        Keep("menu_greets");
        {
            const auto [x0, y0] = MenuPoint(527.0f - 230.0f, 176.0f - 18.0f);
            const auto [x1, y1] = MenuPoint(527.0f + 230.0f, 176.0f + 18.0f);
            EXPECT_TRUE(ShowsLetter(screen, x0, y0, x1, y1, 10, Light)) << "the greeting in letters";
        }
    }
    // Play: the first book's opening comics, which end in the tutorial's scene; the scene's
    // opening, then its first step.
    void PlayIntoTheTutorial() {
        ClickAt(MenuItem(0));
        ASSERT_NO_FATAL_FAILURE(WatchTheComics(0, "opening_comic"));
        Area wheel, key;
        ASSERT_NO_FATAL_FAILURE(WatchTheHallOpen(wheel, key));
        // The first step: the list at the top, with the wheel's cell, lies in the light, the rest
        // of the screen in the shadow, the HUD's bar too.
        ASSERT_GT(WaitForBubble("tutorial_01", BubblePicture((W() - 632) / 2, 250), 600).count, 0);
        EXPECT_TRUE(Near(At(screen, W() / 2, H() - 8), Darkened(bookgen::kHudColour, 0.6f)))
            << "the screen is darkened: " << std::hex << At(screen, W() / 2, H() - 8);
        {
            const Area lit = TopBarInTheLight(screen);
            const std::vector<Area> cells = Blobs(screen, Like(bookgen::kWheelColour, 20), TopBar(), 1, 20);
            ASSERT_FALSE(cells.empty()) << "the wheel's cell in the find list";
            EXPECT_TRUE(cells.front().left >= lit.left && cells.front().right <= lit.right)
                << "the wheel's cell (" << cells.front().left << " to " << cells.front().right << ") in the light ("
                << lit.left << " to " << lit.right << ")";
        }
        ClickAwayBubble("tutorial_01", Margin());
        Keep("tutorial_01_closed");
        ExpectInPlace(wheel, key, "after step 1");
    }
    // The tutorial's scene as the comics leave it: the page burns away onto the hall, whose
    // opening runs with no step up until the first step shows. The player clicks the wheel and
    // the key as soon as they stand still in sight, while the HUD still fades in, and again
    // once it is in full light: nothing is to be taken before the tutorial asks for it. Where
    // they stand is given back.
    void WatchTheHallOpen(Area& wheel, Area& key) {
        const auto largest = [&](const std::vector<uint32_t>& shot, uint32_t colour) {
            const std::vector<Area> blobs = Blobs(shot, Tinted(colour), Scene3D(), 2, 20, true);
            return blobs.empty() ? Area{} : blobs.front();
        };
        const auto same = [](const Area& a, const Area& b) {
            return a.count > 0 && b.count > 0 && std::abs(a.X() - b.X()) <= 1 && std::abs(a.Y() - b.Y()) <= 1;
        };
        // The view buttons come in last, as the opening ends.
        const auto opened = [&](const std::vector<uint32_t>& shot) {
            return Near(At(shot, W() / 2, H() - 8), bookgen::kHudColour, 6) &&
                   Near(At(shot, ViewButton(0).first, ViewButton(0).second), bookgen::kViewButtonColour, 6);
        };
        Area lastWheel, lastKey;
        ASSERT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) {
            wheel = largest(shot, bookgen::kWheelColour);
            key = largest(shot, bookgen::kKeyColour);
            const bool still = same(wheel, lastWheel) && same(key, lastKey);
            lastWheel = wheel;
            lastKey = key;
            return still;
        }, 300)) << "the hall opens with the wheel and the key in sight";
        Keep("hall_opening");
        EXPECT_FALSE(opened(screen)) << "the wheel and the key show while the hall still opens";
        ClickAt({wheel.X(), wheel.Y()});
        ClickAt({key.X(), key.Y()});
        MovePointerAway();
        ASSERT_TRUE(WaitForScreen(opened, 150)) << "the hall's opening ends";
        EXPECT_EQ(Bubble(screen).count, 0) << "no step is up during the opening";
        ClickAt({key.X(), key.Y()});
        ClickAt({wheel.X(), wheel.Y()});
        MovePointerAway();
    }
    // The wheel and the key where they stood while the hall opened, in full light between two
    // steps.
    void ExpectInPlace(const Area& wheel, const Area& key, const std::string& label) {
        const Area wheelNow = Pixels(screen, Tinted(bookgen::kWheelColour), {wheel.left, wheel.top, wheel.right + 1, wheel.bottom + 1});
        const Area keyNow = Pixels(screen, Tinted(bookgen::kKeyColour), {key.left, key.top, key.right + 1, key.bottom + 1});
        EXPECT_GT(wheelNow.count * 2, wheel.count) << label << ": the wheel where it stood";
        EXPECT_GT(keyNow.count * 2, key.count) << label << ": the key where it stood";
    }
    // Steps 2 to 10: the tutorial's scene, then the chapter page. The steps' arrows point at
    // each target the player is to click.
    void TutorialInTheFirstScene() {
        // Steps 2 and 4 point at the first and the fifth view button, step 3 at the wheel, which
        // is found; step 5 at the hint button.
        WaitForBubble("tutorial_02", BubblePicture(ViewButton(0).first - 32 - 20, ViewButton(0).second - 32 - 20 - 388));
        EXPECT_TRUE(PointsAt(ViewButton(0))) << "step 2's arrows point at the first view button";
        ClickAwayBubble("tutorial_02", ViewButton(0));
        {
            WaitForBubble("tutorial_03");
            const auto wheel = ArrowTarget(screen);
            ASSERT_TRUE(wheel.has_value()) << "step 3's arrows";
            const int32_t shown = Pixels(screen, Tinted(bookgen::kWheelColour, 12), Around(*wheel, 24), 1).count;
            EXPECT_GT(shown, 200) << "the wheel shows in the light where the arrows point";
            ClickAt(*wheel);
            MovePointerAway();
            EXPECT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) {
                return Pixels(shot, Tinted(bookgen::kWheelColour, 12), Around(*wheel, 24), 1).count < shown / 3;
            }, 20)) << "the wheel is found and leaves its place";
            ASSERT_NO_FATAL_FAILURE(WaitUntilStepFades("tutorial_03"));
        }
        WaitForBubble("tutorial_04", BubblePicture(ViewButton(4).first - 32 - 20 + 104 - 632, ViewButton(4).second - 32 - 20 - 388));
        EXPECT_TRUE(PointsAt(ViewButton(4))) << "step 4's arrows point at the fifth view button";
        ClickAwayBubble("tutorial_04", ViewButton(4));
        WaitForBubble("tutorial_05", BubblePicture((W() - 632) / 2, 100));
        EXPECT_TRUE(PointsAt(HintButton())) << "step 5's arrows point at the hint button";
        ClickAwayBubble("tutorial_05", HintButton());
        // Step 6: the wheel in the inventory, opened at the right edge; its cell is clicked.
        {
            WaitForBubble("tutorial_06", BubblePicture(W() - 170 - 632 - 100, (H() - 288 + 1) / 2));
            // The wheel, the first thing taken, in the first slot (the step's arrows lie in the
            // strip too), its picture within the slot's square.
            const Area wheel = OpenInventoryAndFind(Tinted(bookgen::kWheelColour, 20), "wheel", InventorySlot(0));
            ASSERT_GT(wheel.count, 0);
            const Box slot = InventorySlot(0);
            EXPECT_FALSE(Blobs(screen, Tinted(bookgen::kWheelColour, 20), {slot.x0 - 8, slot.y0 - 8, slot.x1 + 8, slot.y1 + 8}, 1, 20,
                               true)
                             .empty())
                << "the wheel's picture within its slot (" << wheel.left << "," << wheel.top << " to " << wheel.right << ","
                << wheel.bottom << ")";
            Keep("tutorial_06_inventory");
            ClickAwayBubble("tutorial_06", {wheel.X(), wheel.Y()});
        }
        // Step 7: the wheel in hand goes to the captain, who then stands at it and says so.
        {
            WaitForBubble("tutorial_07");
            const auto captain = ArrowTarget(screen);
            ASSERT_TRUE(captain.has_value()) << "step 7's arrows";
            EXPECT_GT(Pixels(screen, Tinted(bookgen::kCaptainColour, 16), Around(*captain, 40)).count, 20)
                << "the captain shows where the arrows point";
            ClickAt(*captain);
            EXPECT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) {
                return Pixels(shot, Tinted(bookgen::kCaptainAtWheelColour, 16), Around(*captain, 60)).count > 20;
            }, 100)) << "the captain stands at the wheel";
            const int32_t before = balloons;
            ASSERT_NO_FATAL_FAILURE(WaitUntilStepFades("tutorial_07"));
            EXPECT_GT(balloons, before) << "the captain says his thanks in a balloon";
        }
        // Step 8: the magnifier, taken: its lens follows the pointer over the scene.
        {
            WaitForBubble("tutorial_08", BubblePicture((W() - 632) / 2, 100));
            EXPECT_TRUE(PointsAt(ZoomButton())) << "step 8's arrows point at the magnifier";
            ClickAwayBubble("tutorial_08", ZoomButton());
            const std::pair<int32_t, int32_t> middle{W() / 2, H() / 2 - 40};
            MoveTo(middle);
            Ticks(3);
            Keep("magnifier");
            EXPECT_EQ(LensRimAround(middle), 3) << "the magnifier's lens over the tutorial's scene";
        }
        // Step 9: the chapter button; step 10, on the chapter page, the second scene's card.
        WaitForBubble("tutorial_09", BubblePicture((W() - 632) / 2, 100));
        EXPECT_TRUE(PointsAt(ChapterButton())) << "step 9's arrows point at the chapter button";
        ClickAwayBubble("tutorial_09", ChapterButton(), true);
        WaitForBubble("tutorial_10", BubblePicture((W() - 632) / 2, H() - 288 - 20));
        EXPECT_TRUE(PointsAt(CardMiddle(1))) << "step 10's arrows point at the second card";
        ClickAwayBubble("tutorial_10", CardMiddle(1));
    }
    // Step 11, in the 3D room: the arrows point at the chest.
    void TutorialStepEleven(const std::string& label) {
        ASSERT_GT(WaitForBubble(label, {-1, -1}, 600).count, 0);
        const auto chest = ArrowTarget(screen);
        ASSERT_TRUE(chest.has_value()) << label << ": step 11's arrows";
        EXPECT_GT(Pixels(screen, Tinted(bookgen::kRoomChestColour, 16), Around(*chest, 40)).count, 20)
            << label << ": the chest shows where the arrows point";
    }
    // Steps 11 to 13: the chest opened, the wrench taken from it; the last word.
    void TutorialInTheRoom() {
        {
            const auto chest = ArrowTarget(screen);
            ASSERT_TRUE(chest.has_value());
            ClickAwayBubble("tutorial_11", *chest);
        }
        {
            WaitForBubble("tutorial_12");
            // The arrows point at the open chest; the wrench lies in it.
            const auto chest = ArrowTarget(screen);
            ASSERT_TRUE(chest.has_value()) << "step 12's arrows";
            const std::vector<Area> wrenches = Blobs(screen, Tinted(bookgen::kWrenchColour, 16), Around(*chest, 120), 2, 20);
            ASSERT_FALSE(wrenches.empty()) << "the wrench shows in the open chest where the arrows point";
            ClickAwayBubble("tutorial_12", {wrenches.front().X(), wrenches.front().Y()});
        }
        // Step 13: its light falls on the cabin's list of five at the top, on its first two
        // cells, which its arrows frame; the other three cells lie in the shadow.
        {
            WaitForBubble("tutorial_13", BubblePicture((W() - 632) / 2, 250));
            const std::vector<Area> cells = FindListCells(screen);
            ASSERT_EQ(cells.size(), 5u) << "the cabin's list of five things";
            std::vector<int32_t> light;
            std::string lights;
            for (const Area& cell : cells) {
                light.push_back(CellLight(screen, cell));
                lights += " " + std::to_string(light.back());
            }
            EXPECT_GT(std::min(light[0], light[1]), std::max({light[2], light[3], light[4]}) + 60)
                << "the first two cells in the light, the others in the shadow (their lightness:" << lights << ")";
            const auto target = ArrowTarget(screen);
            ASSERT_TRUE(target.has_value()) << "step 13's arrows";
            EXPECT_NEAR(target->first, (cells[0].X() + cells[1].X()) / 2, 8) << "the arrows frame the first two cells";
            EXPECT_TRUE(target->second > cells[0].top && target->second < 70) << "at the cells' height: " << target->second;
            ClickAwayBubble("tutorial_13", Margin());
        }
    }
    // The tutorial's arrows stand around a target, pointing at it: those pointing across (wider
    // than tall) at its height, those pointing down or up (taller than wide) above and below it.
    // Near an edge some lie off the screen; the target is where the two lines cross, or the
    // middle of a pair when only one direction shows.
    std::optional<std::pair<int32_t, int32_t>> ArrowTarget(const std::vector<uint32_t>& shot) const {
        const std::vector<Area> arrows = Blobs(shot, [](uint32_t rgb) {
            const uint32_t r = Channel(rgb, 16), g = Channel(rgb, 8), b = Channel(rgb, 0);
            return r > 180 && g > 120 && b < 60 && r > g + 25;
        }, Whole(), 2, 20);
        std::vector<Area> across, upright;
        for (const Area& arrow : arrows) (arrow.Width() > arrow.Height() ? across : upright).push_back(arrow);
        // The pair farthest apart on one line, or the largest arrow alone.
        const auto pair = [](const std::vector<Area>& side, bool horizontal) -> std::optional<std::pair<Area, Area>> {
            std::optional<std::pair<Area, Area>> best;
            int32_t widest = 0;
            for (size_t i = 0; i < side.size(); ++i) {
                for (size_t j = i + 1; j < side.size(); ++j) {
                    const int32_t line = horizontal ? side[i].Y() - side[j].Y() : side[i].X() - side[j].X();
                    const int32_t apart = horizontal ? std::abs(side[i].X() - side[j].X()) : std::abs(side[i].Y() - side[j].Y());
                    if (std::abs(line) <= 6 && apart > widest) {
                        widest = apart;
                        best = std::pair{side[i], side[j]};
                    }
                }
            }
            if (!best && !side.empty()) best = std::pair{side.front(), side.front()};
            return best;
        };
        const auto h = pair(across, true), v = pair(upright, false);
        const bool hPair = h && h->first.X() != h->second.X(), vPair = v && v->first.Y() != v->second.Y();
        if (hPair) return std::pair{(h->first.X() + h->second.X()) / 2, h->first.Y()};
        if (vPair) return std::pair{v->first.X(), (v->first.Y() + v->second.Y()) / 2};
        if (h && v) return std::pair{v->first.X(), h->first.Y()};
        return std::nullopt;
    }
    // Whether the arrows point at the point, within a few pixels.
    bool PointsAt(std::pair<int32_t, int32_t> at) const {
        const auto target = ArrowTarget(screen);
        return target.has_value() && std::abs(target->first - at.first) <= 8 && std::abs(target->second - at.second) <= 8;
    }
    Box Around(std::pair<int32_t, int32_t> at, int32_t reach) const {
        return {at.first - reach, at.second - reach, at.first + reach, at.second + reach};
    }

    // The options from the main menu: the panel over the menu; Apply closes it.
    void VisitTheOptions() {
        ClickAt(MenuItem(2));
        const auto apply = PanelPoint(356, 406, 178, 345 + 30);
        ASSERT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) { return ShowsMenuButtonAt(shot, apply); }, 100))
            << "the options panel with its Apply button";
        Ticks(10);
        Keep("options");
        ClickAt(apply);
        MovePointerAway();
        ASSERT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) {
            return Near(At(shot, apply.first, apply.second), bookgen::kMenuColour);
        }, 100)) << "Apply closes the panel";
        ASSERT_TRUE(WaitForSteady(Whole(), 100));
    }

    // A new start of the game over the same folders, as a new process of the game starts.
    void StartAgain() {
        EndThisStart();
        g_LowFpsPromptArmed = 0;
        ASSERT_EQ(MakeApp().Create(), kStatusOk);
    }
    // The main menu of a later start: it greets the player and asks no name.
    void WaitForTheMenuToGreet(const std::string& label) {
        ASSERT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) {
            return Near(At(shot, 8, 8), bookgen::kMenuColour) && Near(At(shot, W() - 8, H() - 8), bookgen::kMenuColour);
        }, 1600)) << label << ": the main menu";
        Ticks(40);  // time enough for the name panel a new player gets
        Keep(label);
        EXPECT_EQ(Pixels(screen, Like(bookgen::kNameFieldColour, 6), Whole(), 4).count, 0) << label << ": no name asked";
        const auto [x0, y0] = MenuPoint(527.0f - 230.0f, 176.0f - 18.0f);
        const auto [x1, y1] = MenuPoint(527.0f + 230.0f, 176.0f + 18.0f);
        EXPECT_TRUE(ShowsLetter(screen, x0, y0, x1, y1, 10, Light)) << label << ": the greeting in letters";
    }
    // The window's close box during step 11, which holds the keys and the clicks: the game saves
    // and ends as the menu's exit does. The next start greets the player, and Play leads through
    // the chapter page back into the room, where step 11 shows again.
    void CloseTheWindowAndComeBack() {
        Input().CloseWindow();
        Input().Deliver();
        ASSERT_EQ(app->GetWindow(), nullptr) << "the close box closes the game";
        sound.emplace();  // the mix of the next start, heard when the lamp is found
        ASSERT_NO_FATAL_FAILURE(StartAgain());
        ASSERT_NO_FATAL_FAILURE(WaitForTheMenuToGreet("second_start"));
        ClickAt(MenuItem(0));
        EXPECT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) { return Near(At(shot, 8, 8), bookgen::kBookPageColours[0]); }, 200))
            << "Play shows the chapter page";
        Keep("second_start_chapter");
        ASSERT_NO_FATAL_FAILURE(TutorialStepEleven("tutorial_11_again"));
    }

    // A menu panel's button at that point: its frame's colour there, normal or lit.
    bool ShowsMenuButtonAt(const std::vector<uint32_t>& shot, std::pair<int32_t, int32_t> at) const {
        const Area frame = Pixels(shot, [](uint32_t rgb) {
            return Near(rgb, bookgen::kMenuButtonColour) || Near(rgb, bookgen::kMenuButtonHoverColour);
        }, {at.first - 30, at.second - 20, at.first + 30, at.second + 20}, 2);
        return frame.count >= 60;
    }
    // A point of a menu panel of that size, centred on the screen.
    std::pair<int32_t, int32_t> PanelPoint(int32_t panelWidth, int32_t panelHeight, int32_t x, int32_t y) const {
        return {(W() - panelWidth) / 2 + x, (H() - panelHeight) / 2 + y};
    }
    std::pair<int32_t, int32_t> PauseButton(int32_t button) const { return PanelPoint(420, 306, 210, 56 + 60 * button + 30); }
    std::pair<int32_t, int32_t> ExitYes() const { return PanelPoint(606, 206, 248 - 24, 126 + 30); }
    std::pair<int32_t, int32_t> ExitNo() const { return PanelPoint(606, 206, 358 + 24, 126 + 30); }
    // The exit question's two buttons, the in-game menu's gone.
    bool ExitQuestionShows(const std::vector<uint32_t>& shot) const {
        return ShowsMenuButtonAt(shot, ExitYes()) && ShowsMenuButtonAt(shot, ExitNo()) && !ShowsMenuButtonAt(shot, PauseButton(0));
    }
    // Yes to the exit question: the game asks to quit, and its run loop closes the window and
    // ends.
    void ConfirmExit(const std::string& label) {
        ASSERT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) { return ExitQuestionShows(shot); }, 100))
            << label << ": the exit question";
        Ticks(10);
        Keep(label);
        EXPECT_TRUE(ShowsLetter(screen, PanelPoint(606, 206, 28, 8).first, PanelPoint(606, 206, 28, 8).second,
                                PanelPoint(606, 206, 578, 108).first, PanelPoint(606, 206, 578, 108).second, 10, Light))
            << label << ": the question in letters";
        ClickAt(ExitYes());
        ASSERT_NE(app->GetQuitRequest(), 0) << label << ": yes asks to quit";
        EXPECT_EQ(app->Run(), 0) << label << ": the run loop ends";
        ASSERT_EQ(app->GetWindow(), nullptr) << label << ": the window is closed";
    }
    bool PauseMenuShows(const std::vector<uint32_t>& shot) const {
        for (int32_t button = 0; button < 4; ++button)
            if (!ShowsMenuButtonAt(shot, PauseButton(button))) return false;
        return true;
    }
    // In the first scene of a story book, one thing found; then the in-game menu: Escape opens
    // and closes it, the HUD's menu button opens it; its exit asks, yes quits and the run loop
    // ends. The next start greets the player, whose chapter page shows this scene in progress
    // and the next one new, each with its own mark; the card opens the scene as it was left.
    void QuitThroughTheInGameMenuAndComeBack(int32_t book) {
        const std::string name = "book" + std::to_string(book);
        {
            const std::vector<Area> things = ThingsOnTheFloor(screen);
            ASSERT_FALSE(things.empty()) << name << ": things on the floor";
            ASSERT_TRUE(ClickAndSeeItGo(things.front(), name)) << name << ": a thing is found";
        }
        const size_t left = ThingsOnTheFloor(screen).size();
        ASSERT_GT(left, 0u) << name << ": more to find";
        Key(inputfix::Key::Escape);
        ASSERT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) { return PauseMenuShows(shot); }, 100))
            << "Escape opens the in-game menu";
        Ticks(10);
        Keep(name + "_pause_menu");
        EXPECT_TRUE(ShowsLetter(screen, W() / 2 - 150, PanelPoint(420, 306, 0, -12).second, W() / 2 + 150,
                                PanelPoint(420, 306, 0, 48).second, 10, Light))
            << "the menu's title in letters";
        Key(inputfix::Key::Escape);
        ASSERT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) { return !PauseMenuShows(shot); }, 100))
            << "Escape closes it";
        ASSERT_TRUE(WaitForSteady(Scene3D(), 100));
        EXPECT_EQ(ThingsOnTheFloor(screen).size(), left) << "the scene as it was";
        EXPECT_TRUE(Near(At(screen, MenuButton().first, MenuButton().second - 15), bookgen::kHudButtonColour, 24))
            << "the HUD's menu button";
        ClickAt(MenuButton());
        ASSERT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) { return PauseMenuShows(shot); }, 100))
            << "the HUD's menu button opens the in-game menu";
        Ticks(10);
        ClickAt(PauseButton(3));
        ASSERT_NO_FATAL_FAILURE(ConfirmExit(name + "_exit_question"));

        ASSERT_NO_FATAL_FAILURE(StartAgain());
        ASSERT_NO_FATAL_FAILURE(WaitForTheMenuToGreet(name + "_again"));
        ClickAt(MenuItem(0));
        ASSERT_NO_FATAL_FAILURE(OpenChapterPage(name + "_chapter_again", bookgen::kBookPageColours[book], false));
        EXPECT_LT(StampPixels(screen, 0), 10) << "no stamp on the scene in progress";
        EXPECT_GT(MarksDiffer(screen, 0, 1), 20) << "the scene in progress has its own mark";
        ClickAt(CardMiddle(0));
        ASSERT_NO_FATAL_FAILURE(WaitForTheSceneToOpen(name + "_scene1_again"));
        EXPECT_EQ(ThingsOnTheFloor(screen).size(), left) << "the scene as it was left";
    }
    // How many pixels of two cards' state marks differ.
    int32_t MarksDiffer(const std::vector<uint32_t>& shot, int32_t first, int32_t second) const {
        int32_t count = 0;
        for (float ly = 0.0f; ly < 30.0f; ly += 1.0f) {
            for (float lx = 0.0f; lx < 72.0f; lx += 1.0f) {
                const auto [x0, y0] = MenuPoint(753.0f + lx, 175.0f + 151.04f * static_cast<float>(first) + ly);
                const auto [x1, y1] = MenuPoint(753.0f + lx, 175.0f + 151.04f * static_cast<float>(second) + ly);
                count += Near(At(shot, x0, y0), At(shot, x1, y1), 40) ? 0 : 1;
            }
        }
        return count;
    }

    // The last book's end: the ending comics show their pages, then the main menu comes back.
    void WatchTheEnding() {
        ASSERT_NO_FATAL_FAILURE(WatchTheComics(bookgen::kEndingSequence, "ending_comic"));
        ASSERT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) {
            return Near(At(shot, 8, 8), bookgen::kMenuColour) && Near(At(shot, W() - 8, H() - 8), bookgen::kMenuColour);
        }, 1500)) << "the ending leads to the main menu";
        ASSERT_TRUE(WaitForSteady(Whole(), 200));
        Keep("after_the_ending");
    }
    // The mini-game list from the main menu, paged on to the shield's entry, which shows its
    // thumbnail.
    void OpenTheShieldsEntry(const std::string& label) {
        ClickAt(MenuItem(1));
        ASSERT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) {
            return Near(At(shot, 8, 8), bookgen::kMinigameMenuColour) && Near(At(shot, W() - 8, H() / 2), bookgen::kMinigameMenuColour);
        }, 300)) << label << ": the mini-game list";
        ASSERT_TRUE(WaitForSteady(Whole(), 200));
        for (int32_t page = 0; page < bookgen::kMinigameIndex / 6; ++page) {
            ClickAt(MenuPoint(946.0f + 28.0f, 690.0f + 28.0f));
            Ticks(3);
        }
        const int32_t slot = bookgen::kMinigameIndex % 6;
        const auto column = static_cast<float>(slot / 3), row = static_cast<float>(slot % 3);
        MoveTo(MenuPoint(54.0f + 496.0f * column + 210.0f, 60.0f + 200.0f * row + 100.0f));
        Ticks(5);
        const auto [x, y] = MenuPoint(138.0f + 496.0f * column + 20.0f, 80.0f + 200.0f * row + 20.0f);
        // The entry is hovered: its sparkles, thrown at random over the whole entry, come and go
        // over the thumbnail, and a few together may hide a good part of any one patch of it
        // for a frame. Within a few frames the patch shows.
        const auto thumbnailShows = [&, x = x, y = y](const std::vector<uint32_t>& shot) {
            return ShareNear(shot, x - 10, y - 10, x + 10, y + 10, bookgen::kThumbnailColour, 40) > 0.8;
        };
        const bool shows = thumbnailShows(screen) || WaitForScreen(thumbnailShows, 60);
        Keep(label);
        EXPECT_TRUE(shows) << label << ": the shield's thumbnail: " << std::hex << At(screen, x, y) << std::dec << ", "
                           << ShareNear(screen, x - 10, y - 10, x + 10, y + 10, bookgen::kThumbnailColour, 40);
        // The entry above it, not unlocked, carries the book's lock: a padlock in one colour
        // somewhere in its 64 x 64 box.
        int32_t lock = 0;
        for (float ly = 0.0f; ly < 64.0f; ly += 1.0f) {
            for (float lx = 0.0f; lx < 64.0f; lx += 1.0f) {
                const auto [px, py] = MenuPoint(136.0f + 496.0f * column + lx, 70.0f + 200.0f * (row - 1.0f) + ly);
                lock += Near(At(screen, px, py), 0xB0A080u, 40) ? 1 : 0;
            }
        }
        EXPECT_GT(lock, 40) << label << ": the entry above is locked";
    }
    // The mini-game list offers the solved shield, which the 4:3 walk replays: Escape brings
    // the list back. Escape again brings the main menu; its exit asks, and yes ends the game.
    void ReplayTheShieldAndLeave() {
        ASSERT_NO_FATAL_FAILURE(OpenTheShieldsEntry("minigame_list"));
        if (lookEverywhere) {
            const int32_t slot = bookgen::kMinigameIndex % 6;
            ClickAt(MenuPoint(54.0f + 496.0f * static_cast<float>(slot / 3) + 210.0f, 60.0f + 200.0f * static_cast<float>(slot % 3) + 100.0f));
            // The list burns away into the board; its rules read, Escape leaves it.
            ASSERT_NO_FATAL_FAILURE(WaitForBoard("shield_replay"));
            Key(inputfix::Key::Escape);
            ASSERT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) { return Near(At(shot, 8, 8), bookgen::kMinigameMenuColour); }, 300))
                << "Escape brings the list back";
            ASSERT_TRUE(WaitForSteady(Whole(), 200));
        }
        Key(inputfix::Key::Escape);
        ASSERT_TRUE(WaitForScreen([&](const std::vector<uint32_t>& shot) { return Near(At(shot, 8, 8), bookgen::kMenuColour); }, 300))
            << "Escape brings the main menu";
        ASSERT_TRUE(WaitForSteady(Whole(), 200));
        ClickAt(MenuItem(3));
        ASSERT_NO_FATAL_FAILURE(ConfirmExit("exit_question"));
    }
    // The last start: the player is greeted, and the list still offers the solved shield.
    void ComeBackAfterTheEnd() {
        ASSERT_NO_FATAL_FAILURE(StartAgain());
        ASSERT_NO_FATAL_FAILURE(WaitForTheMenuToGreet("last_start"));
        ASSERT_NO_FATAL_FAILURE(OpenTheShieldsEntry("last_start_minigame_list"));
    }

    // A stage of the walk; its frames and seconds go to the test's output, where the walk's
    // cost shows stage by stage.
    void Stage(const std::string& name, const std::function<void()>& stage) {
        const int32_t before = frames;
        const auto start = std::chrono::steady_clock::now();
        stage();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("[ stage    ] %-24s %6d frames %8.1f s\n", name.c_str(), frames - before, took.count());
        std::fflush(stdout);
    }
    // The whole walk, from a fresh per-user folder.
    void Walk() {
        ASSERT_TRUE(bookgen::WritePack(folders.ExeFolder()));
        ASSERT_FALSE(std::filesystem::exists(folders.UserDataFolder() / "settings.dat")) << "a new player";
        g_LowFpsPromptArmed = 0;  // software GL is slow: no offer of the low-detail mode
        g_GameOptions.fullScreen = fullScreen ? 1 : 0;
        ASSERT_EQ(MakeApp().Create(), kStatusOk);
        EXPECT_EQ(app->GetMultiSampleType(), gfx::kMultiSampleNone) << "a back buffer without multisampling";
        ASSERT_NO_FATAL_FAILURE(Stage("name", [&] { StartAndTakeAName(); }));
        if (fullScreen) {
            // The window covers the window system's desktop (the offscreen driver's own size),
            // the wide picture fitted across it between black bars above and below.
            EXPECT_TRUE(app->GetWindow()->IsFullscreen());
            EXPECT_EQ(W(), 1280);
            EXPECT_EQ(H(), 720) << "the wide picture";
            const auto [left, top] = ToWindow(0, 0);
            const auto [right, bottom] = ToWindow(W(), H());
            const platform::WindowSize window = app->GetWindow()->ClientSize();
            EXPECT_EQ(left, 0);
            EXPECT_NEAR(right, window.width, 1);
            EXPECT_GT(top, 0) << "a bar above";
            EXPECT_NEAR(window.height - bottom, top, 1) << "and one as high below";
        }
        ASSERT_NO_FATAL_FAILURE(Stage("options", [&] { VisitTheOptions(); }));
        ASSERT_NO_FATAL_FAILURE(Stage("comics, hall, step 1", [&] { PlayIntoTheTutorial(); }));
        ASSERT_NO_FATAL_FAILURE(Stage("tutorial, first scene", [&] { TutorialInTheFirstScene(); }));
        ASSERT_NO_FATAL_FAILURE(Stage("tutorial, step 11", [&] { TutorialStepEleven("tutorial_11"); }));
        if (lookEverywhere) {
            ASSERT_NO_FATAL_FAILURE(Stage("close box, restart", [&] { CloseTheWindowAndComeBack(); }));
        }
        ASSERT_NO_FATAL_FAILURE(Stage("tutorial, room", [&] { TutorialInTheRoom(); }));
        ASSERT_NO_FATAL_FAILURE(Stage("room, step 14", [&] { FinishTheTutorial(); }));
        ASSERT_NO_FATAL_FAILURE(Stage("cabin's things", [&] {
            ASSERT_NO_FATAL_FAILURE(FindTheAnchor());
            FindTheCabinsOtherThings();
        }));
        ASSERT_NO_FATAL_FAILURE(Stage("first book", [&] { FinishTheFirstBook(); }));
        ASSERT_NO_FATAL_FAILURE(Stage("shield", [&] { PlayTheShield(); }));
        ASSERT_NO_FATAL_FAILURE(Stage("book 1", [&] { PlayStoryBook(1, lookEverywhere); }));
        for (int32_t book = 2; book <= 6; ++book)
            ASSERT_NO_FATAL_FAILURE(Stage("book " + std::to_string(book), [&] { PlayStoryBook(book); }));
        ASSERT_NO_FATAL_FAILURE(Stage("ending", [&] { WatchTheEnding(); }));
        ASSERT_NO_FATAL_FAILURE(Stage("shield replayed", [&] { ReplayTheShieldAndLeave(); }));
        if (lookEverywhere) {
            ASSERT_NO_FATAL_FAILURE(Stage("last start", [&] { ComeBackAfterTheEnd(); }));
        }
        RecordProperty("frames", frames);
    }

    // What the walk looks at besides the path every player takes. The 4:3 walk looks at every
    // book, at what a new start keeps after each way out (the close box, the in-game menu's
    // exit, the exit after the ending), at the tutorial's last step (half a minute with the
    // magnifier on) and at the shield replayed from the list. The wide walk looks at what the
    // screen's shape changes: the menus, the tutorial, the first book, the chapter pages, the
    // comics, the ending and the list; it plays on through the later books without leaving the
    // game.
    bool lookEverywhere = true;
    std::optional<DiskAudioCapture> sound;
    int32_t frames = 0;    // the frames the walk has run
    int32_t balloons = 0;  // the text balloons clicked away
    int32_t balloonClickedAt = INT32_MIN / 2;  // the frame of the last click on one
    std::string aspect = "4x3";
    bool fullScreen = false;
    std::vector<uint32_t> screen;
};

// On a 4:3 window (1024 x 768).
TEST_F(FixtureBookWalkTest, ANewPlayerWalksFromTheNameToTheEndingComics) { Walk(); }

// Full screen on a wide desktop (1280 x 800): the game draws its wide picture (1280 x 720), which
// keeps its shape between black bars on the window.
class FixtureBookWideWalkTest : public FixtureBookWalkTest {
  protected:
    void SetUp() override {
        FixtureBookWalkTest::SetUp();
        UseScreen(1280, 800);
        gfx::AdapterInfo adapter = Adapter(1280, 800);
        adapter.maxMultiSampleType = gfx::kMultiSampleNone;  // as the 4:3 walk's
        gfx::DisplaySystem::SetTestAdapters(std::vector<gfx::AdapterInfo>{adapter});
        fullScreen = true;
        aspect = "wide";
        lookEverywhere = false;
    }
};

TEST_F(FixtureBookWideWalkTest, ANewPlayerWalksFromTheNameToTheEndingComics) { Walk(); }

}  // namespace
