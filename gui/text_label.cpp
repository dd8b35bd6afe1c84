/*
 * Draws one line of text in a font, with no image, and routes mouse events for it. A label built
 * with zero width measures itself from its font's widest glyph times its column count, and keeps
 * its text cut to that many characters. RenderLabel and the LabelMouse methods are shared by
 * TextLabel and ClickableLabel through a clickable flag: the clickable form plays the click sound,
 * repaints on hover changes and uses the pressed colour while hovered, while the plain form may
 * draw a shadow. A left press on the label itself fires the click, mouse-down and modal-result
 * steps at once.
 */
#include "gui/text_label.h"

#include "core/status.h"
#include "gui/gui_manager.h"
#include "gui/gui_support.h"
#include "image/font_manager.h"

TextLabel::TextLabel(const ControlParams* params) : Control(params) {
    type = kControlTextLabel;
    focused = 0;
    focusable = 0;
    autoSize = width == 0 ? 1 : 0;
    // A null params or a column count below 1 falls back to 10 columns.
    columns = (params == nullptr || params->Columns < 1) ? 10 : params->Columns;
    state = kStateNormal;
}

void TextLabel::MeasureAutoSize(int32_t extra) {
    FontManager* fonts = TheFontManager();
    // The glyph width is the font's widest glyph times the scale. With no font manager it is 0 and
    // the width stays 10.
    const int32_t glyph = fonts != nullptr ? static_cast<int32_t>(static_cast<float>(fonts->GetMaxGlyphWidth(font)) * scale) : 0;
    width = 10;
    if (glyph > 0) {
        width = glyph * columns + extra;
        const int32_t limit = MaxTextureWidth();
        // When the label would be too wide for a texture, the column count itself is lowered for
        // good. With glyph 12, extra 0 and a limit of 100, 10 columns give 120, which is cut to 8
        // columns and width 96.
        if (width > limit) {
            columns = (limit - extra) / glyph;
            width = glyph * columns + extra;
        }
    }
    const int32_t lineHeight =
        fonts != nullptr ? static_cast<int32_t>(static_cast<float>(fonts->GetTextHeight(font, "W")) * scale) : 0;
    // The line height is the scaled height of "W", or 10 when that is 0 or no font manager exists.
    height = lineHeight > 0 ? lineHeight : 10;
}

int32_t TextLabel::Create() {
    if (autoSize) MeasureAutoSize(0);
    return FinishCreate();
}

void TextLabel::SetColumns(int32_t count) {
    if (count < 1 || count == columns) return;
    columns = count;
    // Create runs again in full, so both the measuring and FinishCreate repeat. A fixed-width
    // label only stores the new count.
    if (autoSize) Create();
}

int32_t TextLabel::UpdateGeometry() {
    geometryDirty = 0;
    ComputeAbsolutePosition();
    children.UpdateAllGeometry();
    return kStatusOk;
}

bool TextLabel::InRectangle(int32_t px, int32_t py) const {
    return px >= absX && px < absX + width && py >= absY && py < absY + height;
}

bool TextLabel::HitTest(int32_t px, int32_t py) { return InRectangle(px, py); }

void TextLabel::CutToColumns() {
    // The stored text itself is shortened, so characters past the column count are lost rather
    // than hidden.
    if (autoSize && text && static_cast<int32_t>(text->size()) > columns) text->resize(static_cast<size_t>(columns));
}

int32_t TextLabel::RenderLabel(uint32_t time, gfx::Device* device, bool clickable) {
    if (device == nullptr) return kStatusFail;
    if (!visible) return kStatusOk;
    if (contentDirty) UpdateContent();
    if (vertexBuffer != nullptr) {
        if (geometryDirty) UpdateGeometry();
        uint32_t colour = color;
        // The disabled colour wins over hover. The pressed colour shows only for a clickable label
        // under the pointer.
        if (!enabled) {
            colour = disabledColor;
        } else if (clickable && state == kStateHovered) {
            colour = pressedColor;
        }
        FontManager* fonts = TheFontManager();
        if (text && fonts != nullptr) {
            CutToColumns();
            int32_t ax = 0;
            int32_t ay = 0;
            TextAnchor(textOffset ? textOffset->data() : nullptr, alignH, alignV, width, height, &ax, &ay);
            const float px = static_cast<float>(absX + ax);
            const float py = static_cast<float>(absY + ay);
            const float opacity = GetEffectiveAlpha();
            // A plain label in font 2 gets a one-pixel shadow down and to the right, drawn first
            // with colour 0, unless its colour equals the one excluded here.
            if (!clickable && font == 2 && colour != 0x642D00) {
                fonts->DrawText(font, 0, px + 1.0f, py + 1.0f, text->c_str(), 0, opacity, alignH, alignV, scale);
            }
            fonts->DrawText(font, 0, px, py, text->c_str(), colour, opacity, alignH, alignV, scale);
        }
    } else {
        // With no vertex buffer, no text is drawn this frame and only the geometry is updated.
        // Children still render.
        UpdateGeometry();
    }
    children.RenderAll(time, device);
    return kStatusOk;
}

int32_t TextLabel::Render(uint32_t time, gfx::Device* device) { return RenderLabel(time, device, false); }

Control* TextLabel::LabelMouseDown(int32_t px, int32_t py, int32_t button, bool clickable) {
    GuiManager* manager = TheGuiManager();
    if (manager == nullptr) return nullptr;
    // While any control is pressed, the label itself ignores presses and only its children can
    // take one.
    if (manager->GetPressedId() >= 0) return IsLive() ? children.DispatchMouseDown(px, py, button) : nullptr;
    if (!IsLive()) return nullptr;
    if (Control* taker = children.DispatchMouseDown(px, py, button)) {
        // A child took the press, so a left press drops the label's own hover state.
        if (button == 0 && state != kStateNormal) {
            state = kStateNormal;
            if (clickable) contentDirty = 1;
        }
        return taker;
    }
    if (!HitTest(px, py)) return nullptr;
    if (button == 0) {
        // The state is compared across HoverFromPress so that a clickable label repaints only when
        // the state really changed.
        const int32_t before = state;
        HoverFromPress();
        if (clickable && before != state) contentDirty = 1;
        // The order is sound, click callback, mouse-down callback, then the modal result.
        if (clickable) PlayControlSound(clickSound, static_cast<float>(px), static_cast<float>(py));
        FireClick();
        FireMouseDown(button, px, py);
        SendModalResult();
    }
    return this;
}

void TextLabel::ReleaseOver(int32_t px, int32_t py) {
    const int32_t before = state;
    HoverFromPress();
    // ShowsState is false for TextLabel and true for ClickableLabel, so only the clickable form
    // repaints here.
    if (ShowsState() && before != state) contentDirty = 1;
    FireMouseUp(0, px, py);
}

Control* TextLabel::LabelMouseMove(int32_t px, int32_t py, bool clickable) {
    GuiManager* manager = TheGuiManager();
    if (manager == nullptr) return nullptr;
    if (manager->GetPressedId() >= 0) return IsLive() ? children.DispatchMouseMove(px, py) : nullptr;
    if (!IsLive()) return nullptr;
    if (Control* taker = children.DispatchMouseMove(px, py)) {
        if (state != kStateNormal) {
            state = kStateNormal;
            if (clickable) contentDirty = 1;
        }
        return taker;
    }
    if (HitTest(px, py)) {
        const int32_t before = state;
        HoverFromPress();
        if (clickable && before != state) contentDirty = 1;
        FireMouseMove(px, py);
        return this;
    }
    // The pointer is outside the label and every child: the cursor and state go back to normal,
    // and the manager's hovered id is cleared if it belongs to this label.
    ChangeCursor(-1, kStateNormal);
    if (state != kStateNormal) {
        state = kStateNormal;
        if (clickable) contentDirty = 1;
    }
    if (manager->GetHoveredId() == id) manager->SetHoveredId(-1);
    return nullptr;
}

Control* TextLabel::OnMouseDown(int32_t px, int32_t py, int32_t button) {
    return LabelMouseDown(px, py, button, false);
}

Control* TextLabel::OnMouseMove(int32_t px, int32_t py) { return LabelMouseMove(px, py, false); }

ClickableLabel::ClickableLabel(const ControlParams* params) : TextLabel(params) { type = kControlClickableLabel; }

int32_t ClickableLabel::Render(uint32_t time, gfx::Device* device) { return RenderLabel(time, device, true); }

Control* ClickableLabel::OnMouseDown(int32_t px, int32_t py, int32_t button) {
    return LabelMouseDown(px, py, button, true);
}

Control* ClickableLabel::OnMouseMove(int32_t px, int32_t py) { return LabelMouseMove(px, py, true); }
