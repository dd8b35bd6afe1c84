/*
 * Panel draws one of three registered textures, chosen by its checked and enabled flags, as a
 * single quad and hit-tests against that texture's opaque pixels. PanelMouseDown, which Panel and
 * StatePanel share, offers a press to the children first, then makes this panel the GUI manager's
 * pressed control and checks it. While the panel holds the press, OnMouseMove drags it if it is
 * movable, and ReleasePress unchecks it. Every change of the checked flag sets contentDirty for
 * the next Render. SetWidth and SetHeight keep the children centred on an 800 x 600 design.
 */
#include "gui/panel.h"

#include "core/application.h"
#include "core/status.h"
#include "gui/gui_manager.h"
#include "gui/gui_support.h"
#include "image/texture_manager.h"

Panel::Panel(const ControlParams* params) : Control(params) {
    type = kControlPanel;
    // A value of -1 means the image has not been looked up yet. Create searches for a state image
    // only while its index is negative, and SetImage stops that search by filling all three
    // indices.
    disabledImageIndex = -1;
    checkedImageIndex = -1;
    lastX = 0;
    lastY = 0;
    checked = 0;
    focused = 0;
    focusable = 0;
    movable = params != nullptr ? params->Movable : 1;
}

// Returns -1 when no variant name can be formed. Otherwise it registers the variant file at the
// panel's size if the file exists, else reuses a texture already registered under that name, else
// falls back to the normal image, so a panel without "_e" or "_p" art shows its normal picture.
int32_t Panel::FindVariant(const char* suffix) {
    std::string variant;
    if (!StateImageName(imageName, suffix, &variant)) return -1;
    if (GameFileExists(variant)) return FindOrAddTexture(variant, texturePreload, textureReleaseLevel, width, height);
    TextureManager* textures = TheTextureManager();
    const int32_t found = textures != nullptr ? textures->FindByName(variant.c_str()) : -1;
    return found >= 0 ? found : imageIndex;
}

int32_t Panel::Create() {
    if (!imageName.empty()) {
        // The normal image must be resolved first, because FindVariant falls back to imageIndex.
        if (imageIndex < 0) imageIndex = FindOrAddTexture(imageName, texturePreload, textureReleaseLevel, width, height);
        if (disabledImageIndex < 0) disabledImageIndex = FindVariant("_e");
        if (checkedImageIndex < 0) checkedImageIndex = FindVariant("_p");
    }
    if (width == 0 || height == 0) TakeImageSize(imageIndex);
    return FinishCreate();
}

int32_t Panel::ShownImage() const {
    // Checked wins over enabled, so a panel that is both checked and disabled shows its checked
    // image.
    if (checked) return checkedImageIndex;
    return enabled ? imageIndex : disabledImageIndex;
}

int32_t Panel::Render(uint32_t time, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (!visible) return kStatusOk;
    if (contentDirty) UpdateContent();
    if (vertexBuffer != nullptr) {
        if (geometryDirty) UpdateGeometry();
        if (gfx::Texture* texture = DeviceTextureOf(ShownImage())) {
            QueueBufferQuad(texture, vertexBuffer.get(), opaque ? 0 : 1);
        }
    }
    children.RenderAll(time, device);
    return kStatusOk;
}

// The rectangle test is half-open: with absX 100 and width 50, x 100 hits and x 150 misses. Inside
// the rectangle, a panel with no texture hits everywhere, an unloaded texture misses everywhere,
// and otherwise only the opaque pixels of the shown image count.
bool Panel::HitTest(int32_t px, int32_t py) {
    if (px < absX || px >= absX + width || py < absY || py >= absY + height) return false;
    Texture* texture = TextureOf(ShownImage());
    if (texture == nullptr) return true;
    if (!texture->IsLoaded()) return false;
    return texture->IsPixelOpaque(px - absX, py - absY);
}

void Panel::SetPushed() {
    // Only a change from unchecked marks content dirty, so repeated presses rebuild nothing.
    if (checked == 0) contentDirty = 1;
    checked = 1;
}

Control* Panel::PanelMouseDown(int32_t px, int32_t py, int32_t button, bool takeFocus) {
    lastX = px;
    lastY = py;
    GuiManager* manager = TheGuiManager();
    if (manager == nullptr) return nullptr;
    // While another press is in progress, only the panel that holds it reacts: it re-checks on a
    // left press and keeps the event for any button. Every other live panel just passes the event
    // to its children.
    if (manager->GetPressedId() >= 0) {
        if (state == kStatePressed) {
            if (button == 0) {
                SetPushed();
                if (takeFocus) SetFocus(1);
                FireMouseDown(button, px, py);
            }
            return this;
        }
        return IsLive() ? children.DispatchMouseDown(px, py, button) : nullptr;
    }
    if (!IsLive()) return nullptr;
    // Children get the press first. If a child takes a left press, this panel goes back to normal
    // and unchecked, so only the child looks pressed.
    if (Control* taker = children.DispatchMouseDown(px, py, button)) {
        if (button == 0 && state != kStateNormal) {
            state = kStateNormal;
            if (checked != 0) {
                checked = 0;
                contentDirty = 1;
            }
        }
        return taker;
    }
    if (!HitTest(px, py)) return nullptr;
    // Only the left button presses. The first press records this id in the manager and checks the
    // panel. Other buttons still return this, without any change.
    if (button == 0) {
        ChangeCursor(cursorShape, kStatePressed);
        if (state != kStatePressed) {
            state = kStatePressed;
            manager->SetPressedId(id);
            SetPushed();
        }
        if (takeFocus) SetFocus(1);
        FireMouseDown(button, px, py);
    }
    return this;
}

Control* Panel::OnMouseDown(int32_t px, int32_t py, int32_t button) { return PanelMouseDown(px, py, button, false); }

Control* Panel::OnMouseUp(int32_t px, int32_t py, int32_t button) {
    lastX = px;
    lastY = py;
    return Control::OnMouseUp(px, py, button);
}

// The mouse-up callback and the modal result need the release to land on an opaque part of the
// panel. The press ends and the check clears in every case.
void Panel::ReleasePress(int32_t px, int32_t py) {
    if (HitTest(px, py)) {
        FireMouseUp(0, px, py);
        SendModalResult();
    }
    EndPress(px, py);
    if (checked != 0) {
        checked = 0;
        contentDirty = 1;
    }
}

Control* Panel::OnMouseMove(int32_t px, int32_t py) {
    // The delta is measured from the last stored pointer. A press at (100, 50) followed by a move
    // to (104, 48) shifts a movable panel by +4 and -2, which keeps the grab point under the
    // pointer.
    const int32_t previousX = lastX;
    const int32_t previousY = lastY;
    lastX = px;
    lastY = py;
    GuiManager* manager = TheGuiManager();
    if (manager != nullptr && manager->GetPressedId() >= 0 && state == kStatePressed) {
        if (movable) {
            SetX(x + px - previousX);
            SetY(y + py - previousY);
        }
        FireMouseMove(px, py);
        return this;
    }
    return Control::OnMouseMove(px, py);
}

void Panel::SetImage(int32_t textureHandle) {
    // Filling all three indices shows the texture in every state and stops Create from looking up
    // variants later.
    if (textureHandle == imageIndex || TextureOf(textureHandle) == nullptr) return;
    imageIndex = textureHandle;
    disabledImageIndex = textureHandle;
    checkedImageIndex = textureHandle;
}

namespace {

// Returns half of the size beyond the design size, or 0 below it: 1024 against 800 gives 112.
int32_t CentringShift(int32_t size, int32_t design) { return size >= design ? (size - design) / 2 : 0; }

}  // namespace

void Panel::SetWidth(int32_t newWidth) {
    if (width == newWidth) return;
    const int32_t old = width;
    width = newWidth;
    geometryDirty = 1;
    // Children move by the change in centring offset. Going from 800 to 1024 moves them right by
    // 112, and from 1024 to 1280 by another 128. "MenuHorPlane" children are instead pinned at x 0
    // and stretched to the new width.
    const int32_t shift = CentringShift(newWidth, 800) - CentringShift(old, 800);
    for (int32_t i = 0; i < children.GetCount(); ++i) {
        Control* child = children.GetAt(i);
        if (child->GetName().find("MenuHorPlane") != std::string::npos) {
            child->SetX(0);
            child->SetWidth(newWidth);
        } else {
            child->SetX(child->GetX() + shift);
        }
    }
}

void Panel::SetHeight(int32_t newHeight) {
    if (height == newHeight) return;
    const int32_t old = height;
    height = newHeight;
    geometryDirty = 1;
    // The same scheme against a design height of 600; "MenuVertPlane" children are stretched to
    // the new height.
    const int32_t shift = CentringShift(newHeight, 600) - CentringShift(old, 600);
    for (int32_t i = 0; i < children.GetCount(); ++i) {
        Control* child = children.GetAt(i);
        if (child->GetName().find("MenuVertPlane") != std::string::npos) {
            child->SetY(0);
            child->SetHeight(newHeight);
        } else {
            child->SetY(child->GetY() + shift);
        }
    }
}

void Panel::PlaceNamePanels() {
    const int32_t w = width;
    const int32_t h = height;
    for (int32_t i = 0; i < children.GetCount(); ++i) {
        Control* child = children.GetAt(i);
        if (child->GetName().find("MenuNamePanel") != std::string::npos) {
            // Both panels sit 28/768 of the height down: 28 at a height of 768, and 21 at 600
            // after truncation. The name panel's right edge sits 35/1024 of the width in from the
            // right; the other panel's left edge sits the same distance from the left.
            child->SetY(h * 28 / 768);
            child->SetX(width - w * 35 / 1024 - child->GetWidth());
        } else if (child->GetName().find("MenuPelkon3DTextPanel") != std::string::npos) {
            child->SetY(h * 28 / 768);
            child->SetX(w * 35 / 1024);
        }
    }
}

// ---- StatePanel --------------------------------------------------------------------------------

StatePanel::StatePanel(const ControlParams* params) : Panel(params) {
    type = kControlStatePanel;
    SetFocusable(params != nullptr ? params->Focusable : 0);
}

int32_t StatePanel::Create() {
    if (!imageName.empty()) {
        if (imageIndex < 0) {
            imageIndex = FindOrAddTexture(imageName, texturePreload, textureReleaseLevel, width, height);
        } else if (width != 0 || height != 0) {
            if (Texture* texture = TextureOf(imageIndex)) texture->EnsureLoaded();
        }
        if (disabledImageIndex < 0) disabledImageIndex = FindVariant("_e");
        if (checkedImageIndex < 0) checkedImageIndex = FindVariant("_p");
        std::string focusName;
        // The focus image has no fallback: without an "_f" name the index stays -1 and no overlay
        // is drawn.
        if (focusImageIndex < 0 && StateImageName(imageName, "_f", &focusName)) {
            focusImageIndex = FindOrAddTexture(focusName, texturePreload, textureReleaseLevel, width, height);
        }
    }
    TakeImageSize(imageIndex);
    return FinishCreate();
}

int32_t StatePanel::Render(uint32_t time, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (!visible) return kStatusOk;
    if (contentDirty) UpdateContent();
    if (vertexBuffer != nullptr) {
        if (geometryDirty) UpdateGeometry();
        if (gfx::Texture* texture = DeviceTextureOf(ShownImage())) {
            QueueBufferQuad(texture, vertexBuffer.get(), opaque ? 0 : 1);
        }
        // The focus overlay is queued after the state image and uses the same quad.
        if (focused) {
            if (gfx::Texture* overlay = DeviceTextureOf(focusImageIndex)) {
                QueueBufferQuad(overlay, vertexBuffer.get(), opaque ? 0 : 1);
            }
        }
    }
    children.RenderAll(time, device);
    return kStatusOk;
}

Control* StatePanel::OnMouseDown(int32_t px, int32_t py, int32_t button) {
    return PanelMouseDown(px, py, button, true);
}

// Follows the press path of PanelMouseDown but skips the hit test, the child dispatch and the
// button check. A fresh press fires no mouse-down callback; only a repeat press by the current
// owner does.
int32_t StatePanel::Press(int32_t px, int32_t py) {
    lastX = px;
    lastY = py;
    GuiManager* manager = TheGuiManager();
    if (manager == nullptr) return kStatusOk;
    if (manager->GetPressedId() >= 0) {
        if (state == kStatePressed) {
            SetPushed();
            SetFocus(1);
            FireMouseDown(0, px, py);
        }
        return kStatusOk;
    }
    if (!IsLive()) return kStatusOk;
    ChangeCursor(cursorShape, kStatePressed);
    if (state != kStatePressed) {
        state = kStatePressed;
        manager->SetPressedId(id);
        SetPushed();
        SetFocus(1);
    }
    return kStatusOk;
}

Control* StatePanel::OnKeyDown(uint16_t key) {
    GuiManager* manager = TheGuiManager();
    // Keys go to the base handler during any press, or when the panel is unfocused or not live.
    if (manager == nullptr || manager->GetPressedId() >= 0 || !focused || !IsLive()) return Control::OnKeyDown(key);
    bool moved = false;
    if (movable) {
        switch (key) {
            // Each code nudges a movable panel by one pixel: 0x25 left, 0x26 up, 0x27 right, 0x28
            // down.
            case 0x25: SetX(x - 1); moved = true; break;
            case 0x26: SetY(y - 1); moved = true; break;
            case 0x27: SetX(x + 1); moved = true; break;
            case 0x28: SetY(y + 1); moved = true; break;
            default: break;
        }
    }
    // The callback runs even after a nudge. A non-negative result consumes the key; otherwise only
    // a move consumes it.
    if (KeyDownCallback && KeyDownCallback(this, key) >= 0) return this;
    return moved ? this : nullptr;
}

// ---- PlainPanel --------------------------------------------------------------------------------

PlainPanel::PlainPanel(const ControlParams* params) : Panel(params) {
    type = kControlPlainPanel;
    modal = 1;
    visible = 0;
}
