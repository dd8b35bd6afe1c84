/*
 * Implements the menu text button on top of ImageButton and Control. Render eases the scale down
 * and throws sparks while hovered. It then draws either the state picture as one quad or the three
 * framed pieces, followed by the caption and the focus overlay. ComputeFrameBox scales the frame
 * measures by height over the reference height, and drawing, hit testing and spark placement all
 * use it. Unlike Control, the button acts on the press: OnMouseDown clicks and fires at once, and
 * the pointer's entry plays a sound.
 */
#include "gui/animated_button.h"

#include <cmath>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "gui/gui_manager.h"
#include "gui/gui_support.h"
#include "image/font_manager.h"
#include "image/texture_manager.h"
#include "render/sprite_renderer.h"
#include "sound/sound_ids.h"

AnimatedButton::AnimatedButton(const ControlParams* params) : ImageButton(params) {
    type = kControlAnimatedButton;
    // Room for ten line copies is reserved up front.
    lines.reserve(10);
}

// The measures are kept in reference units; ComputeFrameBox multiplies them by height /
// referenceHeight.
int32_t AnimatedButton::SetTextLayout(float capWidth, float pieceHeight, float referenceHeight, float sideMargin) {
    frameCapWidth = capWidth;
    framePieceHeight = pieceHeight;
    frameReferenceHeight = referenceHeight;
    frameSideMargin = sideMargin;
    return kStatusOk;
}

int32_t AnimatedButton::SetLines(const std::vector<const char*>* newLines) {
    lines.clear();
    if (newLines != nullptr) {
        for (const char* line : *newLines) lines.emplace_back(line != nullptr ? line : "");
    }
    return kStatusOk;
}

int32_t AnimatedButton::Create() {
    RegisterPictures(true);
    // The image size is taken only when no size was given, whereas Control::Create takes it
    // whenever the device texture exists.
    if (width == 0 && height == 0) TakeImageSize(imageIndex);
    return FinishCreate();
}

// With the defaults and height 25: k = 1, side 12, cap 16, piece 56, top = ceil(absY - 15.5) =
// absY - 15, left = absX - 28, and width = button width + 56. A height of 50 doubles all the
// measures.
bool AnimatedButton::ComputeFrameBox(FrameBox* box) {
    if (!(frameReferenceHeight > 0.0f)) return false;
    const float k = static_cast<float>(height) / frameReferenceHeight;
    // frameScale keeps the last k, read through GetFrameScale.
    frameScale = k;
    box->scale = k;
    box->side = k * frameSideMargin;
    box->cap = k * frameCapWidth;
    box->pieceHeight = k * framePieceHeight;
    box->top = std::ceil(static_cast<float>(absY) - (box->pieceHeight - static_cast<float>(height)) / 2.0f);
    box->left = static_cast<float>(absX) - box->side - box->cap;
    box->width = static_cast<float>(width) + 2.0f * (box->side + box->cap);
    return true;
}

uint32_t AnimatedButton::CaptionColour() const {
    if (!enabled) return disabledColor;
    // Hovered uses pressedColor, since this button never enters the pressed state.
    if (state == kStateHovered) return pressedColor;
    return color;
}

void AnimatedButton::ThrowSparks() {
    const float factor = g_Application != nullptr ? g_Application->GetFrameFactor() : 0.0f;
    // The count grows with area. A 200 x 40 button at frame factor 1 adds 0.04 × 8000 / 400 = 0.8
    // per frame, so a spark comes every second frame; the count restarts at 0 after each spark.
    sparkAccumulator += factor * 0.04f * static_cast<float>(width) * static_cast<float>(height) / 400.0f;
    if (sparkAccumulator < 1.0f) return;
    sparkAccumulator = 0.0f;
    const float o = GetEffectiveAlpha();
    float sx = 0.0f;
    float sy = 0.0f;
    FrameBox box;
    if (framed && ComputeFrameBox(&box)) {
        sx = box.left + RandomFloat(box.width);
        sy = box.top + RandomFloat(box.pieceHeight);
    } else {
        // Unframed sparks land inside the button rectangle; framed ones land inside the wider
        // frame box.
        sx = static_cast<float>(absX + RandomInt(width));
        sy = static_cast<float>(absY + RandomInt(height));
    }
    // Spark strength is the effective alpha cubed: 0.5 gives 0.125.
    if (g_Application != nullptr) g_Application->SpawnSpark(sx, sy, o * o * o);
}

int32_t AnimatedButton::Render(uint32_t time, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (!visible) return kStatusOk;
    const float factor = g_Application != nullptr ? g_Application->GetFrameFactor() : 0.0f;
    // The scale only eases down: at frame factor 1 it loses 0.01 per frame until it reaches the
    // target.
    if (scale > targetScale) {
        scale -= factor * 0.04f / 4.0f;
        if (scale < targetScale) scale = targetScale;
    }
    if (state == kStateHovered && sparksEnabled) ThrowSparks();
    if (contentDirty) UpdateContent();
    // Without a vertex buffer, only positions are updated and the children are drawn.
    if (vertexBuffer == nullptr) {
        UpdateGeometry();
        return children.RenderAll(time, device);
    }
    if (geometryDirty) UpdateGeometry();
    const uint32_t colour = CaptionColour();
    const int32_t picture = StatePicture();
    // Preset 0 draws opaque, 1 blended.
    const int32_t preset = opaque ? 0 : 1;
    if (!framed) {
        if (gfx::Texture* texture = DeviceTextureOf(picture)) QueueBufferQuad(texture, vertexBuffer.get(), preset);
    } else if (picture >= 0) {
        FrameBox box;
        SpriteRenderer* renderer = g_Application != nullptr ? g_Application->GetScreenRenderer() : nullptr;
        if (renderer != nullptr && ComputeFrameBox(&box)) {
            const float opacity = GetEffectiveAlpha();
            const float ax = static_cast<float>(absX);
            // The left cap ends and the middle starts at absX + 1 - side. The middle spans width +
            // 2 × side, and the right cap starts at absX + 1 + side + width.
            if (Texture* left = TextureOf(picture)) {
                renderer->QueueImage(device, preset, ax + 1.0f - box.side - box.cap, box.top, box.cap, box.pieceHeight,
                                     left, 255, 255, 255, opacity, 0);
            }
            if (Texture* middle = TextureOf(picture + 1)) {
                renderer->QueueImagePart(device, preset, 0.95f, 1.0f, ax + 1.0f - box.side, box.top,
                                         static_cast<float>(width) + 2.0f * box.side, box.pieceHeight, middle, 255,
                                         255, 255, opacity);
            }
            if (Texture* right = TextureOf(picture + 2)) {
                renderer->QueueImage(device, preset, ax + 1.0f + box.side + static_cast<float>(width), box.top, box.cap,
                                     box.pieceHeight, right, 255, 255, 255, opacity, 0);
            }
        }
    }
    // The caption is drawn smooth only when not framed.
    DrawCaption(colour, !framed);
    if (focused) {
        if (gfx::Texture* overlay = DeviceTextureOf(focusImage)) QueueBufferQuad(overlay, vertexBuffer.get(), preset);
    }
    return children.RenderAll(time, device);
}

bool AnimatedButton::HitTest(int32_t px, int32_t py) {
    if (!framed) return ImageButton::HitTest(px, py);
    FrameBox box;
    if (!ComputeFrameBox(&box)) return false;
    const float fx = static_cast<float>(px);
    const float fy = static_cast<float>(py);
    // Outside the frame box nothing hits. Inside it, a missing state picture or piece texture
    // counts as a hit, and an unloaded texture as a miss.
    if (fx < box.left || fx >= box.left + box.width || fy < box.top || fy >= box.top + box.pieceHeight) return false;
    const int32_t picture = StatePicture();
    if (picture < 0) return true;
    const float ax = static_cast<float>(absX);
    int32_t handle = picture;
    float dx = 0.0f;
    // The x offset is taken within the piece under the pointer. The middle piece keeps dx 0, so
    // its test samples column 0 of the pointer's row.
    if (fx < ax - box.side) {
        dx = fx - (ax - box.cap - box.side);
    } else if (fx < ax + static_cast<float>(width) + box.side) {
        handle = picture + 1;
    } else {
        handle = picture + 2;
        dx = fx - (ax + static_cast<float>(width) + box.side);
    }
    const float dy = fy - box.top;
    Texture* texture = TextureOf(handle);
    if (texture == nullptr) return true;
    if (!texture->IsLoaded()) return false;
    // Offsets are divided by k to get texture pixels: at k = 2, a point 31 pixels into the left
    // cap samples column ceil(15.5) = 16.
    return texture->IsPixelOpaque(static_cast<int32_t>(std::ceil(dx / box.scale)),
                                  static_cast<int32_t>(std::ceil(dy / box.scale)));
}

Control* AnimatedButton::OnMouseMove(int32_t px, int32_t py) {
    GuiManager* manager = TheGuiManager();
    if (manager == nullptr) return nullptr;
    // While some control is pressed, or when this button is not live, the base handling applies.
    if (manager->GetPressedId() >= 0 || !IsLive()) return Control::OnMouseMove(px, py);
    // A child taking the move clears this button's hover.
    if (Control* taker = children.DispatchMouseMove(px, py)) {
        if (state != kStateNormal) {
            state = kStateNormal;
            contentDirty = 1;
        }
        return taker;
    }
    if (HitTest(px, py)) {
        ChangeCursor(cursorShape, kStateHovered);
        if (state != kStateHovered) {
            // The sound plays only on entering the hover, not on each move.
            PlayControlSound(g_SoundIds[kSoundMenuToggleMisc], static_cast<float>(px), static_cast<float>(py));
            state = kStateHovered;
            manager->SetHoveredId(id);
            contentDirty = 1;
        }
        FireMouseMove(px, py);
        return this;
    }
    ChangeCursor(-1, kStateNormal);
    if (state != kStateNormal) {
        state = kStateNormal;
        contentDirty = 1;
    }
    if (manager->GetHoveredId() == id) manager->SetHoveredId(-1);
    return nullptr;
}

Control* AnimatedButton::OnMouseDown(int32_t px, int32_t py, int32_t button) {
    GuiManager* manager = TheGuiManager();
    if (manager == nullptr) return nullptr;
    if (manager->GetPressedId() >= 0) return IsLive() ? children.DispatchMouseDown(px, py, button) : nullptr;
    if (!IsLive()) return nullptr;
    if (Control* taker = children.DispatchMouseDown(px, py, button)) {
        if (button == 0 && state != kStateNormal) {
            state = kStateNormal;
            contentDirty = 1;
        }
        return taker;
    }
    // Buttons other than the left are claimed over the button without acting.
    if (!HitTest(px, py)) return nullptr;
    if (button != 0) return this;
    // A left press hovers, focuses, plays the click sound and fires the click and mouse-down
    // callbacks at once. It sets neither the pressed state nor the manager's pressed id.
    HoverFromPress();
    SetFocus(1);
    PlayControlSound(clickSound, static_cast<float>(px), static_cast<float>(py));
    FireClick();
    FireMouseDown(0, px, py);
    return this;
}

void AnimatedButton::ReleaseOver(int32_t px, int32_t py) {
    HoverFromPress();
    FireMouseUp(0, px, py);
}

Control* AnimatedButton::OnKeyDown(uint16_t key) {
    GuiManager* manager = TheGuiManager();
    // Key 13 clicks only when the button is focused and live and no control is pressed; other keys
    // get Control's handling.
    if (key == 13 && manager != nullptr && IsLive() && focused && manager->GetPressedId() < 0) {
        PlayControlSound(clickSound, CentreX(), CentreY());
        FireClick();
        if (KeyDownCallback) KeyDownCallback(this, 13);
        return this;
    }
    return Control::OnKeyDown(key);
}

Control* AnimatedButton::OnKeyUp(uint16_t key) { return Control::OnKeyUp(key); }
