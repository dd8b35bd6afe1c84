/*
 * Implements a text list built from two child controls, a back panel and a vertical scroll bar.
 * The constructor creates both, and later code finds them again by id. Rows are strings held by
 * the list; each edit only marks the content dirty. Each frame, Render reads the scroll bar value
 * to choose which rows to draw in the text area, which ComputeTextArea derives from the panel
 * rectangle and the margins. ListBox scrolls in half-row steps, while ImageListBox scrolls whole
 * rows and adds a selection drawn as a textured highlight quad in its own buffer. Events go to the
 * children first, and IsPart tells the list's own parts apart from other children.
 */
#include "gui/list_box.h"

#include <cmath>

#include "core/status.h"
#include "gui/gui_manager.h"
#include "gui/gui_support.h"
#include "gui/panel.h"
#include "gui/scroll_bar.h"
#include "image/font_manager.h"
#include "image/texture_manager.h"
#include "platform/gfx_device.h"

ListBox::ListBox(const ControlParams* params) : Control(params) {
    type = kControlListBox;
    focused = 0;
    focusable = 0;
    // Capacity for 1000 rows, so adding up to that many never reallocates the vector.
    rows.reserve(1000);
    if (params != nullptr) {
        // Negative margins are clamped to 0. The fifth layout value is kept as it is and decides
        // whether the back panel is drawn over the text.
        marginTop = params->ListLayout[0] > 0 ? params->ListLayout[0] : 0;
        marginBottom = params->ListLayout[1] > 0 ? params->ListLayout[1] : 0;
        marginLeft = params->ListLayout[2] > 0 ? params->ListLayout[2] : 0;
        marginRight = params->ListLayout[3] > 0 ? params->ListLayout[3] : 0;
        backPanelOverText = params->ListLayout[4];
    }
    // Both parts inherit the list's texture, cursor, font and sound settings.
    auto share = [&](ControlParams* record) {
        record->TexturePreload = texturePreload;
        record->TextureReleaseLevel = textureReleaseLevel;
        record->CursorShape = cursorShape;
        record->Font = font;
        if (params != nullptr) {
            record->ClickSound = params->ClickSound;
            record->SlideSound = params->SlideSound;
            record->TypeSound = params->TypeSound;
        }
    };
    ControlParams back("BackPanel");
    share(&back);
    back.Focusable = 0;
    back.Movable = 0;
    back.ImageName = imageName.empty() ? nullptr : imageName.c_str();
    back.X = 0;
    back.Y = 0;
    // The panel gets everything but the rightmost 28 pixels, which go to the scroll bar. LayOut
    // later recomputes the list size from the parts' actual sizes.
    back.Width = width - 28;
    back.Height = height;
    ControlParams bar("ScrollBar");
    share(&bar);
    bar.Vertical = 1;
    if (params != nullptr) {
        bar.PrevButtonImage = params->PrevButtonImage;
        bar.NextButtonImage = params->NextButtonImage;
        bar.SliderImage = params->SliderImage;
        bar.BarImage = params->BarImage;
        bar.HighlightImage = params->HighlightImage;
    }
    bar.X = width - 28;
    bar.Y = -2;
    bar.Width = 28;
    bar.Height = height;
    auto backPanel = std::make_unique<Panel>(&back);
    auto scrollBar = std::make_unique<ScrollBar>(&bar);
    // The ids are read before the unique_ptrs are moved into the child list, because after the
    // move they are null.
    backPanelId = backPanel->GetId();
    scrollBarId = scrollBar->GetId();
    // An empty list has nothing to scroll.
    scrollBar->SetMaximum(0);
    AddChild(std::move(backPanel));
    AddChild(std::move(scrollBar));
}

ScrollBar* ListBox::GetScrollBar() const { return static_cast<ScrollBar*>(FindChildById(scrollBarId)); }
Panel* ListBox::GetBackPanel() const { return static_cast<Panel*>(FindChildById(backPanelId)); }

bool ListBox::IsPart(const Control* control) const {
    return control != nullptr && (control->GetId() == scrollBarId || control->GetId() == backPanelId);
}

int32_t ListBox::RowHeight() const {
    FontManager* fonts = TheFontManager();
    // Row height is the height of "W" in the list font times the scale, truncated. It falls back
    // to 10 when there is no font manager or the result is not positive.
    const int32_t h =
        fonts != nullptr ? static_cast<int32_t>(static_cast<float>(fonts->GetTextHeight(font, "W")) * scale) : 0;
    return h > 0 ? h : 10;
}

int32_t ListBox::HalfRow() const {
    // At least 1, so the half-row divisions in HalfRowMaximum and Render never divide by zero. A
    // row height of 15 gives 7.
    const int32_t half = RowHeight() / 2;
    return half > 0 ? half : 1;
}

// ---- Rows ------------------------------------------------------------------------------------

int32_t ListBox::AddItem(const char* text) {
    if (text == nullptr) return -1;
    rows.emplace_back(text);
    contentDirty = 1;
    return GetItemCount() - 1;
}

void ListBox::InsertItem(int32_t index, const char* text) {
    if (text == nullptr) return;
    // Any out-of-range index, including a negative one, appends instead of failing.
    if (index < 0 || index > GetItemCount()) {
        rows.emplace_back(text);
    } else {
        rows.insert(rows.begin() + index, std::string(text));
    }
    contentDirty = 1;
}

void ListBox::SetItem(int32_t index, const char* text) {
    if (text == nullptr || index < 0 || index >= GetItemCount()) return;
    rows[static_cast<size_t>(index)] = text;
    contentDirty = 1;
}

void ListBox::RemoveItem(int32_t index) {
    if (index < 0 || index >= GetItemCount()) return;
    rows.erase(rows.begin() + index);
    contentDirty = 1;
}

void ListBox::SwapItems(int32_t first, int32_t second) {
    if (first < 0 || first >= GetItemCount() || second < 0 || second >= GetItemCount()) return;
    std::swap(rows[static_cast<size_t>(first)], rows[static_cast<size_t>(second)]);
    contentDirty = 1;
}

void ListBox::ClearItems() {
    rows.clear();
    contentDirty = 1;
}

const char* ListBox::GetItem(int32_t index) const {
    if (index < 0 || index >= GetItemCount()) return nullptr;
    return rows[static_cast<size_t>(index)].c_str();
}

int32_t ListBox::HalfRowMaximum() const {
    // The scroll bar value counts half rows. Example: 10 rows, a 100-pixel text area and 20-pixel
    // rows give 10 visible halves and a maximum of 2*10+1-10 = 11.
    const int32_t visibleHalves = (textBottom - textTop) / HalfRow();
    const int32_t maximum = 2 * GetItemCount() + 1 - visibleHalves;
    return maximum > 0 ? maximum : 0;
}

void ListBox::SetScrollMaximum(int32_t maximum) {
    ScrollBar* bar = GetScrollBar();
    // Only a change is forwarded to the scroll bar.
    if (bar != nullptr && bar->GetMaximum() != maximum) bar->SetMaximum(maximum);
}

int32_t ListBox::ScrollValue() const {
    ScrollBar* bar = GetScrollBar();
    return bar != nullptr ? bar->GetValue() : 0;
}

void ListBox::ScrollToEnd() {
    const int32_t maximum = HalfRowMaximum();
    SetScrollMaximum(maximum);
    if (ScrollBar* bar = GetScrollBar()) bar->SetValue(maximum);
    contentDirty = 1;
}

bool ListBox::IsSliderFocused() const {
    ScrollBar* bar = GetScrollBar();
    return bar != nullptr && bar->IsSliderFocused();
}

void ListBox::SetFocus(int32_t flag) {
    // The list itself is not focusable; focus belongs to its scroll bar, and IsSliderFocused reads
    // it back from there.
    if (ScrollBar* bar = GetScrollBar()) bar->SetFocus(flag);
}

// ---- Layout ------------------------------------------------------------------------------------

void ListBox::ComputeTextArea() {
    Panel* back = GetBackPanel();
    if (back == nullptr) return;
    const int32_t bx = back->GetX();
    const int32_t by = back->GetY();
    const int32_t bw = back->GetWidth();
    const int32_t bh = back->GetHeight();
    // The area is in list-relative coordinates, set inside the back panel by its margins.
    textLeft = bx + marginLeft;
    textTop = by + marginTop;
    textRight = bx + bw - marginRight;
    textBottom = by + bh - marginBottom;
    // Clamping keeps the area at least one pixel high and wide and inside the panel. Example: a
    // 100-pixel panel with margins 80 and 40 gives top 80 and bottom 60, and the bottom becomes
    // 81.
    if (textTop < by) textTop = by;
    if (textLeft < bx) textLeft = bx;
    if (textTop >= by + bh) textTop = by + bh - 1;
    if (textLeft >= bx + bw) textLeft = bx + bw - 1;
    if (textBottom <= textTop) textBottom = textTop + 1;
    if (textRight <= textLeft) textRight = textLeft + 1;
    if (textBottom >= by + bh) textBottom = by + bh;
    if (textRight >= bx + bw) textRight = bx + bw;
}

int32_t ListBox::LayOut() {
    // Children are created first, so their sizes are final before the list takes its own size from
    // them.
    children.CreateAll();
    ScrollBar* bar = GetScrollBar();
    Panel* back = GetBackPanel();
    if (bar == nullptr || back == nullptr) {
        // A list missing either part hides itself and fails.
        SetVisible(0);
        return kStatusFail;
    }
    // The list spans both parts side by side, with the bar placed directly to the right of the
    // panel.
    width = bar->GetWidth() + back->GetWidth();
    height = bar->GetHeight() > back->GetHeight() ? bar->GetHeight() : back->GetHeight();
    bar->SetX(back->GetWidth());
    back->SetX(0);
    ComputeTextArea();
    return kStatusOk;
}

int32_t ListBox::Create() {
    if (LayOut() < 0) return kStatusFail;
    if (EnsureVertexBuffer() < 0) return kStatusFail;
    // Both flags are set so the first Render updates content and geometry.
    geometryDirty = 1;
    contentDirty = 1;
    return kStatusOk;
}

int32_t ListBox::UpdateGeometry() {
    // The text area is recomputed before the absolute position, and the children are updated
    // after.
    ComputeTextArea();
    ComputeAbsolutePosition();
    geometryDirty = 0;
    children.UpdateAllGeometry();
    return kStatusOk;
}

void ListBox::Destroy() {
    rows.clear();
    Control::Destroy();
}

void ListBox::RenderChildren(uint32_t time, gfx::Device* device) {
    for (int32_t i = 0; i < children.GetCount(); ++i) {
        Control* child = children.GetAt(i);
        // When the panel lies under the text, Render has already drawn it before the rows, so it
        // is skipped here.
        if (!backPanelOverText && child->GetId() == backPanelId) continue;
        child->Render(time, device);
    }
}

int32_t ListBox::Render(uint32_t time, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (!visible) return kStatusOk;
    if (contentDirty) UpdateContent();
    if (!backPanelOverText) {
        if (Panel* back = GetBackPanel()) back->Render(time, device);
    }
    if (vertexBuffer == nullptr) {
        UpdateGeometry();
    } else {
        if (geometryDirty) UpdateGeometry();
        const int32_t h = RowHeight();
        const int32_t half = HalfRow();
        const int32_t visibleHalves = (textBottom - textTop) / half;
        SetScrollMaximum(HalfRowMaximum());
        const int32_t v = ScrollValue();
        // The value picks the first row and whether the rows shift up by half a row. Continuing
        // the example, value 11 gives first row 5, offset -10 and count (10+1)/2+1 = 6. Rows 5 to
        // 9 are drawn, starting 10 pixels above the text top.
        const int32_t first = v / 2;
        const int32_t offset = (v % 2 != 0) ? -half : 0;
        const int32_t count = (visibleHalves + 1) / 2 + 1;
        const uint32_t colour = enabled ? color : disabledColor;
        if (FontManager* fonts = TheFontManager()) {
            for (int32_t i = first; i < first + count && i < GetItemCount(); ++i) {
                fonts->DrawText(font, 0, static_cast<float>(absX + textLeft),
                                static_cast<float>(absY + textTop + offset + h * (i - first)), GetItem(i), colour,
                                GetEffectiveAlpha(), 0, 0, scale);
            }
        }
    }
    RenderChildren(time, device);
    return kStatusOk;
}

bool ListBox::HitTest(int32_t px, int32_t py) {
    if (px < absX || px >= absX + width || py < absY || py >= absY + height) return false;
    // Inside the list's box, a point hits when the panel reports a hit or when it lies in the text
    // area.
    if (Panel* back = GetBackPanel(); back != nullptr && back->HitTest(px, py)) return true;
    return px >= absX + textLeft && px < absX + textRight && py >= absY + textTop && py < absY + textBottom;
}

// ---- Events ------------------------------------------------------------------------------------

Control* ListBox::ListMouseDown(int32_t px, int32_t py, int32_t button) {
    GuiManager* manager = TheGuiManager();
    if (manager == nullptr || !IsLive()) return nullptr;
    // While a press is held, children still get the event. A null or foreign taker is returned
    // unchanged, and a left press on one of the list's parts becomes focus, click and mouse-down
    // callbacks on the list.
    if (manager->GetPressedId() >= 0) {
        Control* taker = children.DispatchMouseDown(px, py, button);
        if (!IsPart(taker)) return taker;
        if (button == 0) {
            state = kStateNormal;
            SetFocus(1);
            FireClick();
            FireMouseDown(0, px, py);
        }
        return this;
    }
    if (Control* taker = children.DispatchMouseDown(px, py, button)) {
        // Any child taking a left press drops the list back to the normal state.
        if (button == 0) state = kStateNormal;
        if (!IsPart(taker)) return taker;
        if (button == 0) {
            if (taker->GetId() == backPanelId) {
                // A press on the back panel is answered with an immediate mouse-up to it, and the
                // focus moves to the scroll bar.
                taker->OnMouseUp(px, py, 0);
                SetFocus(1);
            }
            FireClick();
            FireMouseDown(0, px, py);
        }
        return this;
    }
    if (!HitTest(px, py)) return nullptr;
    if (button == 0) {
        SetFocus(1);
        HoverFromPress();
        FireClick();
        FireMouseDown(0, px, py);
        // A hit on the list area outside its parts also sends the modal result.
        SendModalResult();
    }
    return this;
}

Control* ListBox::OnMouseDown(int32_t px, int32_t py, int32_t button) { return ListMouseDown(px, py, button); }

Control* ListBox::OnMouseUp(int32_t px, int32_t py, int32_t button) {
    GuiManager* manager = TheGuiManager();
    if (manager == nullptr) return nullptr;
    // Once a press is held, the release is handled even if the list is no longer live.
    const bool pressed = manager->GetPressedId() >= 0;
    if (!pressed && !IsLive()) return nullptr;
    Control* taker = children.DispatchMouseUp(px, py, button);
    if (taker != nullptr) {
        if (!IsPart(taker)) return taker;
        if (pressed) {
            // Releasing the scroll bar marks the content dirty so the rows follow its final value.
            if (taker->GetId() == scrollBarId) contentDirty = 1;
            FireMouseUp(0, px, py);
        }
        return this;
    }
    // A held press that no child took ends here. Otherwise, a release over the list goes back to
    // hover.
    if (pressed || !HitTest(px, py)) return nullptr;
    HoverFromPress();
    return this;
}

Control* ListBox::OnMouseMove(int32_t px, int32_t py) {
    GuiManager* manager = TheGuiManager();
    if (manager == nullptr) return nullptr;
    const bool pressed = manager->GetPressedId() >= 0;
    if (!pressed && !IsLive()) return nullptr;
    Control* taker = children.DispatchMouseMove(px, py);
    if (taker != nullptr) {
        if (!IsPart(taker)) return taker;
        state = kStateNormal;
        // Dragging the scroll bar marks the content dirty so the rows follow the slider while it
        // moves.
        if (pressed && taker->GetId() == scrollBarId) contentDirty = 1;
        FireMouseMove(px, py);
        return this;
    }
    if (pressed) return nullptr;
    if (HitTest(px, py)) {
        ChangeCursor(cursorShape, kStateHovered);
        // The hovered id is set once on entry, not on every move.
        if (state != kStateHovered) {
            state = kStateHovered;
            manager->SetHoveredId(id);
        }
        FireMouseMove(px, py);
        return this;
    }
    ChangeCursor(-1, kStateNormal);
    state = kStateNormal;
    // Leaving clears the manager's hovered id only when it still names this list.
    if (manager->GetHoveredId() == id) manager->SetHoveredId(-1);
    return nullptr;
}

Control* ListBox::OnKeyDown(uint16_t key) {
    Control* taker = children.DispatchKeyDown(key);
    // Keys go only to the children. A null or foreign taker is passed back, so the list returns
    // null when no child took the key.
    if (!IsPart(taker)) return taker;
    if (taker->GetId() == scrollBarId) contentDirty = 1;
    if (KeyDownCallback) KeyDownCallback(this, key);
    return this;
}

Control* ListBox::OnKeyUp(uint16_t key) {
    Control* taker = children.DispatchKeyUp(key);
    if (!IsPart(taker)) return taker;
    if (KeyUpCallback) KeyUpCallback(this, key);
    return this;
}

Control* ListBox::OnChar(uint8_t character) {
    Control* taker = children.DispatchChar(character);
    if (!IsPart(taker)) return taker;
    if (CharCallback) CharCallback(this, character);
    return this;
}

// ---- ImageListBox ------------------------------------------------------------------------------

ImageListBox::ImageListBox(const ControlParams* params) : ListBox(params) {
    type = kControlImageListBox;
    if (params != nullptr) {
        // The base constructor has already built the parts; from here on, imageName names the
        // selection picture that Create registers.
        if (params->SelectionImage != nullptr) imageName = params->SelectionImage;
        SelectCallback = params->SelectCallback;
        selectSound = params->SelectSound;
    }
}

// Counts whole rows only: a 100-pixel area with 15-pixel rows holds 6.
int32_t ImageListBox::VisibleRows() const { return (textBottom - textTop) / RowHeight(); }

int32_t ImageListBox::Create() {
    if (!imageName.empty()) {
        // The selection picture is registered without a size.
        if (selectionImage < 0) selectionImage = FindOrAddTexture(imageName, texturePreload, textureReleaseLevel, 0, 0);
        std::string focusName;
        if (selectionFocusImage < 0 && StateImageName(imageName, "_f", &focusName)) {
            // Its "_f" focus variant is registered only when the file exists. Otherwise an
            // existing registration is taken, and -1 means no focus overlay is drawn.
            if (GameFileExists(focusName)) {
                selectionFocusImage = FindOrAddTexture(focusName, texturePreload, textureReleaseLevel, 0, 0);
            } else if (TextureManager* textures = TheTextureManager()) {
                selectionFocusImage = textures->FindByName(focusName.c_str());
            }
        }
    }
    if (LayOut() < 0) return kStatusFail;
    if (EnsureVertexBuffer() < 0) return kStatusFail;
    // The highlight gets its own quad buffer, made only when the main buffer exists; failing to
    // make it fails Create.
    if (highlightBuffer == nullptr && vertexBuffer != nullptr) {
        highlightBuffer = CreateQuadBuffer();
        if (highlightBuffer == nullptr) return kStatusFail;
    }
    highlightDirty = 1;
    geometryDirty = 1;
    contentDirty = 1;
    // Sets the scroll maximum and scrolls any initial selection into view.
    UpdateScrollBar();
    return kStatusOk;
}

int32_t ImageListBox::InvalidateDeviceObjects() {
    highlightBuffer.reset();
    return ListBox::InvalidateDeviceObjects();
}

int32_t ImageListBox::RestoreDeviceObjects() {
    if (highlightBuffer != nullptr) {
        highlightBuffer.reset();
        highlightBuffer = CreateQuadBuffer();
        highlightDirty = 1;
    }
    return ListBox::RestoreDeviceObjects();
}

void ImageListBox::Destroy() {
    highlightBuffer.reset();
    ListBox::Destroy();
}

int32_t ImageListBox::UpdateContent() {
    contentDirty = 0;
    // The highlight stays hidden until Render finds the selection in view again.
    highlightVisible = 0;
    // The unsigned compare covers both ends in one test: -1 becomes the largest value, so any
    // negative or too-large index becomes -1.
    if (static_cast<uint32_t>(selectedIndex) >= static_cast<uint32_t>(GetItemCount())) selectedIndex = -1;
    return kStatusOk;
}

int32_t ImageListBox::UpdateGeometry() {
    ListBox::UpdateGeometry();
    return UpdateHighlightQuad();
}

int32_t ImageListBox::UpdateHighlightQuad() {
    highlightDirty = 0;
    ComputeAbsolutePosition();
    // Without a selection nothing is written, and the buffer keeps its last quad.
    if (selectedIndex < 0) return kStatusOk;
    const int32_t rowHeight = RowHeight();
    const float h = rowHeight > 0 ? static_cast<float>(rowHeight) : 10.0f;
    if (Panel* back = GetBackPanel()) {
        // Left and right edges are kept inside the back panel.
        if (highlightLeft < back->GetX()) highlightLeft = back->GetX();
        if (highlightRight > back->GetX() + back->GetWidth() - 1) highlightRight = back->GetX() + back->GetWidth() - 1;
    }
    float vTop = 0.0f;
    float vBottom = 1.0f;
    // Parts of the row cut off by the text area move the texture's v range inward. Example: with
    // 20-pixel rows, a top 5 pixels above textTop gives vTop 0.25.
    if (highlightTop < textTop) {
        vTop = static_cast<float>(textTop - highlightTop) / h;
        highlightTop = textTop;
    }
    if (highlightBottom > textBottom) {
        vBottom = 1.0f - static_cast<float>(highlightBottom - textBottom) / h;
        highlightBottom = textBottom;
    }
    if (highlightBottom <= highlightTop) highlightVisible = 0;
    float uMax = 1.0f;
    // When the picture exists, its own pixel-to-texture scale replaces the full 0 to 1 range in u
    // and v.
    if (Texture* picture = TextureOf(selectionImage)) {
        uMax = picture->PixelToU(picture->GetWidth());
        const float vScale = picture->PixelToV(picture->GetHeight());
        vTop *= vScale;
        vBottom *= vScale;
    }
    // Clamping and the texture range are computed even when the quad is not written.
    if (!highlightVisible || highlightBuffer == nullptr) return kStatusOk;
    // Alpha goes in the top byte, from the effective opacity, with the low 24 bits all set.
    const uint32_t colour = (OpacityByte(GetEffectiveAlpha()) << 24) | 0xFFFFFFu;
    // Left and right edges move 3 pixels left, and every edge moves half a pixel, before
    // WriteQuad.
    const float left = static_cast<float>(absX - 3 + highlightLeft) - 0.5f;
    const float right = static_cast<float>(absX - 3 + highlightRight) - 0.5f;
    const float top = static_cast<float>(absY + highlightTop) - 0.5f;
    const float bottom = static_cast<float>(absY + highlightBottom) - 0.5f;
    return WriteQuad(highlightBuffer.get(), left, top, right, bottom, 0.0f, vTop, uMax, vBottom, colour);
}

int32_t ImageListBox::Render(uint32_t time, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (!visible) return kStatusOk;
    if (contentDirty) UpdateContent();
    if (!backPanelOverText) {
        if (Panel* back = GetBackPanel()) back->Render(time, device);
    }
    if (vertexBuffer == nullptr) {
        UpdateGeometry();
        RenderChildren(time, device);
        return kStatusOk;
    }
    if (geometryDirty) UpdateGeometry();
    const int32_t h = RowHeight();
    const int32_t n = VisibleRows();
    // Scrolling here counts whole rows: 12 rows with 5 visible give a maximum of 7.
    const int32_t maximum = GetItemCount() - n;
    SetScrollMaximum(maximum > 0 ? maximum : 0);
    const int32_t v = ScrollValue();
    if (selectedIndex >= v && selectedIndex < v + n) {
        highlightVisible = 1;
        highlightDirty = 1;
        // The highlight extends a quarter of each side margin past the text; with a left margin of
        // 12, it starts 3 pixels left of the text.
        highlightLeft = textLeft - marginLeft / 4;
        highlightTop = textTop + h * (selectedIndex - v);
        highlightRight = textRight + marginRight / 4;
        highlightBottom = textTop + h * (selectedIndex - v + 1);
    }
    const int32_t preset = 3;
    if (highlightBuffer != nullptr) {
        // The quad is rewritten whenever the highlight is marked dirty, which the block above does
        // on every frame the selection is in view.
        if (highlightDirty) UpdateHighlightQuad();
        if (selectedIndex >= 0 && highlightVisible) {
            if (gfx::Texture* texture = DeviceTextureOf(selectionImage)) {
                QueueBufferQuad(texture, highlightBuffer.get(), preset);
            }
        }
    }
    if (FontManager* fonts = TheFontManager()) {
        // Rows wider than the area minus 8 pixels are scaled down to fit and centred vertically in
        // their row. Example: scale 1, available width 150 and a 200-pixel row give scale 0.75. A
        // 16-pixel text height in a 20-pixel row then shifts it down by ceil((20 - 12) / 2) = 4.
        const float available = static_cast<float>(textRight - textLeft - 8);
        for (int32_t i = v; i < v + n && i < GetItemCount(); ++i) {
            const char* row = GetItem(i);
            // The selected row is drawn in the pressed colour unless the list is disabled.
            uint32_t colour = color;
            if (!enabled) {
                colour = disabledColor;
            } else if (i == selectedIndex) {
                colour = pressedColor;
            }
            float s = scale;
            int32_t shift = 0;
            const float textWidth = static_cast<float>(fonts->GetTextWidth(font, row));
            if (textWidth * s > available) {
                s = s * available / (textWidth * s);
                const float textHeight = static_cast<float>(fonts->GetTextHeight(font, row));
                shift = static_cast<int32_t>(std::ceil((static_cast<float>(h) - textHeight * s) / 2.0f));
            }
            fonts->DrawText(font, 0, static_cast<float>(absX + textLeft),
                            static_cast<float>(absY + textTop + shift + h * (i - v)), row, colour, GetEffectiveAlpha(),
                            0, 0, s);
        }
    }
    // The focus overlay is queued after the text, and only while the scroll bar's slider has
    // focus.
    if (highlightBuffer != nullptr && selectedIndex >= 0 && highlightVisible && IsSliderFocused()) {
        if (gfx::Texture* overlay = DeviceTextureOf(selectionFocusImage)) {
            QueueBufferQuad(overlay, highlightBuffer.get(), preset);
        }
    }
    RenderChildren(time, device);
    return kStatusOk;
}

void ImageListBox::SetSelectedIndex(int32_t index) {
    if (index == selectedIndex) return;
    // The highlight flag is cleared before the range check, so even a rejected index hides the
    // highlight until the next Render finds the selection in view. An index of -1 clears the
    // selection.
    highlightVisible = 0;
    if (index < -1 || index >= GetItemCount()) return;
    contentDirty = 1;
    selectedIndex = index;
    // The callback runs before the scroll bar is adjusted.
    if (SelectCallback) SelectCallback(this);
    UpdateScrollBar();
}

int32_t ImageListBox::UpdateScrollBar() {
    const int32_t n = VisibleRows();
    const int32_t maximum = GetItemCount() - n;
    SetScrollMaximum(maximum > 0 ? maximum : 0);
    const int32_t v = ScrollValue();
    // The bar moves when the selection is at or past the last visible row, or above the first.
    // Example: 5 visible rows, value 0 and selection 7 give target 7+1-5 = 3, which shows rows 3
    // to 7.
    if (selectedIndex >= v + n - 1 || selectedIndex <= v - 1) {
        const int32_t target = selectedIndex < n ? 0 : selectedIndex + 1 - n;
        if (ScrollBar* bar = GetScrollBar()) bar->SetValue(target);
    }
    contentDirty = 1;
    return kStatusOk;
}

int32_t ImageListBox::RowAtPoint(int32_t px, int32_t py) const {
    // Points outside the text area match no row.
    if (px < absX + textLeft || px >= absX + textRight || py < absY + textTop || py >= absY + textBottom) return -1;
    const int32_t h = RowHeight();
    const int32_t n = VisibleRows();
    const int32_t v = ScrollValue();
    for (int32_t i = v; i < v + n; ++i) {
        // Visible slots past the last row are skipped.
        if (i < 0 || i >= GetItemCount()) continue;
        const int32_t top = absY + textTop + h * (i - v);
        if (py >= top && py < top + h) return i;
    }
    return -1;
}

Control* ImageListBox::OnMouseDown(int32_t px, int32_t py, int32_t button) {
    GuiManager* manager = TheGuiManager();
    // While nothing holds a press, a left press on a row selects it at once. Presses anywhere else
    // fall through to ListMouseDown.
    if (manager != nullptr && manager->GetPressedId() < 0 && IsLive() && button == 0) {
        const int32_t row = RowAtPoint(px, py);
        if (row >= 0) {
            SetSelectedIndex(row);
            PlayControlSound(selectSound, static_cast<float>(absX) + static_cast<float>(width) / 2.0f,
                             static_cast<float>(absY) + static_cast<float>(height) / 2.0f);
            SetFocus(1);
            ChangeCursor(cursorShape, kStateHovered);
            if (state != kStateHovered) {
                state = kStateHovered;
                manager->SetHoveredId(id);
            }
            FireClick();
            FireMouseDown(0, px, py);
            return this;
        }
    }
    return ListMouseDown(px, py, button);
}

Control* ImageListBox::OnKeyDown(uint16_t key) {
    GuiManager* manager = TheGuiManager();
    // Keys 38 and 40 move the selection one row back or forward, but only while the scroll bar's
    // slider has focus and a row is selected.
    if (manager != nullptr && manager->GetPressedId() < 0 && IsSliderFocused() && selectedIndex >= 0 &&
        (key == 38 || key == 40)) {
        int32_t target = key == 38 ? selectedIndex - 1 : selectedIndex + 1;
        // The target is clamped to the existing rows. At either end SetSelectedIndex returns
        // early, but the sound and callback still run.
        if (target < 0) target = 0;
        if (target > GetItemCount() - 1) target = GetItemCount() - 1;
        SetSelectedIndex(target);
        PlayControlSound(selectSound, static_cast<float>(absX) + static_cast<float>(width) / 2.0f,
                         static_cast<float>(absY) + static_cast<float>(height) / 2.0f);
        if (KeyDownCallback) KeyDownCallback(this, key);
        return this;
    }
    return ListBox::OnKeyDown(key);
}
