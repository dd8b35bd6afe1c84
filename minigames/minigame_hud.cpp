// The mini-game window's drawing: the fade overlay, the frame, the HUD buttons with the hint's
// recharge display and ready glow, the skip bar, and the solved effect; and the skip bar's
// geometry and per-pixel hit test.

#include <algorithm>
#include <cmath>

#include "core/application.h"
#include "core/status.h"
#include "image/animation.h"
#include "image/animation_manager.h"
#include "image/font_manager.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "leveldata/minigame_hud_assets.h"
#include "leveldata/screen_queries.h"
#include "leveldata/well_known_assets.h"
#include "minigames/minigame.h"
#include "minigames/minigame_world.h"
#include "render/sprite_renderer.h"
#include "sound/sound_ids.h"

namespace {

// The same font index is used to measure the skip label in LayoutSkipBar and to draw it in
// DrawHud, so the stretched middle piece and the drawn text agree.
constexpr int32_t kSkipFont = 3;
// The draw limit (17) and the hit limit (18) cap the label height differently. Example: for a
// label 34 high and 200 wide, drawing scales by 0.5, giving a middle of 100. Hit testing scales by
// 18/34 ≈ 0.529, giving a middle of ceil(105.9) = 106, so the clickable bar is slightly wider than
// the drawn one.
constexpr float kSkipLabelDrawLimit = 17.0f;
constexpr float kSkipLabelHitLimit = 18.0f;
// π/2 in radians, multiplied by the flash phase to turn the two glow sprites.
constexpr float kQuarterTurn = 1.5707964f;

struct LayoutPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// Frame pieces 1 to 8 in the 800 x 600 layout, 9 to 12 in the 1024 x 768 layout.
constexpr LayoutPoint kBorderPositions[12] = {{0, 77},    {726, 77},  {726, 442}, {0, 442},
                                              {74, 77},   {790, 151}, {74, 508},  {0, 151},
                                              {112, 76},  {112, 600}, {-128, 76}, {912, 76}};
// Button offsets in the 800 x 600 layout, added to LayoutX()/LayoutY() when drawing and when
// building hit rectangles. The recharge animation sits one pixel up and left of the hint button.
constexpr LayoutPoint kClosePosition = {752, 83};
constexpr LayoutPoint kRulesPosition = {8, 83};
constexpr LayoutPoint kHintPosition = {752, 468};
constexpr LayoutPoint kRechargePosition = {751, 467};
constexpr LayoutPoint kSkipBarPosition = {34, 81};

// The HUD image, made resident so that its size is known; null when it is not registered.
Texture* HudTexture(int32_t image) {
    // The index is range-checked against kHudImageCount before g_MinigameHudTextures is read, so
    // an out-of-range image gives null instead of reading past the table.
    if (g_Application == nullptr || image < 0 || image >= kHudImageCount) return nullptr;
    Texture* texture = g_Application->GetTextureManager().GetTexture(g_MinigameHudTextures[image]);
    if (texture != nullptr && !texture->IsLoaded()) texture->EnsureLoaded();
    return texture;
}

// Width and Height dereference the texture without checking it, so callers test for null first.
float Width(const Texture* texture) {
    return static_cast<float>(texture->GetWidth());
}

float Height(const Texture* texture) {
    return static_cast<float>(texture->GetHeight());
}

// The image at its natural size with its top-left corner at the screen point.
void DrawNatural(SpriteRenderer& sprites, gfx::Device* device, int32_t blend, float x, float y, Texture* texture,
                 float alpha) {
    if (texture == nullptr) return;
    // The image is drawn at its own pixel size, untinted (255, 255, 255), with only alpha varying.
    sprites.DrawImage(device, blend, x, y, Width(texture), Height(texture), texture, 255, 255, 255, alpha, 0);
}

// A button image at its 800 x 600 position, again additively when hovered.
void DrawButton(SpriteRenderer& sprites, gfx::Device* device, int32_t image, LayoutPoint at, int32_t hovered,
                float alpha) {
    Texture* texture = HudTexture(image);
    if (texture == nullptr) return;
    const auto x = static_cast<float>(Minigame::LayoutX() + at.x);
    const auto y = static_cast<float>(Minigame::LayoutY() + at.y);
    DrawNatural(sprites, device, 0, x, y, texture, alpha);
    // Blend mode 0 draws the normal pass, and mode 3 repeats the same image on top, brightening it
    // only while hovered is nonzero.
    if (hovered != 0) DrawNatural(sprites, device, 3, x, y, texture, alpha);
}

}  // namespace

Texture* Minigame::HudImage(int32_t image) {
    return HudTexture(image);
}

// Builds a screen rectangle for button hit tests from the image's layout position and its texture
// size.
bool Minigame::HudButtonRect(HudElement button, HudRect* rect) {
    int32_t image = -1;
    LayoutPoint at;
    switch (button) {
        case HudElement::Hint:
            image = kHudHint;
            at = kHintPosition;
            break;
        case HudElement::Close:
            image = kHudClose;
            at = kClosePosition;
            break;
        case HudElement::Rules:
            image = kHudRules;
            at = kRulesPosition;
            break;
        case HudElement::SkipBar:
            // The skip bar returns false here because its width depends on the scaled label;
            // LayoutSkipBar and HitTestSkipBar handle it instead.
            return false;
    }
    const Texture* texture = HudTexture(image);
    // Both a missing texture and a null rect give false, and in either case the rect is not
    // written.
    if (texture == nullptr || rect == nullptr) return false;
    rect->left = LayoutX() + at.x;
    rect->top = LayoutY() + at.y;
    rect->width = texture->GetWidth();
    rect->height = texture->GetHeight();
    return true;
}

// The three bar pieces are taken from consecutive HUD images starting at kHudSkipLeft (left,
// middle, right). Failing to find any piece or the label text returns false.
bool Minigame::LayoutSkipBar(float labelLimit, SkipBarLayout* layout) const {
    if (layout == nullptr || g_Application == nullptr) return false;
    *layout = SkipBarLayout{};
    for (int32_t i = 0; i < 3; ++i) {
        layout->pieces[i] = HudTexture(kHudSkipLeft + i);
        if (layout->pieces[i] == nullptr) return false;
    }
    layout->label = g_Application->GetText(skipBarTextId);
    if (layout->label == nullptr) return false;
    FontManager& fonts = g_Application->GetFontManager();
    const auto height = static_cast<float>(fonts.GetTextHeight(kSkipFont, layout->label));
    // The label is only ever shrunk, never enlarged. Example: a height of 24 with a limit of 17
    // gives a scale of 0.708, while a height of 12 keeps 1.0.
    layout->scale = height > labelLimit ? labelLimit / height : 1.0f;
    const float width = static_cast<float>(fonts.GetTextWidth(kSkipFont, layout->label)) * layout->scale;
    // The middle piece's width is the scaled label width, rounded up so the stretched image covers
    // the whole text. Example: 100 × 0.708 = 70.8 gives 71.
    layout->middleWidth = static_cast<int32_t>(std::ceil(width));
    layout->x = LayoutX() + kSkipBarPosition.x;
    layout->y = LayoutY() + kSkipBarPosition.y;
    layout->leftWidth = layout->pieces[0]->GetWidth();
    layout->rightWidth = layout->pieces[2]->GetWidth();
    return true;
}

// Returns 1 only when the point lands on an opaque pixel of one of the three pieces. A nonzero
// silent suppresses the click sound, for example when only probing for hover.
int32_t Minigame::HitTestSkipBar(int32_t x, int32_t y, int32_t silent) {
    SkipBarLayout bar;
    if (!LayoutSkipBar(kSkipLabelHitLimit, &bar)) return 0;
    const int32_t dx = x - bar.x;
    const int32_t dy = y - bar.y;
    const int32_t middleLeft = bar.leftWidth;
    const int32_t rightLeft = bar.leftWidth + bar.middleWidth;
    // Each piece is tested against its own texture height. A zero width makes the range empty,
    // which is why the middle branch never divides by zero.
    auto inside = [&](int32_t left, int32_t width, const Texture* piece) {
        return dx >= left && dx < left + width && dy >= 0 && dy < piece->GetHeight();
    };
    bool hit = false;
    if (inside(0, bar.leftWidth, bar.pieces[0])) {
        hit = bar.pieces[0]->IsPixelOpaque(dx, dy);
    } else if (inside(middleLeft, bar.middleWidth, bar.pieces[1])) {
        const int32_t w2 = bar.pieces[1]->GetWidth();
        // The middle image is stretched, so the screen column is mapped back into texture space.
        // Example: an offset of 35 in a 71-wide middle over an 8-wide texture gives 3.94, which
        // rounds to 4. The clamp keeps the result in range, and std::max keeps the bound at 0 for
        // a zero-width texture.
        const float column = static_cast<float>(dx - middleLeft) * static_cast<float>(w2) /
                             static_cast<float>(bar.middleWidth);
        const int32_t u = std::clamp(static_cast<int32_t>(std::lround(column)), 0, std::max(w2 - 1, 0));
        hit = bar.pieces[1]->IsPixelOpaque(u, dy);
    } else if (inside(rightLeft, bar.rightWidth, bar.pieces[2])) {
        // The right piece is unstretched, so its column is just the offset from where it starts.
        hit = bar.pieces[2]->IsPixelOpaque(dx - rightLeft, dy);
    }
    if (!hit) return 0;
    if (silent == 0) {
        // The sound is placed at the middle section's horizontal centre and at half the left
        // piece's height.
        PlayAt(kSoundMenuToggleMisc,
               static_cast<float>(bar.x + bar.leftWidth) + static_cast<float>(bar.middleWidth) / 2.0f,
               static_cast<float>(bar.y) + static_cast<float>(bar.pieces[0]->GetHeight()) / 2.0f);
    }
    return 1;
}

int32_t Minigame::DrawHud(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    SpriteRenderer* sprites = GetScreenRenderer();
    if (alpha <= 0.0f || sprites == nullptr) return kStatusOk;
    // The HUD fades with the square of alpha, so it vanishes faster than the frame. Example: alpha
    // 0.5 gives 0.25.
    const float q = alpha * alpha;

    if (closeShown != 0) DrawButton(*sprites, device, kHudClose, kClosePosition, closeActive, q);

    // The hint button and its effects are drawn only when the screen is wider than 800 pixels.
    if (ScreenWidth() > 800 && hintShown != 0) {
        if (Texture* hint = HudTexture(kHudHint)) {
            const auto x = static_cast<float>(LayoutX() + kHintPosition.x);
            const auto y = static_cast<float>(LayoutY() + kHintPosition.y);
            const float phase = minigame_world::HintFlashPhase();
            // This gives a triangle wave over the phase: 0 gives t = 0, 0.25 gives 0.5, 0.5 peaks
            // at 1, and 1 returns to 0. A phase above 1 makes t negative, which skips the glow and
            // the flash passes.
            float t = phase / 0.5f;
            if (t > 1.0f) t = 2.0f - t;
            if (t > 0.0f) {
                // s rises over the first half of t and then holds at 1. Example: t = 0.25 gives s
                // = 0.5, and the glow is q × s × 0.6.
                const float s = t >= 0.5f ? 1.0f : t / 0.5f;
                const float glow = q * s * 0.6f;
                const auto cx = static_cast<float>(LayoutX() + kHintPosition.x + hint->GetWidth() / 2);
                const auto cy = static_cast<float>(LayoutY() + kHintPosition.y + hint->GetHeight() / 2);
                const float size = 1.4f * std::max(Width(hint), Height(hint));
                // Two glow layers turn in opposite directions as the phase advances. They use
                // different tints and different fixed animation arguments, each sized at 1.4 times
                // the hint's larger side and centred on the button.
                sprites->DrawAnimSprite(device, 3, cx, cy, size, kQuarterTurn * phase + 0.55f * kQuarterTurn,
                                        g_FlyGlowAnimation, 0.3f, 255, 220, 0, 0, glow);
                sprites->DrawAnimSprite(device, 3, cx, cy, size, -kQuarterTurn * phase, g_FlyGlowAnimation, 0.8f,
                                        255, 147, 50, 0, glow);
            }
            // The button is drawn after the glow so it sits on top of it.
            DrawNatural(*sprites, device, 0, x, y, hint, q);
            const float timer = minigame_world::HintRechargeTimer();
            // A timer at or below zero means the hint is ready. Then hovering adds one additive
            // pass, and the flash adds two more scaled by t.
            if (timer <= 0.0f) {
                if (hintActive != 0) DrawNatural(*sprites, device, 3, x, y, hint, q);
                if (t > 0.0f) {
                    DrawNatural(*sprites, device, 3, x, y, hint, q * t);
                    DrawNatural(*sprites, device, 3, x, y, hint, q * t);
                }
            } else if (g_Application != nullptr) {
                const float duration = minigame_world::HintRechargeDuration();
                // This is the elapsed share of the recharge. Example: a duration of 20 with a
                // timer of 5 gives 0.75. A duration of zero gives 0 instead of dividing by it.
                const float fraction = duration != 0.0f ? 1.0f - timer / duration : 0.0f;
                const SpriteSheetAnimation* recharge =
                    g_Application->GetAnimationManager().GetAnimation(g_HintRechargeAnimation);
                if (recharge != nullptr) {
                    // The share is passed as DrawAnimImage's progress argument, the same way
                    // DrawSolvedEffect passes its fraction.
                    sprites->DrawAnimImage(device, 0, static_cast<float>(LayoutX() + kRechargePosition.x),
                                           static_cast<float>(LayoutY() + kRechargePosition.y),
                                           static_cast<float>(recharge->GetFrameWidth()),
                                           static_cast<float>(recharge->GetFrameHeight()), g_HintRechargeAnimation,
                                           fraction, 255, 255, 255, q, 0);
                }
            }
        }
    }

    if (rulesShown != 0) DrawButton(*sprites, device, kHudRules, kRulesPosition, rulesActive, q);

    SkipBarLayout bar;
    // The skip bar is hidden during a replay and is laid out with the drawing limit, not the
    // hit-test limit.
    if (!InReplay() && skipBarShown != 0 && LayoutSkipBar(kSkipLabelDrawLimit, &bar)) {
        auto pieces = [&](int32_t blend) {
            const auto x = static_cast<float>(bar.x);
            const auto y = static_cast<float>(bar.y);
            DrawNatural(*sprites, device, blend, x, y, bar.pieces[0], q);
            // Only the middle piece is stretched, to the label's width. The end pieces keep their
            // natural size.
            sprites->DrawImage(device, blend, x + static_cast<float>(bar.leftWidth), y,
                               static_cast<float>(bar.middleWidth), Height(bar.pieces[1]), bar.pieces[1], 255, 255,
                               255, q, 0);
            DrawNatural(*sprites, device, blend, x + static_cast<float>(bar.leftWidth + bar.middleWidth), y,
                        bar.pieces[2], q);
        };
        pieces(0);
        const int32_t total = bar.leftWidth + bar.middleWidth + bar.rightWidth;
        // The label position is the whole bar's horizontal midpoint, using integer halving (a
        // total of 91 gives 45), and 2 pixels above the left piece's vertical middle.
        const auto labelX = static_cast<float>(bar.x + total / 2);
        const float labelY = static_cast<float>(bar.y + bar.pieces[0]->GetHeight() / 2) - 2.0f;
        if (g_Application != nullptr) {
            g_Application->GetFontManager().DrawTextSmoothImmediate(kSkipFont, 0, labelX, labelY, bar.label,
                                                                    0xFFFFFF, q, 1, 1, bar.scale);
        }
        // The hover pass repeats all three pieces additively after the label, so it also brightens
        // over the text.
        if (skipBarActive != 0) pieces(3);
    }
    return kStatusOk;
}

int32_t Minigame::DrawFrame(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    SpriteRenderer* sprites = GetScreenRenderer();
    if (alpha <= 0.0f || sprites == nullptr) return kStatusOk;
    // Screens 801 pixels wide or more get 12 pieces, and narrower ones get 8.
    const int32_t pieces = ScreenWidth() >= 801 ? 12 : 8;
    for (int32_t i = 0; i < pieces; ++i) {
        const bool wide = i >= 8;
        // Pieces 9 to 12 are placed from a centred 1024 x 768 origin. Example: for a width of 1280
        // the origin x is 128, so piece 11 at -128 lands at x = 0. The frame uses alpha unsquared.
        const int32_t originX = wide ? (ScreenWidth() - 1024) / 2 : LayoutX();
        const int32_t originY = wide ? (ScreenHeight() - 768) / 2 : LayoutY();
        // Piece i uses HUD image kHudBorderFirst + i, so the frame images must be registered
        // consecutively.
        DrawNatural(*sprites, device, 0, static_cast<float>(originX + kBorderPositions[i].x),
                    static_cast<float>(originY + kBorderPositions[i].y), HudTexture(kHudBorderFirst + i), alpha);
    }
    return kStatusOk;
}

int32_t Minigame::DrawFadeOverlay(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    SpriteRenderer* sprites = GetScreenRenderer();
    // The black overlay is drawn only for alpha strictly between 0 and 1; at 0 and at 1 or above
    // nothing is drawn. These and the other early exits still return kStatusOk; only a null device
    // fails.
    if (alpha <= 0.0f || alpha >= 1.0f || sprites == nullptr || g_Application == nullptr) return kStatusOk;
    Texture* black = g_Application->GetTextureManager().GetTexture(g_BlackOverlayTexture);
    if (black == nullptr) return kStatusOk;
    sprites->DrawImage(device, 0, 0.0f, 0.0f, static_cast<float>(ScreenWidth()), static_cast<float>(ScreenHeight()),
                       black, 255, 255, 255, alpha, 0);
    return kStatusOk;
}

int32_t Minigame::DrawSolvedEffect(float fraction, float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    SpriteRenderer* sprites = GetScreenRenderer();
    // The solved animation plays additively over the board rectangle, and only while fraction is
    // in [0, 1) and alpha is positive.
    if (fraction < 0.0f || fraction >= 1.0f || alpha <= 0.0f || sprites == nullptr) return kStatusOk;
    sprites->DrawAnimImage(device, 3, static_cast<float>(BoardOriginX()), static_cast<float>(BoardOriginY()),
                           static_cast<float>(kBoardWidth), static_cast<float>(kBoardHeight), g_SolvedEffectAnimation,
                           fraction, 255, 255, 255, alpha, 0);
    return kStatusOk;
}
