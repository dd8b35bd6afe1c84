// The level's text log: the spoken lines of the scene with their previews, the panel's slide,
// scrolling and its share of the mouse handling.

#include "scene/level_text_log.h"

#include <algorithm>
#include <cstring>

#include "core/application.h"
#include "core/status.h"
#include "core/vector3.h"
#include "gui/control.h"
#include "gui/gui_manager.h"
#include "gui/scroll_bar.h"
#include "image/font_manager.h"
#include "image/texture.h"
#include "scene/draw_support.h"
#include "scene/game_world.h"
#include "scene/level.h"
#include "leveldata/world_services.h"
#include "scene/world_images.h"

namespace {

// Rows the panel shows at once. The scroll maximum is the entry count minus this, and never below
// 0.
constexpr int32_t kVisibleRows = 8;
// The preview measures at most this many bytes of a text.
constexpr size_t kPreviewBytes = 90;
// Pixel width that the preview, together with the scaled "...", must stay under.
constexpr float kPreviewWidth = 140.0f;

// Null when there is no application, no game panel or no scroll-bar child of that name, and
// callers then skip the bar.
ScrollBar* LogScrollBar() {
    if (g_Application == nullptr) return nullptr;
    Control* panel = g_Application->GetGuiManager().FindControl("GamePanel01");
    if (panel == nullptr) return nullptr;
    return dynamic_cast<ScrollBar*>(panel->FindChild("LevelTextScrollBar01"));
}

void PlayLogSound(WellKnownSound sound, float x, float y) {
    PlayWorldSound(sound, x, y, 0.0f);
}

}  // namespace

// Null or empty text, or no application, gives an empty string. Otherwise "..." is always
// appended, even to a text that fits whole.
std::string MakeLogPreview(const char* text) {
    if (text == nullptr || text[0] == '\0' || g_Application == nullptr) return {};
    FontManager& fonts = g_Application->GetFontManager();
    // Rows are drawn at scale 0.6, reduced so that font 1's scaled height fits 29 pixels. A
    // 60-pixel "W" gives 36 ≥ 29, so s = 29/60 ≈ 0.48.
    float s = 0.6f;
    const float h = static_cast<float>(fonts.GetTextHeight(1, "W"));
    if (h * 0.6f >= 29.0f) s = 29.0f / h;
    const float dots = static_cast<float>(fonts.GetTextWidth(1, "...")) * s;
    const size_t length = std::min(std::strlen(text), kPreviewBytes);
    std::string kept(text, length);
    // Each head is measured from the text's start, one more byte each time. The first head that
    // reaches the width is cut back by one byte. If no head reaches it, all `length` bytes are
    // kept.
    for (size_t i = 1; i <= length; ++i) {
        const std::string head(text, i);
        if (static_cast<float>(fonts.GetTextWidth(1, head.c_str())) * s + dots >= kPreviewWidth) {
            kept.assign(text, i - 1);
            break;
        }
    }
    return kept + "...";
}

// x slides linearly from -246 at slide 0 to -18 at slide 1. Slide 0.5 gives 228·0.5 + 18 − 246 =
// -114. x is rounded only at the two ends.
LogPanelOrigin LogPanelOriginFor(float slide, int32_t screenHeight) {
    LogPanelOrigin origin;
    origin.x = (246.0f - 18.0f) * slide + 18.0f - 246.0f;
    if (slide <= 0.0f || slide >= 1.0f) origin.x = RoundToNearest(origin.x);
    // Centres a 318-pixel panel vertically and raises it 10 pixels. A 600-pixel screen gives
    // round(141) − 10 = 131.
    origin.y = RoundToNearest(static_cast<float>(screenHeight - 318) / 2.0f) - 10.0f;
    return origin;
}

LevelLogEntry::LevelLogEntry(int32_t speaker, const char* text) : Speaker(speaker) {
    if (text == nullptr || text[0] == '\0') return;
    Text = text;
    Preview = MakeLogPreview(text);
}

// Rebuilt from speaker and text, so the preview is measured again with the current fonts.
std::unique_ptr<LevelLogEntry> LevelLogEntry::Clone() const {
    return std::make_unique<LevelLogEntry>(Speaker, Text.c_str());
}

// A text already in the log (exact byte match) is moved to the end instead of being added twice.
// It keeps its first speaker, and the scroll and bar are left untouched.
int32_t Level::AddTextToLog(int32_t speaker, const char* text) {
    if (text == nullptr || text[0] == '\0') return kStatusOk;
    for (auto it = Log.begin(); it != Log.end(); ++it) {
        if (std::strcmp((*it)->Text.c_str(), text) != 0) continue;
        std::rotate(it, it + 1, Log.end());
        return kStatusOk;
    }
    const auto n = static_cast<int32_t>(Log.size());
    // The view follows a new line only when the log already fills the panel and is scrolled to its
    // bottom. With 10 entries and scroll 2, the new scroll is max(0, 11 − 8) = 3. With fewer than
    // 8 entries the scroll stays as it is.
    const bool follow = n >= kVisibleRows && LogScroll >= n - kVisibleRows;
    Log.push_back(std::make_unique<LevelLogEntry>(speaker, text));
    if (follow) LogScroll = std::max(0, n + 1 - kVisibleRows);
    if (ScrollBar* bar = LogScrollBar()) {
        // The bar's range matches the entry count: maximum = size − 8, floored at 0.
        bar->SetMaximum(std::max(0, static_cast<int32_t>(Log.size()) - kVisibleRows));
        bar->SetValue(LogScroll);
    }
    return kStatusOk;
}

int32_t Level::OpenLog() {
    // Only a closed log is reset: the highlight is cleared and the view jumps to the last page.
    // Reopening an open log keeps its scroll and highlight.
    if (LogOpen == 0) {
        LogHighlight = -1;
        LogScroll = std::max(0, static_cast<int32_t>(Log.size()) - kVisibleRows);
        if (ScrollBar* bar = LogScrollBar()) {
            bar->SetMaximum(LogScroll);
            bar->SetValue(LogScroll);
        }
    }
    LogOpen = 1;
    return kStatusOk;
}

int32_t Level::SelectLogEntry(int32_t index) {
    // Ignored while the log is closed and for any index outside the log. A negative speaker is
    // shown as hero text, anything else as that NPC's text.
    if (LogOpen == 0 || index < 0 || static_cast<size_t>(index) >= Log.size()) return kStatusOk;
    const LevelLogEntry& entry = *Log[static_cast<size_t>(index)];
    if (g_GameWorld != nullptr) {
        if (entry.Speaker < 0) {
            g_GameWorld->ShowHeroText(entry.Text.c_str());
        } else {
            g_GameWorld->ShowNpcText(entry.Speaker, entry.Text.c_str());
        }
    }
    LogHighlight = index;
    return kStatusOk;
}

int32_t Level::UpdateTextLog(float dt) {
    const float before = LogSlide;
    if (LogOpen == 0) {
        LogSlide = std::max(0.0f, LogSlide - 3.0f * dt);
        if (before >= 1.0f && LogSlide < 1.0f) PlayLogSound(kSoundHistoryIn, 400.0f, 300.0f);
    } else {
        LogSlide = std::min(1.0f, LogSlide + 2.0f * dt);
        if (before <= 0.0f && LogSlide > 0.0f) PlayLogSound(kSoundHistoryOut, 400.0f, 300.0f);
    }
    // The scroll bar follows the sliding panel only for the current level, placed 196 and 39
    // pixels in from the panel origin.
    if (IsCurrent()) {
        if (ScrollBar* bar = LogScrollBar()) {
            const LogPanelOrigin origin = LogPanelOriginFor(LogSlide, ScreenHeight());
            bar->SetX(static_cast<int32_t>(origin.x + 196.0f));
            bar->SetY(static_cast<int32_t>(origin.y + 39.0f));
        }
    }
    return kStatusOk;
}

namespace {

// The close button's corner when the point lies on one of its opaque pixels.
bool OverCloseButton(const LogPanelOrigin& origin, int32_t x, int32_t y, float* centreX, float* centreY) {
    // Returns false without the close texture. The centre outputs are written before the hit test,
    // so they are set on a miss too.
    Texture* button = WorldTexture(g_TextPanelCloseTexture);
    if (button == nullptr) return false;
    const auto left = static_cast<int32_t>(origin.x + 196.0f);
    const auto top = static_cast<int32_t>(origin.y + 8.0f);
    *centreX = static_cast<float>(left) + static_cast<float>(button->GetWidth()) / 2.0f;
    *centreY = static_cast<float>(top) + static_cast<float>(button->GetHeight()) / 2.0f;
    return x >= left && y >= top && x < left + button->GetWidth() && y < top + button->GetHeight() &&
           button->IsPixelOpaque(x - left, y - top);
}

// The row under the point, -1 when none.
int32_t RowAt(const LogPanelOrigin& origin, int32_t first, int32_t count, int32_t x, int32_t y) {
    // Rows are 174 by 29 pixels, stacked 37 apart, starting 15 and 13 pixels in from the origin.
    // With first = 2, a point at origin.y + 13 + 37 + 5 falls in row 3. Only rows that exist are
    // tested.
    const int32_t end = std::min(first + kVisibleRows, count);
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    for (int32_t i = first; i < end; ++i) {
        const float top = origin.y + 13.0f + 37.0f * static_cast<float>(i - first);
        if (fx >= origin.x + 15.0f && fx < origin.x + 15.0f + 174.0f && fy >= top && fy < top + 29.0f) return i;
    }
    return -1;
}

}  // namespace

int32_t Level::OnLogMouseMove(int32_t x, int32_t y) {
    // A fully closed panel takes no moves. A return of 1 means the move was used by the close
    // button or a row.
    if (!(LogSlide > 0.0f)) return 0;
    const LogPanelOrigin origin = LogPanelOriginFor(LogSlide, ScreenHeight());
    float cx = 0.0f;
    float cy = 0.0f;
    if (OverCloseButton(origin, x, y, &cx, &cy)) {
        LogCloseHovered = 1;
        // The hover sound plays only while LogCloseHoveredBefore is 0.
        if (LogCloseHoveredBefore == 0) PlayLogSound(kSoundMenuToggleMisc, cx, cy);
        return 1;
    }
    const int32_t row = RowAt(origin, std::max(LogScroll, 0), static_cast<int32_t>(Log.size()), x, y);
    if (row < 0) return 0;
    LogHighlight = row;
    return 1;
}

// On the close button, any button plays the click sound but only button 0 closes the log. A row
// click highlights and shows that entry. Otherwise the result is whether the point is on the
// panel's opaque pixels.
int32_t Level::OnLogMouseDown(int32_t x, int32_t y, int32_t button) {
    const LogPanelOrigin origin = LogPanelOriginFor(LogSlide, ScreenHeight());
    if (LogSlide > 0.0f) {
        float cx = 0.0f;
        float cy = 0.0f;
        if (OverCloseButton(origin, x, y, &cx, &cy)) {
            LogCloseHovered = 1;
            PlayLogSound(kSoundMenuClickMisc, cx, cy);
            if (button == 0) CloseLog();
            return 1;
        }
        const int32_t row = RowAt(origin, std::max(LogScroll, 0), static_cast<int32_t>(Log.size()), x, y);
        if (row >= 0) {
            // Set here as well, because SelectLogEntry leaves the highlight alone once the log is
            // closed but still sliding.
            LogHighlight = row;
            SelectLogEntry(row);
            return 1;
        }
    }
    return IsOverLogPanel(x, y);
}

// 0 without the panel texture or outside its box. Inside the box, only opaque pixels count.
int32_t Level::IsOverLogPanel(int32_t x, int32_t y) const {
    Texture* panel = WorldTexture(g_TextPanelTexture);
    if (panel == nullptr) return 0;
    const LogPanelOrigin origin = LogPanelOriginFor(LogSlide, ScreenHeight());
    const auto left = static_cast<int32_t>(origin.x);
    const auto top = static_cast<int32_t>(origin.y);
    if (x < left || y < top || x >= left + panel->GetWidth() || y >= top + panel->GetHeight()) return 0;
    return panel->IsPixelOpaque(x - left, y - top) ? 1 : 0;
}
