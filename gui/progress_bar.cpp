/*
 * ProgressBar draws one quad whose width is segmentWidth times the lit segment count, with u
 * running from 0 to that count, so the wrapped texture repeats once per lit segment. SetPercent
 * recomputes the count and marks the geometry dirty. AnimatedProgress keeps a full-size quad and
 * instead picks an animation frame by percent on each Render; its SetPercent moves the device
 * texture from the old frame to the new one. Both pass all input only to their children, so the
 * bar itself never takes an event.
 */
#include "gui/progress_bar.h"

#include "core/status.h"
#include "gui/gui_support.h"
#include "image/animation_manager.h"
#include "image/texture.h"

ProgressBar::ProgressBar(const ControlParams* params) : Control(params) {
    // With fewer than one segment, or no params, the bar has 10 segments. segmentWidth is the
    // width divided by the count, so 200 over 10 gives 20; Create may replace both sizes from the
    // texture.
    segments = (params != nullptr && params->Segments >= 1) ? params->Segments : 10;
    segmentWidth = width / segments;
    type = kControlProgressBar;
    quadAddressU = gfx::kAddressWrap;  // u runs to the lit segment count: the picture repeats
    focused = 0;
    focusable = 0;
    checked = 0;
    percent = -1;  // so that the first SetPercent (0) is taken
    // A call from the base constructor runs ProgressBar::SetPercent even for an AnimatedProgress,
    // because the derived part does not exist yet.
    SetPercent(0);
}

void ProgressBar::SetPercent(int32_t value) {
    if (value == percent || value < 0 || value > 100) return;
    percent = value;
    // The count truncates toward zero: 10 segments at 37 percent gives 3.7, so 3 are lit, and only
    // 100 percent lights all of them.
    litSegments = static_cast<int32_t>(static_cast<double>(segments) * percent / 100.0);
    if (litSegments > segments) litSegments = segments;
    geometryDirty = 1;
}

int32_t ProgressBar::Create() {
    if (imageIndex == -1 && !imageName.empty()) {
        imageIndex =
            FindOrAddTexture(imageName, texturePreload, textureReleaseLevel, segmentWidth, height, 1);
    }
    // Sizes come from the texture only once it has a device texture. The total width then becomes
    // segmentWidth times segments, for example 20 x 10 = 200.
    if (Texture* texture = TextureOf(imageIndex)) {
        if (texture->GetDeviceTexture() != nullptr) {
            if (segmentWidth < 1) segmentWidth = texture->GetWidth();
            width = segmentWidth * segments;
            if (height < 1) height = texture->GetHeight();
        }
    }
    // Without a vertex buffer, creation fails before any child is created.
    if (EnsureVertexBuffer() < 0) return kStatusFail;
    geometryDirty = 1;
    children.CreateAll();
    return kStatusOk;
}

int32_t ProgressBar::UpdateGeometry() {
    geometryDirty = 0;
    ComputeAbsolutePosition();
    if (vertexBuffer != nullptr) {
        const uint32_t colour = (OpacityByte(GetEffectiveAlpha()) << 24) | 0xFFFFFFu;
        const float left = static_cast<float>(absX) - 0.5f;
        const float top = static_cast<float>(absY) - 0.5f;
        // Three lit segments of 20 pixels give a quad 60 wide with u running from 0 to 3, so the
        // picture appears three times. At 0 percent the quad has zero width.
        const float lit = static_cast<float>(segmentWidth * litSegments);
        if (WriteQuad(vertexBuffer.get(), left, top, left + lit, top + static_cast<float>(height), 0.0f, 0.0f,
                      static_cast<float>(litSegments), 1.0f, colour) < 0) {
            return kStatusFail;
        }
    }
    children.UpdateAllGeometry();
    return kStatusOk;
}

// Each handler returns only a child that took the event, or nullptr.
Control* ProgressBar::OnMouseDown(int32_t x, int32_t y, int32_t button) {
    return children.DispatchMouseDown(x, y, button);
}
Control* ProgressBar::OnMouseUp(int32_t x, int32_t y, int32_t button) {
    return children.DispatchMouseUp(x, y, button);
}
Control* ProgressBar::OnMouseMove(int32_t x, int32_t y) {
    return children.DispatchMouseMove(x, y);
}
Control* ProgressBar::OnKeyDown(uint16_t key) {
    return children.DispatchKeyDown(key);
}
Control* ProgressBar::OnKeyUp(uint16_t key) {
    return children.DispatchKeyUp(key);
}
Control* ProgressBar::OnChar(uint8_t character) {
    return children.DispatchChar(character);
}

// ---- AnimatedProgress --------------------------------------------------------------------------

AnimatedProgress::AnimatedProgress(const ControlParams* params) : ProgressBar(params) {
    type = kControlAnimatedProgress;
}

int32_t AnimatedProgress::Create() {
    AnimationManager* animations = TheAnimationManager();
    // An animation already registered under the image name is reused. Otherwise a sprite-sheet
    // animation is added from that name, passing the segment count.
    if (animationIndex == -1 && !imageName.empty() && animations != nullptr) {
        animationIndex = animations->FindByName(imageName.c_str());
        if (animationIndex < 0) {
            animationIndex = animations->AddSpriteSheetAnimation(imageName.c_str(), segments, texturePreload,
                                                                 textureReleaseLevel, 0, 1, 0, 0);
        }
    }
    if (animations != nullptr) {
        gfx::Rect rect;
        Texture* frame = animations->GetFrameTexture(animationIndex, 0, &rect);
        if (frame != nullptr && frame->GetDeviceTexture() != nullptr) {
            // A missing width or height comes from frame 0's rectangle, and only once that frame
            // has a device texture.
            if (width < 1) width = rect.right - rect.left;
            if (height < 1) height = rect.bottom - rect.top;
        }
    }
    if (EnsureVertexBuffer() < 0) return kStatusFail;
    geometryDirty = 1;
    children.CreateAll();
    return kStatusOk;
}

int32_t AnimatedProgress::UpdateGeometry() {
    geometryDirty = 0;
    ComputeAbsolutePosition();
    if (vertexBuffer != nullptr) {
        // These defaults span the whole texture when no frame is found. Otherwise frame 0's
        // rectangle sets the texture coordinates, while the quad still covers the full control.
        float uLeft = 0.0f;
        float vTop = 0.0f;
        float uRight = 1.0f;
        float vBottom = 1.0f;
        gfx::Rect rect;
        AnimationManager* animations = TheAnimationManager();
        if (Texture* frame =
                animations != nullptr ? animations->GetFrameTexture(animationIndex, 0, &rect) : nullptr) {
            uLeft = frame->PixelToU(rect.left);
            uRight = frame->PixelToU(rect.right);
            vTop = frame->PixelToV(rect.top);
            vBottom = frame->PixelToV(rect.bottom);
        }
        const uint32_t colour = (OpacityByte(GetEffectiveAlpha()) << 24) | 0xFFFFFFu;
        const float left = static_cast<float>(absX) - 0.5f;
        const float top = static_cast<float>(absY) - 0.5f;
        if (WriteQuad(vertexBuffer.get(), left, top, left + static_cast<float>(width),
                      top + static_cast<float>(height), uLeft, vTop, uRight, vBottom, colour) < 0) {
            return kStatusFail;
        }
    }
    children.UpdateAllGeometry();
    return kStatusOk;
}

void AnimatedProgress::SetPercent(int32_t value) {
    if (value == percent || value < 0 || value > 100) return;
    AnimationManager* animations = TheAnimationManager();
    gfx::Rect rect;
    // There is no earlier frame while percent is still negative. Both frames are looked up with
    // percent / 100 as the fraction. Percent is updated even without an animation manager, and the
    // geometry is left alone because Render picks the frame on each draw.
    Texture* before =
        animations != nullptr && percent >= 0
            ? animations->GetFrameTextureAt(animationIndex, static_cast<float>(percent) / 100.0f, &rect)
            : nullptr;
    Texture* after = animations != nullptr ? animations->GetFrameTextureAt(
                                                 animationIndex, static_cast<float>(value) / 100.0f, &rect)
                                           : nullptr;
    percent = value;
    // When the percent moves to a different frame, the old frame's texture is released and the new
    // frame gets its device texture.
    if (before != nullptr && after != nullptr && before != after) {
        before->Release();
        after->CreateDeviceTexture();
    }
}

int32_t AnimatedProgress::Render(uint32_t time, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (!visible) return kStatusOk;
    if (contentDirty) UpdateContent();
    // Without a vertex buffer, only the geometry is rebuilt and nothing is drawn this frame.
    if (vertexBuffer == nullptr) {
        UpdateGeometry();
    } else {
        if (geometryDirty) UpdateGeometry();
        AnimationManager* animations = TheAnimationManager();
        if (gfx::Texture* texture =
                animations != nullptr
                    ? animations->GetDeviceTextureAt(animationIndex, static_cast<float>(percent) / 100.0f)
                    : nullptr) {
            QueueBufferQuad(texture, vertexBuffer.get(), opaque ? 0 : 1);
        }
    }
    return children.RenderAll(time, device);
}
