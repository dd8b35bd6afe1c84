/*
 * Implements the base screen: a fade driven by Update, the alphas derived from it, the backdrop,
 * input routing and sparks. Update advances opacity at one unit per unit of step, in or out. It
 * then derives the backdrop alpha, the panel alpha and the spark alpha factor from that opacity.
 * DrawBackdrop either draws a full background or draws a veil plus a scroll whose roll, size,
 * brightness and unrolling follow the opacity thresholds 0.2, 0.45 and 0.7. RenderSecondPass draws
 * the backdrop, then the panels, then the sparks on top. Input handlers forward events to the
 * panels, in list order, only during the active phase.
 */
#include "flow/screen.h"

#include <cmath>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "flow/menu_frame.h"
#include "flow/screen_manager.h"
#include "gui/control.h"
#include "gui/gui_manager.h"
#include "gui/mouse_cursor.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "sound/sound_ids.h"

namespace {

// Opacity thresholds: the backdrop reaches full alpha at 0.2, the scroll finishes rolling upright
// at 0.45, and the panels start to appear after 0.7.
constexpr float kTwoPi = 6.2831855f;
constexpr float kFadeRate = 1.0f;
constexpr float kBackdropThreshold = 0.2f;
constexpr float kRollThreshold = 0.45f;
constexpr float kPanelThreshold = 0.7f;
constexpr uint16_t kEscapeKey = 27;

// Indexed by scroll style, then by image: 0 middle, 1 left end, 2 right end, 3 blurred left end, 4
// blurred right end.
constexpr const char* kScrollImages[3][5] = {
    {"data\\menu_win\\small.png", "data\\menu_win\\small_left.png", "data\\menu_win\\small_right.png",
     "data\\menu_win\\small_left_blur.png", "data\\menu_win\\small_right_blur.png"},
    {"data\\menu_win\\medium.png", "data\\menu_win\\medium_left.png", "data\\menu_win\\medium_right.png",
     "data\\menu_win\\medium_left_blur.png", "data\\menu_win\\medium_right_blur.png"},
    {"data\\menu_win\\big.png", "data\\menu_win\\big_left.png", "data\\menu_win\\big_right.png",
     "data\\menu_win\\big_left_blur.png", "data\\menu_win\\big_right_blur.png"},
};
constexpr const char* kRollImage = "data\\menu_win\\roll.png";

Texture* FindTexture(const char* name) {
    return g_Application != nullptr ? g_Application->GetTextureManager().FindTexture(name) : nullptr;
}

// An index with no control, such as -1, gives null, and callers skip it.
Control* PanelControl(int32_t index) {
    return g_Application != nullptr ? g_Application->GetGuiManager().GetControl(index) : nullptr;
}

// Offers an event to the panels in list order until one takes it.
template <typename Offer>
int32_t OfferToPanels(const std::vector<int32_t>& panels, Offer offer) {
    // The first panel whose handler returns a non-null control takes the event. The result is
    // kStatusOk whether or not any panel took it.
    for (int32_t index : panels) {
        Control* panel = PanelControl(index);
        if (panel != nullptr && offer(*panel) != nullptr) break;
    }
    return kStatusOk;
}

void PlayMenuSound(WellKnownSound sound) {
    // Every menu sound is played from the same fixed position, (400, 300).
    if (g_Application != nullptr) g_Application->PlaySound(g_SoundIds[sound], Vector3(400.0f, 300.0f, 0.0f));
}

}  // namespace

// ---- SparkParticle ----------------------------------------------------------------------------

SparkParticle::SparkParticle(const Vector3& where, float sparkSize, int32_t randomMotion)
    : size(sparkSize), position(where), angle(RandomFloat(kTwoPi)) {
    // Without random motion the spark keeps only its random starting angle: it has no growth, spin
    // or drift.
    if (randomMotion == 0) return;
    // The growth rate falls in 0.2..0.45 and the spin rate in 0.5 either way. The drift is a fixed
    // speed of 40 in a random direction.
    scaleRate = 0.2f + RandomFloat(0.25f);
    angularSpeed = RandomFloat(0.5f);
    if (RandomInt(2) == 0) angularSpeed = -angularSpeed;
    const float direction = RandomFloat(kTwoPi);
    velocity = Vector3(40.0f * std::cos(direction), 40.0f * std::sin(direction), 0.0f);
}

int32_t SparkParticle::Update(float step, gfx::Device* /*device*/) {
    // A zero step, as in Activate's Update(0), leaves the spark unmarked as moving, so flicker
    // does not randomise its frame.
    moving = step > 0.0f ? 1 : 0;
    alpha = std::fmin(std::fmax(alpha + step * alphaRate, 0.0f), 1.0f);
    // With the default lifeRate of 0.5, life passes 1 once the total step exceeds 2. It is then
    // capped at 1 and the spark is marked finished.
    life += step * lifeRate;
    if (life > 1.0f) {
        life = 1.0f;
        finished = 1;
    }
    scale += step * scaleRate;
    position = position + velocity * step;
    angle += step * angularSpeed;
    return kStatusOk;
}

int32_t SparkParticle::Draw(gfx::Device* device) {
    if (finished != 0 || device == nullptr || g_ScreenManager == nullptr) return kStatusFail;
    // A flickering, moving spark shows a random animation frame; otherwise the frame follows its
    // life.
    const float t = flicker != 0 && moving != 0 ? RandomFloat(1.0f) : life;
    return g_ScreenManager->QueueAnimSprite(
        device, blendFlag != 0 ? 0 : 3, position.x, position.y, size * scale, angle, animation, t,
        static_cast<uint8_t>(red * 255.0f), static_cast<uint8_t>(green * 255.0f),
        static_cast<uint8_t>(blue * 255.0f), 0, alpha * alphaFactor);
}

// ---- Screen -------------------------------------------------------------------------------------

Screen::Screen() {
    panels.reserve(10);
    sparks.reserve(100);
    if (g_Application == nullptr) return;
    veilTexture = g_Application->GetTextureManager().FindByName("black01.bmp");
    // Integer halves, so a 799-pixel-wide window gives a centre x of 399.
    centre = Vector3(static_cast<float>(g_Application->GetWidth() / 2),
                     static_cast<float>(g_Application->GetHeight() / 2), 0.0f);
    // Reports a pointer position off the window's top-left to the GUI before any of this screen's
    // panels are shown.
    g_Application->GetGuiManager().OnMouseMove(-100, -100);
}

Screen::Screen(int32_t screenId) : Screen() {
    id = screenId;
}

Screen::~Screen() {
    for (int32_t index : panels) {
        if (Control* panel = PanelControl(index)) panel->SetVisible(0);
    }
}

int32_t Screen::Layout() {
    if (g_Application == nullptr) return kStatusOk;
    const int32_t width = g_Application->GetWidth();
    const int32_t height = g_Application->GetHeight();
    centre = Vector3(static_cast<float>(width / 2), static_cast<float>(height / 2), 0.0f);
    for (int32_t index : panels) {
        if (Control* panel = PanelControl(index)) {
            // Integer centring: a 300-wide panel in an 800-wide window gets x 250.
            panel->SetX((width - panel->GetWidth()) / 2);
            panel->SetY((height - panel->GetHeight()) / 2);
        }
    }
    return kStatusOk;
}

int32_t Screen::CreatePanels() {
    return kStatusOk;
}

int32_t Screen::Activate() {
    // The panels are created here rather than in the constructor, so a derived class's
    // CreatePanels override is the one that runs.
    CreatePanels();
    int32_t x = 0;
    int32_t y = 0;
    if (g_Application != nullptr) {
        x = g_Application->GetMouseCursor().GetX();
        y = g_Application->GetMouseCursor().GetY();
    }
    for (int32_t index : panels) {
        if (Control* panel = PanelControl(index)) {
            panel->SetVisible(1);
            // Each panel learns the current cursor position as it is shown.
            panel->OnMouseMove(x, y);
        }
    }
    // A zero step computes the alphas for the current opacity without advancing the fade.
    return Update(0.0f, g_Application != nullptr ? g_Application->GetDevice() : nullptr);
}

int32_t Screen::SetBackground(int32_t texture) {
    backgroundTexture = texture;
    Texture* image =
        g_Application != nullptr ? g_Application->GetTextureManager().GetTexture(texture) : nullptr;
    if (image == nullptr) {
        // An unknown texture leaves no background, and DrawBackdrop then draws nothing for an
        // opaque screen.
        backgroundTexture = -1;
        return kStatusOk;
    }
    // The image is loaded first so that its reported size is available.
    image->EnsureLoaded();
    backgroundWidth = static_cast<float>(image->GetWidth());
    backgroundHeight = static_cast<float>(image->GetHeight());
    return kStatusOk;
}

float Screen::PanelAlphaFor(float alpha) {
    if (alpha < kBackdropThreshold || alpha <= kPanelThreshold) return 0.0f;
    // For example, opacity 0.85 gives (0.85 - 0.7) / 0.3 = 0.5.
    return (alpha - kPanelThreshold) / (1.0f - kPanelThreshold);
}

int32_t Screen::Update(float step, gfx::Device* device) {
    switch (phase) {
        case kPhaseFadingIn:
            opacity += kFadeRate * step;
            if (opacity >= 1.0f) {
                opacity = 1.0f;
                phase = kPhaseActive;
            }
            break;
        case kPhaseActive:
            opacity = 1.0f;
            break;
        case kPhaseFadingOut:
            // previousPhase still holds the phase from the last update, so the closing sound plays
            // once, on the first fading-out update, and only for a non-opaque screen.
            if (opaque == 0 && previousPhase != kPhaseFadingOut) PlayMenuSound(kSoundMenuRollClose);
            opacity -= kFadeRate * step;
            if (opacity <= 0.0f) {
                opacity = 0.0f;
                // The phase stays fading out; closed is the signal that the screen has finished.
                closed = 1;
            }
            break;
        default:
            break;
    }
    previousPhase = phase;
    // The backdrop ramps over the first fifth of the fade: opacity 0.1 gives 0.5.
    backdropAlpha = opacity >= kBackdropThreshold ? 1.0f : opacity / kBackdropThreshold;
    panelAlpha = PanelAlphaFor(opacity);
    UpdateSparks(step, device);
    for (int32_t index : panels) {
        if (Control* panel = PanelControl(index)) panel->SetAlpha(panelAlpha);
    }
    return kStatusOk;
}

void Screen::UpdateSparks(float step, gfx::Device* device) {
    for (size_t i = 0; i < sparks.size();) {
        SparkParticle& spark = *sparks[i];
        spark.alphaFactor = panelAlpha;
        spark.ownerIndex = static_cast<int32_t>(i);
        spark.Update(step, device);
        // On an erase the index stays put, so the next spark, now moved into slot i, is not
        // skipped. ownerIndex is each spark's slot during this pass.
        if (spark.finished != 0) {
            sparks.erase(sparks.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void Screen::DrawSparks(gfx::Device* device) {
    for (const auto& spark : sparks) spark->Draw(device);
}

int32_t Screen::DrawBackdrop(gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    ScreenManager* renderer = g_ScreenManager;
    if (renderer == nullptr || g_Application == nullptr) return kStatusOk;
    const Vector3 p = centre + offset;
    // An opaque screen draws only its background, centred at centre plus offset and faded by the
    // backdrop alpha.
    if (opaque != 0) {
        if (Texture* background = g_Application->GetTextureManager().GetTexture(backgroundTexture)) {
            renderer->QueueImage(device, 0, p.x - backgroundWidth / 2.0f, p.y - backgroundHeight / 2.0f,
                                 backgroundWidth, backgroundHeight, background, 255, 255, 255, backdropAlpha,
                                 0);
        }
        return kStatusOk;
    }

    const float a = opacity;
    if (veil != 0) {
        // The veil covers the whole window at 0.55 of the backdrop alpha.
        renderer->QueueImage(device, 1, 0.0f, 0.0f, static_cast<float>(g_Application->GetWidth()),
                             static_cast<float>(g_Application->GetHeight()),
                             g_Application->GetTextureManager().GetTexture(veilTexture), 255, 255, 255,
                             backdropAlpha * 0.55f, 0);
    }
    constexpr float kTilt = 40.0f * 3.14159265f / 180.0f;
    // Over opacity 0..0.45 the roll alpha rises 0..1 and the tilt falls from -40 degrees to level.
    const float roll = a < kRollThreshold ? a / kRollThreshold : 1.0f;
    const float angle = a < kRollThreshold ? -kTilt * (1.0f - a / kRollThreshold) : 0.0f;
    float unroll = 1.0f;
    // The scroll stays closed below 0.2 and is fully unrolled from 0.7 on.
    if (a < kBackdropThreshold) {
        unroll = 0.0f;
    } else if (a < kPanelThreshold) {
        unroll = (a - kBackdropThreshold) / (kPanelThreshold - kBackdropThreshold);
    }
    float brightness = 1.0f;
    float size = 1.0f;
    // Size grows from 0.01 to 0.384 by opacity 0.2, restarts at 0.375 and reaches 1 at 0.45.
    // Brightness goes 0.5, 0.8, 1 at 0.2, 0.45, 0.7. For example, opacity 0.325 gives size 0.6875
    // and brightness 0.65.
    if (a < kBackdropThreshold) {
        brightness = 0.5f;
        size = 0.374f * a / kBackdropThreshold + 0.01f;
    } else if (a < kRollThreshold) {
        brightness = (a - kBackdropThreshold) * 0.3f / (kRollThreshold - kBackdropThreshold) + 0.5f;
        size = (a - kBackdropThreshold) * 0.625f / (kRollThreshold - kBackdropThreshold) + 0.375f;
    } else if (a < kPanelThreshold) {
        brightness = (a - kRollThreshold) * 0.2f / (kPanelThreshold - kRollThreshold) + 0.8f;
    }
    const auto grey = static_cast<uint8_t>(brightness * 255.0f);

    if (Texture* rolled = FindTexture(kRollImage)) {
        renderer->QueueTextureSpriteSized(device, 0, p.x, p.y, static_cast<float>(rolled->GetWidth()) * size,
                                          static_cast<float>(rolled->GetHeight()) * size, angle, rolled, grey,
                                          grey, grey, 0, backdropAlpha);
    }
    // An out-of-range style falls back to the small scroll.
    const int32_t style = scrollStyle >= 0 && scrollStyle < 3 ? scrollStyle : 0;
    // The blurred ends are used only while the scroll is unrolling.
    const bool blurred = unroll < 1.0f && a >= kBackdropThreshold;
    Texture* middle = FindTexture(kScrollImages[style][0]);
    Texture* left = FindTexture(kScrollImages[style][blurred ? 3 : 1]);
    Texture* right = FindTexture(kScrollImages[style][blurred ? 4 : 2]);
    // Without all three scroll images only the veil and rolled image are drawn, and the result is
    // still kStatusOk.
    if (middle == nullptr || left == nullptr || right == nullptr || middle->GetWidth() <= 0) return kStatusOk;

    float fullWidth = static_cast<float>(middle->GetWidth());
    // A positive scrollWidth narrower than the image limits how far the scroll opens.
    if (scrollWidth > 0.0f && scrollWidth < fullWidth) fullWidth = scrollWidth;
    const float endHalf = static_cast<float>(left->GetWidth() + right->GetWidth()) / 2.0f;
    // Visible width runs from the ends' half-width up to the full width. With a 400-wide middle,
    // 40-wide ends and unroll 0.5, visible is 220, h is 0.275 and the middle's texture span is
    // 0.225..0.775.
    const float visible = (fullWidth - endHalf) * unroll + endHalf;
    const float h = visible / fullWidth / 2.0f;
    renderer->QueueSpriteSection(device, 0, p.x, p.y, visible * size,
                                 static_cast<float>(middle->GetHeight()) * size, 0.5f - h, 0.5f + h, angle,
                                 middle, grey, grey, grey, 0, roll * roll);
    // The ends sit half the visible width out from the centre along the tilt.
    const Vector3 d = Vector3(std::cos(angle), std::sin(angle), 0.0f) * (visible / 2.0f * size);
    renderer->QueueTextureSpriteSized(
        device, 0, p.x - d.x, p.y - d.y, static_cast<float>(left->GetWidth()) * size,
        static_cast<float>(left->GetHeight()) * size, angle, left, grey, grey, grey, 1, roll);
    renderer->QueueTextureSpriteSized(
        device, 0, p.x + d.x, p.y + d.y, static_cast<float>(right->GetWidth()) * size,
        static_cast<float>(right->GetHeight()) * size, angle, right, grey, grey, grey, 1, roll);
    return kStatusOk;
}

int32_t Screen::RenderSecondPass(gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    DrawBackdrop(device);
    const uint32_t time = g_Application != nullptr ? g_Application->GetTime() : 0;
    for (int32_t index : panels) {
        if (Control* panel = PanelControl(index)) panel->Render(time, device);
    }
    DrawSparks(device);
    return kStatusOk;
}

int32_t Screen::RenderFirstPass(gfx::Device* device) {
    return device == nullptr ? kStatusFail : kStatusOk;
}

int32_t Screen::OnKeyDown(uint16_t key) {
    if (phase != kPhaseActive) return kStatusFail;
    if (key == kEscapeKey) {
        if (escapeControl == -1) {
            // With no Escape control, Escape starts the fade out; Escape is never offered to the
            // panels.
            phase = kPhaseFadingOut;
            return kStatusOk;
        }
        for (int32_t index : panels) {
            Control* panel = PanelControl(index);
            if (panel == nullptr) continue;
            // Only the first matching child, in panel order, is pressed. The result is kStatusOk
            // even when none is found.
            if (Control* target = panel->FindChildById(escapeControl)) {
                target->SimulatePress();
                break;
            }
        }
        return kStatusOk;
    }
    return OfferToPanels(panels, [&](Control& panel) { return panel.OnKeyDown(key); });
}

int32_t Screen::OnKeyUp(uint16_t key) {
    if (phase != kPhaseActive) return kStatusFail;
    return OfferToPanels(panels, [&](Control& panel) { return panel.OnKeyUp(key); });
}

int32_t Screen::OnChar(uint8_t character) {
    if (phase != kPhaseActive) return kStatusFail;
    return OfferToPanels(panels, [&](Control& panel) { return panel.OnChar(character); });
}

int32_t Screen::OnMouseDown(int32_t x, int32_t y, int32_t flags) {
    if (phase != kPhaseActive) return kStatusFail;
    return OfferToPanels(panels, [&](Control& panel) { return panel.OnMouseDown(x, y, flags); });
}

int32_t Screen::OnMouseUp(int32_t x, int32_t y, int32_t flags) {
    if (phase != kPhaseActive) return kStatusFail;
    return OfferToPanels(panels, [&](Control& panel) { return panel.OnMouseUp(x, y, flags); });
}

// The movement deltas are ignored; panels receive only the position.
int32_t Screen::OnMouseMove(int32_t x, int32_t y, int32_t /*dx*/, int32_t /*dy*/) {
    if (phase != kPhaseActive) return kStatusFail;
    return OfferToPanels(panels, [&](Control& panel) { return panel.OnMouseMove(x, y); });
}

int32_t Screen::AddSpark(std::unique_ptr<SparkParticle> spark) {
    if (spark == nullptr) return -1;
    sparks.push_back(std::move(spark));
    return static_cast<int32_t>(sparks.size()) - 1;
}

int32_t Screen::InsertSpark(std::unique_ptr<SparkParticle> spark, int32_t index) {
    if (spark == nullptr) return -1;
    const int32_t count = static_cast<int32_t>(sparks.size());
    // The index is clamped into 0..size: -5 gives 0, and 99 with 3 sparks gives 3.
    const int32_t at = index < 0 ? 0 : (index >= count ? count : index);
    sparks.insert(sparks.begin() + at, std::move(spark));
    return at;
}

void Screen::SetBackdropAlpha(float alpha) {
    const float before = backdropAlpha;
    backdropAlpha = alpha;
    // The pointer is taken only when the alpha crosses 0.5 upwards: 0.4 to 0.6 takes it, 0.6 to
    // 0.9 does not.
    if (before < 0.5f && backdropAlpha >= 0.5f) TakePointer();
}

void Screen::TakePointer() {
    int32_t x = 0;
    int32_t y = 0;
    MenuCursor(&x, &y);
    // The move reaches the panels only in the active phase.
    OnMouseMove(x, y, 0, 0);
}

void Screen::CompleteOpening() {
    opacity = 1.0f;
    // The phase is made active before TakePointer so that its mouse move passes the active check
    // and reaches the panels.
    phase = kPhaseActive;
    TakePointer();
    ReleaseDeviceBuffers();
}
