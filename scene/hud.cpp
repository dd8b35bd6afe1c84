// The HUD: layout table and anchoring, hit tests, hover labels, the per-frame HUD timers, the
// miss-click records and the click penalty's cursor.

#include "scene/hud.h"

#include "scene/hud_marker.h"

#include <algorithm>
#include <cmath>

#include "core/application.h"
#include "core/status.h"
#include "gui/control.h"
#include "gui/gui_manager.h"
#include "gui/mouse_cursor.h"
#include "image/animation.h"
#include "image/font_manager.h"
#include "image/texture.h"
#include "leveldata/inventory.h"
#include "leveldata/screen_queries.h"
#include "leveldata/world_services.h"
#include "platform/cp1251.h"
#include "render/sprite_renderer.h"
#include "scene/draw_support.h"
#include "scene/game_world.h"
#include "scene/level.h"
#include "scene/level_minigame.h"
#include "scene/level_screen.h"
#include "scene/world_draw_services.h"
#include "scene/world_images.h"

namespace {

// The x of each view button in the 800-wide layout. Half of any extra screen width is added.
constexpr float kViewButtonX[6] = {2.0f, 92.0f, 182.0f, 531.0f, 621.0f, 711.0f};
// The y in the 600-tall layout, moved down by any extra height.
constexpr float kViewButtonY = 519.0f;
// Seconds a recorded miss click lasts at normal ageing speed.
constexpr float kMissClickLife = 5.0f;
// The number of live recorded clicks that starts the penalty.
constexpr size_t kPenaltyClicks = 12;
constexpr int32_t kPenaltyNoticeText = 151;
static constexpr const auto& kMagnifierTutorial = "Туториал14"_cp1251;

struct LayoutRow {
    int32_t entry;
    HudLayoutEntry layout;
};
// Positions in an 800x600 frame, which the anchor maps onto the real screen. The side pieces sit
// at -240 and 800, just outside that frame.
constexpr LayoutRow kLayout[] = {
    {kHudBottomBar, {0, 480, HudAnchor::BottomCentred}},
    {kHudEmblem, {347, 491, HudAnchor::BottomCentred}},
    {kHudMagnifierButton, {284, 510, HudAnchor::BottomCentred}},
    {kHudHintButton, {466, 510, HudAnchor::BottomCentred}},
    {kHudTopBar, {0, 0, HudAnchor::TopCentred}},
    {kHudLeftBottomSide, {-240, 480, HudAnchor::BottomCentred}},
    {kHudRightBottomSide, {800, 480, HudAnchor::BottomCentred}},
    {kHudLeftTopSide, {-240, 0, HudAnchor::TopCentred}},
    {kHudRightTopSide, {800, 0, HudAnchor::TopCentred}},
    {kHudLeftCorner, {0, 133, HudAnchor::BottomLeft}},
    {kHudRightCorner, {80, 152, HudAnchor::BottomRight}},
    {kHudLogButton, {7, 122, HudAnchor::BottomLeft}},
    {kHudMenuButton, {49, 117, HudAnchor::BottomLeft}},
    {kHudChaptersButton, {57, 132, HudAnchor::BottomRight}},
    {kHudHintRecharge, {461, 505, HudAnchor::BottomCentred}},
    {kHudReplayBottomBar, {0, 480, HudAnchor::BottomCentred}},
};

bool ScreensOpen() {
    return g_ScreenQueries != nullptr && g_ScreenQueries->GetScreenCount() > 0;
}

bool TutorialActive(const char* name) {
    return g_ScreenQueries != nullptr && g_ScreenQueries->IsTutorialActive(name) != 0;
}

}  // namespace

// Linear search. An entry with no row gets a default HudLayoutEntry.
HudLayoutEntry GetHudLayoutEntry(int32_t entry) {
    for (const LayoutRow& row : kLayout) {
        if (row.entry == entry) return row.layout;
    }
    return {};
}

// Centred anchors shift x by half the extra width, and bottom anchors measure y from the bottom
// edge. On 1024x768, BottomCentred (284, 510) becomes (396, 678), BottomLeft (7, 122) becomes (7,
// 646) and BottomRight (80, 152) becomes (944, 616).
void AnchorHudPoint(HudAnchor anchor, int32_t x, int32_t y, int32_t width, int32_t height, int32_t* outX,
                    int32_t* outY) {
    int32_t sx = x;
    int32_t sy = y;
    switch (anchor) {
        case HudAnchor::BottomCentred:
            sx = x + (width - 800) / 2;
            sy = y + height - 600;
            break;
        case HudAnchor::TopCentred:
            sx = x + (width - 800) / 2;
            break;
        case HudAnchor::BottomLeft:
            sy = height - y;
            break;
        case HudAnchor::BottomRight:
            sx = width - x;
            sy = height - y;
            break;
        case HudAnchor::None:
            break;
    }
    if (outX != nullptr) *outX = sx;
    if (outY != nullptr) *outY = sy;
}

void GetHudPosition(int32_t entry, int32_t* x, int32_t* y) {
    const HudLayoutEntry layout = GetHudLayoutEntry(entry);
    AnchorHudPoint(layout.anchor, layout.x, layout.y, ScreenWidth(), ScreenHeight(), x, y);
}

void GetViewButtonPosition(int32_t index, int32_t* x, int32_t* y) {
    // Indices out of range clamp to the first or last button. At 1024x768, index 3 lands at (643,
    // 687).
    const int32_t i = std::clamp(index, 0, 5);
    const auto half = static_cast<float>((ScreenWidth() - 800) / 2);
    if (x != nullptr) *x = static_cast<int32_t>(kViewButtonX[i] + half);
    if (y != nullptr) *y = static_cast<int32_t>(kViewButtonY + static_cast<float>(ScreenHeight() - 600));
}

int32_t HitTestTextureAt(int32_t texture, int32_t left, int32_t top, int32_t x, int32_t y) {
    Texture* image = WorldTexture(texture);
    if (image == nullptr) return 0;
    // A point outside the texture's rectangle misses. Inside it, only opaque pixels count, so the
    // transparent parts of a HUD image take no clicks.
    if (x < left || y < top || x >= left + image->GetWidth() || y >= top + image->GetHeight()) return 0;
    return image->IsPixelOpaque(x - left, y - top) ? 1 : 0;
}

int32_t HitTestHudEntry(int32_t entry, int32_t x, int32_t y) {
    if (entry < 0 || entry >= kHudEntryCount) return 0;
    int32_t left = 0;
    int32_t top = 0;
    GetHudPosition(entry, &left, &top);
    return HitTestTextureAt(g_HudTextureIds[static_cast<size_t>(entry)], left, top, x, y);
}

// ---- Hover labels -------------------------------------------------------------------------------

int32_t HudMarker::Draw(float x, float y, float drawAlpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    // A combined alpha that is not above zero, NaN included, draws nothing.
    const float a = drawAlpha * alpha;
    if (!(a > 0.0f) || g_Application == nullptr) return kStatusOk;
    const char* text = g_Application->GetText(textNumber);
    if (text == nullptr) return kStatusOk;
    Texture* leftCap = WorldTexture(g_HudTextureIds[kHudLabelLeft]);
    Texture* rightCap = WorldTexture(g_HudTextureIds[kHudLabelRight]);
    Texture* middle = WorldTexture(g_HudTextureIds[kHudLabelMiddle]);
    SpriteRenderer* sprites = WorldSprites();
    if (leftCap == nullptr || rightCap == nullptr || middle == nullptr || sprites == nullptr) return kStatusOk;
    float px = RoundToNearest(x + offset.x);
    float py = RoundToNearest(y + offset.y);
    FontManager& fonts = g_Application->GetFontManager();
    float scale = 1.0f;
    float h = static_cast<float>(fonts.GetTextHeight(1, text)) * scale;
    // Text taller than 26 px is scaled down, and its width shrinks with it: a 39 px line gets
    // scale 2/3.
    if (h > 26.0f) {
        scale = 26.0f / h * scale;
        h = 26.0f;
    }
    const float w = RoundToNearest(static_cast<float>(fonts.GetTextWidth(1, text)) * scale);
    // alignX and alignY move the anchor by half the text's width or height per unit.
    px += static_cast<float>(alignX) * w / 2.0f;
    py += static_cast<float>(alignY) * h / 2.0f;
    const auto capWidth = static_cast<float>(leftCap->GetWidth());
    // The label is a left cap, a middle strip stretched to the text width and a right cap; left is
    // where the left cap starts.
    float left = px - RoundToNearest(capWidth + w / 2.0f);
    const auto top = py - static_cast<float>(leftCap->GetHeight() / 2);
    // A label that would start past the left edge is pushed right together with its text.
    if (left < 0.0f) {
        px -= left;
        left = 0.0f;
    }
    // total is the label's right edge. A label reaching the screen width is shifted left by the
    // overshoot.
    const float total = capWidth + left + w + static_cast<float>(rightCap->GetWidth());
    const auto screenWidth = static_cast<float>(ScreenWidth());
    if (!(screenWidth > total)) {
        px -= total - screenWidth;
        left -= total - screenWidth;
    }
    sprites->QueueImage(device, 1, left, top, capWidth, static_cast<float>(leftCap->GetHeight()), leftCap, 255, 255,
                        255, a, 0);
    sprites->QueueImage(device, 1, left + capWidth, top, w, static_cast<float>(middle->GetHeight()), middle, 255, 255,
                        255, a, 0);
    sprites->QueueImage(device, 1, left + capWidth + w, top, static_cast<float>(rightCap->GetWidth()),
                        static_cast<float>(rightCap->GetHeight()), rightCap, 255, 255, 255, a, 0);
    // Text alpha is squared, so the text fades faster than its frame: 0.5 gives 0.25.
    fonts.DrawText(1, 0, px, py, text, 0xFFFFFFu, a * a, 1, 1, scale);
    return kStatusOk;
}

// ---- Hit tests ----------------------------------------------------------------------------------

int32_t GameWorld::FindHudElementAt(int32_t x, int32_t y, int32_t includeTop) {
    const bool wide = ScreenWidth() > 800;
    // A replay tests its own bottom bar and the right corner, and needs no current level.
    if (minigameReplay != 0) {
        if (HitTestHudEntry(kHudReplayBottomBar, x, y) != 0 || HitTestHudEntry(kHudRightCorner, x, y) != 0)
            return 1;
        if (includeTop != 0 && HitTestHudEntry(kHudTopBar, x, y) != 0) return 1;
    } else {
        // Outside a replay, nothing is hit without a current level.
        if (GetCurrentLevel() == nullptr) return 0;
        for (int32_t entry : {kHudBottomBar, kHudLeftCorner, kHudRightCorner}) {
            if (HitTestHudEntry(entry, x, y) != 0) return 1;
        }
        if (includeTop != 0 && HitTestHudEntry(kHudTopBar, x, y) != 0) return 1;
    }
    // Side pieces exist only beyond 800 px. includeTop also decides whether the top pieces count.
    if (!wide) return 0;
    if (HitTestHudEntry(kHudLeftBottomSide, x, y) != 0 || HitTestHudEntry(kHudRightBottomSide, x, y) != 0) return 1;
    if (includeTop == 0) return 0;
    return HitTestHudEntry(kHudLeftTopSide, x, y) != 0 || HitTestHudEntry(kHudRightTopSide, x, y) != 0 ? 1 : 0;
}

int32_t GameWorld::GetHudElementUnderCursor(int32_t x, int32_t y, int32_t button) {
    // -1 means no target. Open screens, text balloons on a button-0 query and any GUI panel under
    // the point block every HUD target, checked in that order.
    if (ScreensOpen()) return -1;
    if (button == 0 && !textBalloons.empty()) return -1;
    if (g_Application != nullptr) {
        GuiManager& gui = g_Application->GetGuiManager();
        for (int32_t id : panelIds) {
            Control* panel = gui.GetControl(id);
            if (panel != nullptr && panel->OnMouseMove(x, y) != nullptr) return -1;
        }
    }
    if (button != 0) return 14;
    Level* level = GetCurrentLevel();
    if (level == nullptr) return -1;
    if (HitTestHudEntry(kHudChaptersButton, x, y) != 0) return 9;
    // The magnifier reports 14 instead of 8 while its tutorial runs.
    if (HitTestHudEntry(kHudMagnifierButton, x, y) != 0) return TutorialActive(kMagnifierTutorial.c_str()) ? 14 : 8;
    if (HitTestHudEntry(kHudHintButton, x, y) != 0) return 5;
    float shown = 1.0f;
    // While the 3D view opens or closes, the view buttons are tested only once Transition reaches
    // 1.
    if (level->Status == kLevelOpening3D || level->Status == kLevelClosing3D) shown = level->Transition;
    if (shown >= 1.0f) {
        const auto count = std::min<int32_t>(static_cast<int32_t>(level->Screens.size()), 6);
        for (int32_t i = 0; i < count; ++i) {
            int32_t left = 0;
            int32_t top = 0;
            GetViewButtonPosition(i, &left, &top);
            if (HitTestTextureAt(level->Screens[static_cast<size_t>(i)]->Texture, left, top, x, y) == 0) continue;
            // Only the first and fifth buttons have codes (2 and 4). A hit on any other button
            // ends the scan and falls through to the inventory.
            if (i == 0) return 2;
            if (i == 4) return 4;
            break;
        }
    }
    if (inventory != nullptr) {
        const int32_t code = inventory->GetTutorialTargetAt(static_cast<float>(x), static_cast<float>(y), button);
        if (code >= 0) return code;
    }
    // Any HUD piece, the top bar included, swallows the point before the level's own targets are
    // asked.
    if (FindHudElementAt(x, y, 1) != 0) return -1;
    const int32_t code = level->GetTutorialTargetAt(x, y, button);
    return code >= 0 ? code : -1;
}

int32_t GameWorld::HitHudButton(int32_t entry, int32_t x, int32_t y, Vector3* centre) {
    // The centre is the middle of the entry's texture at its anchored spot: a 100x40 image at
    // (396, 678) gives (446, 698).
    if (HitTestHudEntry(entry, x, y) == 0) return 0;
    if (centre != nullptr) {
        int32_t left = 0;
        int32_t top = 0;
        GetHudPosition(entry, &left, &top);
        const Texture* image = WorldTexture(g_HudTextureIds[static_cast<size_t>(entry)]);
        *centre = Vector3(static_cast<float>(left + image->GetWidth() / 2), static_cast<float>(top + image->GetHeight() / 2),
                          0.0f);
    }
    return 1;
}

// ---- Per-frame timers ---------------------------------------------------------------------------

int32_t GameWorld::UpdateHud(float dt) {
    const bool screensOpen = ScreensOpen();
    // Open screens keep resetting the countdown, so a sweep can start only a full pause after they
    // close.
    if (screensOpen) sweepCountdown = kSweepPause;
    // At most one pending relayout is applied per frame.
    if (pendingRelayouts > 0) {
        --pendingRelayouts;
        RefreshLayout();
    }
    // The idle timer counts only while the magnifier is on and no screen or balloon is shown.
    // Running world processes pause it without resetting it. After 30 s it opens the magnifier
    // tutorial once and disarms.
    if (idlePromptArmed != 0) {
        if (magnifierOn != 0 && !screensOpen && textBalloons.empty()) {
            if (WorldProcessCount() == 0) {
                idlePromptTime += dt;
                if (idlePromptTime >= 30.0f) {
                    idlePromptArmed = 0;
                    idlePromptTime = 0.0f;
                    if (g_ScreenQueries != nullptr) g_ScreenQueries->OpenTutorial(kMagnifierTutorial.c_str());
                }
            }
        } else {
            idlePromptTime = 0.0f;
        }
    }
    // During a penalty, miss clicks age at 0.66 speed, so one lasts about 7.6 s instead of 5.
    const float lifeStep = clickPenaltyActive != 0 ? 0.66f * dt : dt;
    // i advances only when nothing was erased.
    for (size_t i = 0; i < missClicks.size();) {
        missClicks[i].life -= lifeStep;
        if (missClicks[i].life <= 0.0f) {
            missClicks.erase(missClicks.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    if (clickPenaltyActive != 0) {
        clickPenaltyTime -= dt;
        if (clickPenaltyTime <= 0.0f) {
            clickPenaltyTime = 0.0f;
            clickPenaltyActive = 0;
        }
    }
    // The sweep has three states. Idle counts down kSweepPause, then running holds intensity 1 for
    // kSweepLength. A state with sweepRunning 0 but intensity above 0 fades at 3 per second, from
    // 1 to 0 in a third of a second.
    if (sweepRunning == 0 && sweepIntensity <= 0.0f) {
        sweepTime = 0.0f;
        sweepIntensity = 0.0f;
        sweepCountdown -= dt;
        if (sweepCountdown < 0.0f) {
            sweepCountdown = kSweepPause;
            sweepRunning = 1;
            sweepIntensity = 1.0f;
        }
    } else {
        sweepCountdown = kSweepPause;
        if (sweepRunning != 0) {
            sweepIntensity = 1.0f;
            sweepTime += dt;
            if (sweepTime >= kSweepLength) {
                sweepIntensity = sweepTime = 0.0f;
                sweepRunning = 0;
            }
        } else {
            sweepIntensity -= 3.0f * dt;
            if (sweepIntensity <= 0.0f) {
                sweepIntensity = sweepTime = 0.0f;
                sweepRunning = 0;
            }
        }
    }
    // A hovered marker must build hoverTime to 3 (0.6 s at 5 per second) before it fades in at 2
    // per second. Until then, and when not hovered, its alpha falls at 4 per second. Open screens
    // cancel hover.
    for (const auto& marker : hudMarkers) {
        if (screensOpen) marker->hovered = 0;
        if (marker->hovered != 0) {
            marker->hoverTime += 5.0f * dt;
            if (marker->hoverTime >= 3.0f) {
                marker->hoverTime = 3.0f;
                marker->alpha = std::min(1.0f, marker->alpha + 2.0f * dt);
            } else {
                marker->alpha = std::max(0.0f, marker->alpha - 4.0f * dt);
            }
        } else {
            marker->hoverTime = 0.0f;
            marker->alpha = std::max(0.0f, marker->alpha - 4.0f * dt);
        }
    }
    if (screensOpen) hintAttentionTime = 0.0f;
    // A balloon or the magnifier tutorial skips the hint checks below and resets the other-level
    // timer.
    if (!textBalloons.empty() || TutorialActive(kMagnifierTutorial.c_str())) {
        otherLevelHintTime = 0.0f;
        return kStatusOk;
    }
    const Level* level = GetCurrentLevel();
    const bool searching = level != nullptr && (level->Status == kLevelOpen2D || level->Status == kLevelOpen3D);
    if (!screensOpen) {
        // The hint type is re-read once per second while no screen is open. RefreshHintType zeroes
        // the other-level timer, so the saved value is put back if that hint still holds.
        hintCheckTime += dt;
        if (hintCheckTime >= 1.0f) {
            hintCheckTime -= 1.0f;
            const float kept = otherLevelHintTime;
            RefreshHintType();
            if (otherLevelHint != 0) otherLevelHintTime = kept;
        }
    }
    // The timer runs only while the level is open for searching, and crossing 4 s fires the hint
    // once. For example, 3.99 + 0.02 gives 4.01 with before below 4, but on the next frame before
    // is 4.01, so the hint doesn't repeat. The type is re-read first, so a stale hint is not
    // shown.
    if (otherLevelHint != 0) {
        const float before = otherLevelHintTime;
        if (searching) otherLevelHintTime += dt;
        if (otherLevelHintTime >= 4.0f && before < 4.0f) {
            const float kept = otherLevelHintTime;
            RefreshHintType();
            if (otherLevelHint != 0) {
                otherLevelHintTime = kept;
                ShowOtherLevelHint();
            }
        }
    } else {
        otherLevelHintTime = 0.0f;
    }
    return kStatusOk;
}

// ---- Miss clicks and the click penalty ----------------------------------------------------------

void GameWorld::ClearMissClicks() {
    const size_t n = missClicks.size() / 3;
    for (size_t i = 0; i < n; ++i) missClicks.erase(missClicks.begin() + static_cast<std::ptrdiff_t>(i));
}

// Clicks are ignored during a minigame's skip bar, while world processes run, during a penalty, or
// when no level is open for searching.
void GameWorld::RecordMissClick(int32_t x, int32_t y) {
    const LevelMinigame* minigame = GetActiveMinigame();
    if (minigame != nullptr && minigame->skipBarShown != 0) return;
    if (WorldProcessCount() != 0 || clickPenaltyActive != 0) return;
    const Level* level = GetCurrentLevel();
    if (level == nullptr || (level->Status != kLevelOpen2D && level->Status != kLevelOpen3D)) return;
    // Minimum distance from the last recorded click: 5 px, or 6.25 on wide screens. It is divided
    // by 1.28 again below 1024 px width, giving 4.88 when both apply.
    float spacing = 5.0f;
    if (g_Application != nullptr && g_Application->IsWideScreen() != 0) spacing /= 0.8f;
    if (ScreenWidth() < 1024) spacing /= 1.28f;
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    if (missClicks.empty()) {
        missClicks.push_back(MissClick{fx, fy, kMissClickLife});
        return;
    }
    const MissClick& last = missClicks.back();
    // A click within the spacing of the last one is not recorded; a NaN distance fails this test
    // too.
    if (!(std::hypot(fx - last.x, fy - last.y) > spacing)) return;
    missClicks.push_back(MissClick{fx, fy, kMissClickLife});
    // Twelve live clicks start the penalty. New clicks are then refused while the old ones keep
    // ageing.
    if (missClicks.size() < kPenaltyClicks) return;
    if (g_Application != nullptr) {
        const MouseCursor& cursor = g_Application->GetMouseCursor();
        PlayWorldSound(kSoundMouseBlock, static_cast<float>(cursor.GetX()), static_cast<float>(cursor.GetY()), 0.0f);
    }
    clickPenaltyActive = 1;
    clickPenaltyTime = kPenaltyLength;
    // Clearing penaltyNoticePending keeps the notice to one showing.
    if (penaltyNoticePending != 0) {
        penaltyNoticePending = 0;
        const char* notice = g_Application != nullptr ? g_Application->GetText(kPenaltyNoticeText) : nullptr;
        if (notice != nullptr) ShowNpcText(g_GhostAvatarAnimation, notice);
    }
}

int32_t GameWorld::DrawClickPenalty(float alpha, gfx::Device* device) {
    if (minigameReplay != 0) return kStatusOk;
    if (device == nullptr) return kStatusFail;
    if (clickPenaltyActive == 0 || !(alpha > 0.0f) || g_Application == nullptr) return kStatusOk;
    SpriteRenderer* sprites = WorldSprites();
    if (sprites == nullptr) return kStatusOk;
    const float d = kPenaltyLength;
    // t is the number of seconds since the penalty began, and every layer below is keyed to it.
    const float t = d - clickPenaltyTime;
    const MouseCursor& cursor = g_Application->GetMouseCursor();
    const auto mx = static_cast<float>(cursor.GetX());
    const auto my = static_cast<float>(cursor.GetY());
    // The glow fades in over the first 0.25 s and out over the last 0.25 s. The smoke puff needs
    // the glow texture too and loops every 1.25 s.
    if (Texture* glow = WorldTexture(g_HudTextureIds[kHudPenaltyGlow])) {
        float e = 1.0f;
        if (t < 0.25f) {
            e = t / 0.25f;
        } else if (t > d - 0.25f) {
            e = (d - t) / 0.25f;
        }
        e = std::clamp(e, 0.0f, 1.0f);
        const float q = std::clamp((t - std::floor(t / 1.25f) * 1.25f) / 1.25f, 0.0f, 1.0f);
        sprites->QueueImage(device, 3, mx - 106.0f, my - 103.0f, 230.0f, 230.0f, glow, 255, 255, 255,
                            0.6f * alpha * e, 0);
        if (WorldAnimation(g_SmokePuffAnimation) != nullptr)
            sprites->QueueAnimImage(device, 3, mx - 66.0f, my - 63.0f, 150.0f, 150.0f, g_SmokePuffAnimation, q, 255,
                                    100, 50, 0.4f * alpha * e, 0);
    }
    const int32_t main = g_HudTextureIds[kHudPenaltyMain];
    if (const SpriteSheetAnimation* animation = WorldAnimation(main)) {
        // The main frame fraction climbs from 0 to 0.53 over the first second, holds, then runs to
        // 1 over the last second. Half a second before the end it is 0.765.
        float f = 0.53f;
        if (t <= 1.0f) {
            f = 0.53f * t;
        } else if (t >= d - 1.0f) {
            f = 0.53f + 0.47f * (t - (d - 1.0f));
        }
        f = std::clamp(f, 0.0f, 1.0f);
        sprites->QueueAnimImage(device, 0, mx - 3.0f, my - 2.0f, static_cast<float>(animation->GetFrameWidth()),
                                static_cast<float>(animation->GetFrameHeight()), main, f, 255, 255, 255, alpha, 0);
    }
    const int32_t early = g_HudTextureIds[kHudPenaltyEarly];
    // The early overlay plays from 0.954 s to 2.32 s and fades in over its first 0.046 s.
    if (t >= 0.954f && t <= 2.32f && WorldAnimation(early) != nullptr) {
        const float frame = std::clamp((t - 0.954f) / 1.366f, 0.0f, 1.0f);
        const float k = t < 1.0f ? std::clamp((t - 0.954f) / 0.046f, 0.0f, 1.0f) : 1.0f;
        sprites->QueueAnimImage(device, 3, mx - 51.0f, my - 44.0f, 119.0f, 140.0f, early, frame, 255, 255, 255,
                                alpha * k, 0);
    }
    const int32_t closing = g_HudTextureIds[kHudPenaltyClosing];
    // The closing overlay plays over the final 1.06 s.
    if (t >= d - 1.06f && WorldAnimation(closing) != nullptr) {
        const float frame = std::clamp((t - (d - 1.06f)) / 1.06f, 0.0f, 1.0f);
        sprites->QueueAnimImage(device, 3, mx - 35.0f, my - 6.0f, 91.0f, 129.0f, closing, frame, 255, 255, 255,
                                alpha, 0);
    }
    return kStatusOk;
}
