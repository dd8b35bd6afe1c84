// The inventory on the screen: the models placed in the slots and beside the pointer, the panel
// with its tab, the items in their slots, their glows, flights and hover labels, and the held item.
#include <algorithm>
#include <cmath>

#include "core/application.h"
#include "core/status.h"
#include "gui/mouse_cursor.h"
#include "image/texture.h"
#include "leveldata/inventory.h"
#include "leveldata/panel_drawing.h"
#include "leveldata/screen_queries.h"
#include "leveldata/well_known_assets.h"
#include "leveldata/world_services.h"
#include "render/scene_frame.h"
#include "render/sprite_renderer.h"

namespace {

// A quarter turn; glow phases count in these units, so phase 1 turns a glow by 90 degrees.
constexpr float kHalfPi = 1.57079632679489661923f;
// On-screen radius of a model in a slot and of the held item's model, in pixels.
constexpr float kSlotModelRadius = 29.0f;
// Smaller than the 29-pixel slot radius, so the held model looks slightly smaller than in its
// slot.
constexpr float kCursorModelRadius = 25.0f;
// Half a slot: its images are drawn from the centre minus this.
constexpr float kSlotHalf = 35.0f;
// Offsets from the pointer of the held item's picture and model, and of their shadow.
constexpr float kCursorItemX = 40.0f;
constexpr float kCursorItemY = 54.0f;
// The held item's shadow is 2 pixels off, while slot pictures and models use 3.
constexpr float kShadowOffset = 2.0f;
// Size argument of the held item's picture.
constexpr float kCursorPictureSize = 22.0f;
// The tab's corner from the panel's.
constexpr float kTabX = 5.0f;
constexpr float kTabY = 54.0f;

// The definition of that name in the world's inventory; null when none.
const InventoryObject* WorldDefinition(const std::string& name) {
    if (g_WorldServices == nullptr) return nullptr;
    return g_WorldServices->GetInventoryObject(g_WorldServices->FindInventoryObjectIndex(name.c_str()));
}

// The two turning additive glows of a blinking item or a pulsing tab, centred on (x, y): phase in
// quarter turns, size as the sprite renderer takes it.
void DrawGlowPair(SpriteRenderer* sprites, gfx::Device* device, float x, float y, float size, float phase,
                  float alpha) {
    // Two glows turning in opposite directions: at phase 1 the first sits at 1.55 quarter turns
    // and the second at -1. The second-to-last numbers give one a yellow tint (255, 220, 0) and
    // the other an orange one (255, 147, 50).
    if (sprites == nullptr || g_FlyGlowAnimation < 0) return;
    sprites->DrawAnimSprite(device, 3, x, y, size, kHalfPi * phase + 0.55f * kHalfPi, g_FlyGlowAnimation,
                            0.3f, 255, 220, 0, 0, alpha);
    sprites->DrawAnimSprite(device, 3, x, y, size, -kHalfPi * phase, g_FlyGlowAnimation, 0.8f, 255, 147, 50,
                            0, alpha);
}

// A triangle wave over one unit of phase: 0 at the ends, 1 in the middle; the glow's strength
// f(p) = p / 0.5 below 0.5, else 1.
float Triangle(float phase) {
    // Fractional part doubled and folded back: phase 2.3 gives 0.6, phase 2.8 gives 1.6, folded to
    // 0.4. Whole phases give 0.
    float p = (phase - std::floor(phase)) / 0.5f;
    if (p > 1.0f) p = 2.0f - p;
    return p;
}
float GlowStrength(float p) {
    // The glow reaches full strength at the triangle's half way: p = 0.25 gives 0.5, any p from
    // 0.5 up gives 1.
    return p < 0.5f ? p / 0.5f : 1.0f;
}

// A picture with its black shadow 2 or 3 pixels down and right.
void DrawPictureWithShadow(SpriteRenderer* sprites, gfx::Device* device, int32_t picture, float x, float y,
                           float shadowOffset, float size, float angle, float time, float alpha) {
    // The black shadow goes first so the picture covers it. Both positions are rounded to whole
    // pixels.
    if (sprites == nullptr || picture < 0) return;
    sprites->DrawAnimSprite(device, 0, RoundToNearest(x + shadowOffset), RoundToNearest(y + shadowOffset),
                            size, angle, picture, time, 0, 0, 0, 0, alpha);
    sprites->DrawAnimSprite(device, 0, RoundToNearest(x), RoundToNearest(y), size, angle, picture, time, 255,
                            255, 255, 0, alpha);
}

}  // namespace

// ---- Layout ---------------------------------------------------------------------------------------

int32_t InventoryItem::UpdateLayout() {
    // Reset first so that a missing definition or model leaves identity matrices, which later
    // draws rely on.
    ModelMatrix = IdentityMatrix();
    ShadowMatrix = IdentityMatrix();
    TransformModelMatrix = IdentityMatrix();
    TransformShadowMatrix = IdentityMatrix();
    const Vector3 spin(SpinAngleX, SpinAngleY, SpinAngleZ);
    const auto place = [&](const InventoryObject& definition, Matrix4& model, Matrix4& shadow) {
        const SceneFrame* scene = SceneByHandle(definition.Model);
        if (scene == nullptr) return;
        const Vector3 base(definition.BaseAngleX, definition.BaseAngleY, definition.BaseAngleZ);
        // The slot centre is truncated to whole pixels. The shadow uses the same pose, base angles
        // and spin, 3 pixels down and right.
        model = PlaceModelAtScreenPoint(scene, AnimationTime, std::trunc(SlotCentre.x),
                                        std::trunc(SlotCentre.y), kSlotModelRadius, base, spin);
        shadow = PlaceModelAtScreenPoint(scene, AnimationTime, std::trunc(SlotCentre.x + 3.0f),
                                         std::trunc(SlotCentre.y + 3.0f), kSlotModelRadius, base, spin);
    };
    const InventoryObject* definition = GetDefinition();
    if (definition == nullptr) return kStatusOk;
    place(*definition, ModelMatrix, ShadowMatrix);
    // Only while flights run towards a new kind: that kind is posed in the same slot with this
    // item's spin and animation time.
    if (InTransform()) {
        if (const InventoryObject* next = WorldDefinition(NameOverride))
            place(*next, TransformModelMatrix, TransformShadowMatrix);
    }
    return kStatusOk;
}

int32_t InventoryItem::RefreshLayout() {
    UpdateLayout();
    // Each flight's end point follows the slot, so the flights must be re-posed after the layout
    // changes.
    for (const auto& flight : Flights) flight->UpdateTargetTransform();
    return kStatusOk;
}

int32_t InventoryItem::PlaceModelAt(float x, float y) {
    // Identity unless the definition has a loaded cursor model. Unlike the slot, the pointer
    // position is not truncated.
    CursorModelMatrix = IdentityMatrix();
    CursorShadowMatrix = IdentityMatrix();
    const InventoryObject* definition = GetDefinition();
    if (definition == nullptr) return kStatusOk;
    const SceneFrame* scene = SceneByHandle(definition->CursorModel);
    if (scene == nullptr) return kStatusOk;
    const Vector3 base(definition->BaseAngleX, definition->BaseAngleY, definition->BaseAngleZ);
    const Vector3 spin(SpinAngleX, SpinAngleY, SpinAngleZ);
    CursorModelMatrix = PlaceModelAtScreenPoint(scene, AnimationTime, x + kCursorItemX, y + kCursorItemY,
                                                kCursorModelRadius, base, spin);
    CursorShadowMatrix =
        PlaceModelAtScreenPoint(scene, AnimationTime, x + kCursorItemX + kShadowOffset,
                                y + kCursorItemY + kShadowOffset, kCursorModelRadius, base, spin);
    return kStatusOk;
}

// ---- Item drawing ---------------------------------------------------------------------------------

void InventoryItem::DrawKind(const InventoryObject& definition, float a, const Matrix4& model,
                             const Matrix4& shadow, gfx::Device* device) const {
    SpriteRenderer* sprites = GetScreenRenderer();
    // Top-left corner of the 70-pixel slot square, 35 pixels back from its centre.
    const float cornerX = SlotCentre.x - kSlotHalf;
    const float cornerY = SlotCentre.y - kSlotHalf;
    Texture* frame = TextureById(g_InventorySlotTexture);
    // The hover frame shows only at full opacity, so a kind fading in or out during a transform
    // gets none. It is checked before the held-item halving below.
    if (a >= 1.0f && Hovered != 0) DrawNatural(sprites, device, 3, cornerX, cornerY, frame, a);
    // The item the player holds stays in its slot at half opacity.
    if (g_WorldServices != nullptr && g_WorldServices->GetHeldItem() == this) a *= 0.5f;
    DrawPictureWithShadow(sprites, device, definition.Picture, SlotCentre.x, SlotCentre.y, 3.0f, -1.0f,
                          definition.BaseAngleZ + SpinAngleZ, AnimationTime, a);
    // The model is always drawn at full opacity. Instead the slot frame is laid over it at 1 - a,
    // e.g. 0.5 for a held item, which dims it; at a = 1 the cover is invisible.
    if (a > 0.0f) {
        DrawPlacedModel(device, SceneByHandle(definition.Model), AnimationTime, model, shadow, 1.0f,
                        definition.GlowLevel);
        DrawNatural(sprites, device, 0, cornerX, cornerY, frame, 1.0f - a);
    }
}

int32_t InventoryItem::DrawItem(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    const InventoryObject* definition = GetDefinition();
    if (definition == nullptr) return kStatusOk;
    // The own kind fades by OwnAlpha and the new kind is drawn over it by NewAlpha, a crossfade
    // between the two.
    DrawKind(*definition, alpha * OwnAlpha, ModelMatrix, ShadowMatrix, device);
    if (InTransform()) {
        if (const InventoryObject* next = WorldDefinition(NameOverride))
            DrawKind(*next, alpha * NewAlpha, TransformModelMatrix, TransformShadowMatrix, device);
    }
    return kStatusOk;
}

int32_t InventoryItem::DrawBlink(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (GetDefinition() == nullptr) return kStatusOk;
    const float a = alpha * OwnAlpha;
    // These negated tests also stop on NaN.
    if (!(BlinkTimer > 0.0f) || !(a > 0.0f)) return kStatusOk;
    // The timer drives both the strength and the turn: 1.25 seconds left gives p = 0.5 and full
    // strength (glow opacity 0.6 * a); 1.1 gives p = 0.2, strength 0.4, opacity 0.24 * a. At whole
    // seconds nothing is drawn.
    const float p = Triangle(BlinkTimer);
    if (p <= 0.0f) return kStatusOk;
    DrawGlowPair(GetScreenRenderer(), device, std::trunc(SlotCentre.x), std::trunc(SlotCentre.y),
                 1.4f * Inventory::kSlotSize, BlinkTimer, 0.6f * GlowStrength(p) * a);
    return kStatusOk;
}

int32_t InventoryItem::DrawFlyAnimations(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    for (const auto& flight : Flights) flight->Draw(alpha, device);
    return kStatusOk;
}

int32_t InventoryItem::DrawLabel(float alpha, SpriteRenderer* target) {
    if (target == nullptr) return kStatusFail;
    const InventoryObject* definition = GetDefinition();
    // Hidden while the label has faded out and during a transform as the own kind fades.
    const float a = alpha * LabelAlpha * OwnAlpha;
    if (definition == nullptr || definition->DisplayText.empty() || !(a > 0.0f)) return kStatusOk;
    // 56 pixels below the centre: 21 pixels under the slot's bottom edge.
    DrawHoverLabel(target, definition->DisplayText, RoundToNearest(SlotCentre.x),
                   RoundToNearest(SlotCentre.y + 56.0f), a);
    return kStatusOk;
}

int32_t InventoryItem::DrawAtCursor(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    const InventoryObject* definition = GetDefinition();
    if (definition == nullptr || g_Application == nullptr) return kStatusOk;
    const MouseCursor& cursor = g_Application->GetMouseCursor();
    const float cx = static_cast<float>(cursor.GetX());
    const float cy = static_cast<float>(cursor.GetY());
    SpriteRenderer* sprites = GetScreenRenderer();
    // The held item's background sits with its corner at the pointer, the picture and model 40 and
    // 54 pixels further.
    DrawNatural(sprites, device, 0, RoundToNearest(cx), RoundToNearest(cy),
                TextureById(g_HeldItemBackgroundTexture), alpha);
    DrawPictureWithShadow(sprites, device, definition->CursorPicture, cx + kCursorItemX, cy + kCursorItemY,
                          kShadowOffset, kCursorPictureSize, definition->BaseAngleZ + SpinAngleZ,
                          AnimationTime, alpha);
    // The matrices come from PlaceModelAt, not from here: it must have been called with the
    // current pointer position, or the model is drawn where it was last placed.
    DrawPlacedModel(device, SceneByHandle(definition->CursorModel), AnimationTime, CursorModelMatrix,
                    CursorShadowMatrix, alpha, definition->GlowLevel);
    return kStatusOk;
}

// ---- Panel drawing --------------------------------------------------------------------------------

int32_t Inventory::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    SpriteRenderer* sprites = GetScreenRenderer();
    // The background and tab are drawn at full opacity whatever alpha is given; only the items use
    // it.
    DrawNatural(sprites, device, 0, Position.x, Position.y, TextureById(g_InventoryBackgroundTexture), 1.0f);

    if (Texture* tab = TextureById(g_InventoryTabTexture)) {
        const float x = Position.x + kTabX;
        const float y = Position.y + kTabY;
        const int32_t width = tab->GetWidth();
        const int32_t height = tab->GetHeight();
        const float p = Triangle(PulsePhase);
        if (p > 0.0f) {
            const float size = 1.4f * static_cast<float>(std::max(width, height));
            // Centred on the tab using integer halves of its size, e.g. a 45-pixel width gives 22.
            // The glow is 1.4 times the tab's larger side.
            DrawGlowPair(sprites, device, x + static_cast<float>(width / 2),
                         y + static_cast<float>(height / 2), size, PulsePhase, 0.6f * GlowStrength(p));
        }
        DrawNatural(sprites, device, 0, x, y, tab, 1.0f);
        // The tab is drawn again in mode 3 at the triangle's value, brightening it in step with
        // the glow.
        if (p > 0.0f) DrawNatural(sprites, device, 3, x, y, tab, p);
    }
    // Every glow goes before any item, so no glow covers a neighbouring slot's item.
    for (const auto& item : Items) item->DrawBlink(alpha, device);
    for (const auto& item : Items) item->DrawItem(alpha, device);
    return kStatusOk;
}

int32_t Inventory::DrawFlyAnimations(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    // Flights are not part of Draw; this pass must be called on its own.
    for (const auto& item : Items) item->DrawFlyAnimations(alpha, device);
    return kStatusOk;
}

int32_t Inventory::DrawLabels(float alpha, SpriteRenderer* target) {
    if (target == nullptr) return kStatusFail;
    for (const auto& item : Items) item->DrawLabel(alpha, target);
    return kStatusOk;
}
