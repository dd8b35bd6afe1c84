/*
 * Implements three image buttons that each pick one registered texture per state and queue it as a
 * screen quad every frame. Create registers the main picture and the suffixed state pictures
 * through RegisterPictures. RenderButton then draws the picture, the caption, the focus overlay
 * and the children from the shared vertex buffer. ImageButton input has two phases: OnMouseDown or
 * the Enter key goes through Press, which records the button as the GuiManager's pressed control,
 * and the click fires on release (ReleasePress or Enter key-up) before Release undoes the press.
 * CheckBox and RadioButton act on the press itself through Choose and AfterChoice and never call
 * Press.
 */
#include "gui/image_button.h"

#include "core/status.h"
#include "gui/gui_manager.h"
#include "gui/gui_support.h"
#include "gui/mouse_cursor.h"
#include "image/texture_manager.h"

ImageButton::ImageButton(const ControlParams* params) : Control(params) {
    type = kControlImageButton;
    checked = 0;
}

void ImageButton::RegisterPictures(bool animated) {
    if (imageName.empty()) return;
    // Each picture is looked up only while its handle is still -1, so a second call keeps the
    // handles from the first.
    if (imageIndex == -1) imageIndex = FindOrAddTexture(imageName, texturePreload, textureReleaseLevel, width, height);
    TextureManager* textures = TheTextureManager();
    auto findOnly = [&](const std::string& name) { return textures != nullptr ? textures->FindByName(name.c_str()) : -1; };
    auto findOrAdd = [&](const std::string& name) {
        return FindOrAddTexture(name, texturePreload, textureReleaseLevel, width, height);
    };
    std::string name;
    // The disabled picture is registered whenever the name has a known extension, whether or not
    // its file exists.
    if (disabledImage == -1 && StateImageName(imageName, "_e", &name)) disabledImage = findOrAdd(name);
    if (hoverImage == -1 && StateImageName(imageName, "_h", &name)) {
        // For hover, a file on disk is registered. Otherwise an already registered "_h" texture is
        // reused, and failing that the normal picture.
        if (GameFileExists(name)) {
            hoverImage = findOrAdd(name);
        } else {
            const int32_t found = findOnly(name);
            hoverImage = found >= 0 ? found : imageIndex;
        }
    }
    if (focusImage == -1 && StateImageName(imageName, "_f", &name)) {
        // Focus is registered when the button is animated or the file exists. Otherwise only an
        // existing registration is taken, and a result of -1 leaves the focus overlay undrawn in
        // RenderButton.
        focusImage = (animated || GameFileExists(name)) ? findOrAdd(name) : findOnly(name);
    }
    if (!animated) {
        if (pressedImage == -1 && StateImageName(imageName, "_p", &name)) pressedImage = findOrAdd(name);
    } else if (pressedImage == -1) {
        pressedImage = imageIndex;
    }
}

int32_t ImageButton::Create() {
    RegisterPictures(false);
    // A zero width or height takes the size of the main picture before FinishCreate runs.
    if (width == 0 || height == 0) TakeImageSize(imageIndex);
    return FinishCreate();
}

int32_t ImageButton::StatePicture() const {
    // The checked flag is tested first, so a pushed or checked button shows pressedImage even when
    // it is disabled or hovered.
    if (checked) return pressedImage;
    if (!enabled) return disabledImage;
    if (state == kStateHovered) return hoverImage;
    return imageIndex;
}

uint32_t ImageButton::ButtonTextColour() const {
    if (!enabled) return disabledColor;
    if (state == kStatePressed) return pressedColor;
    return color;
}

int32_t ImageButton::RenderButton(uint32_t time, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (!visible) return kStatusOk;
    if (contentDirty) UpdateContent();
    // Without a vertex buffer no quad can be queued, so geometry is still updated but only the
    // children are drawn.
    if (vertexBuffer == nullptr) {
        UpdateGeometry();
        return children.RenderAll(time, device);
    }
    if (geometryDirty) UpdateGeometry();
    if (gfx::Texture* texture = DeviceTextureOf(StatePicture())) {
        QueueBufferQuad(texture, vertexBuffer.get(), opaque ? 0 : 1);
    }
    // The caption is queued after the picture and before the focus overlay.
    DrawCaption(ButtonTextColour());
    if (focused) {
        if (gfx::Texture* overlay = DeviceTextureOf(focusImage)) {
            // The overlay reuses the picture's vertex buffer, so it covers exactly the same
            // rectangle.
            QueueBufferQuad(overlay, vertexBuffer.get(), opaque ? 0 : 1);
        }
    }
    return children.RenderAll(time, device);
}

int32_t ImageButton::Render(uint32_t time, gfx::Device* device) { return RenderButton(time, device); }

bool ImageButton::HitTest(int32_t px, int32_t py) {
    // Points outside the rectangle are rejected first; inside it, the current state picture
    // decides pixel by pixel.
    if (px < absX || px >= absX + width || py < absY || py >= absY + height) return false;
    Texture* texture = TextureOf(StatePicture());
    // With no picture the whole rectangle counts as a hit; a picture that is not loaded yet hits
    // nowhere.
    if (texture == nullptr) return true;
    if (!texture->IsLoaded()) return false;
    // The point is made local to the button's top-left corner.
    return texture->IsPixelOpaque(px - absX, py - absY);
}

void ImageButton::SetPushedLook(int32_t on) {
    // Only a change marks the content dirty, so repeated calls with the same value do nothing.
    if (checked == on) return;
    checked = on;
    contentDirty = 1;
}

void ImageButton::Press() {
    // The cursor is updated on every call, but the state, pressed id, look and focus change only
    // on the first press.
    ChangeCursor(cursorShape, kStatePressed);
    if (state != kStatePressed) {
        state = kStatePressed;
        if (GuiManager* manager = TheGuiManager()) manager->SetPressedId(id);
        SetPushedLook(1);
        SetFocus(1);
    }
}

void ImageButton::Release(int32_t px, int32_t py) {
    EndPress(px, py);
    SetPushedLook(0);
}

Control* ImageButton::OnMouseDown(int32_t px, int32_t py, int32_t button) {
    GuiManager* manager = TheGuiManager();
    if (manager == nullptr) return nullptr;
    // While some control holds the press, only the pressed button itself keeps handling. A left
    // click on it restores the pushed look and focus; any other mouse button is absorbed.
    if (manager->GetPressedId() >= 0) {
        if (state == kStatePressed) {
            if (button == 0) {
                SetPushedLook(1);
                SetFocus(1);
                FireMouseDown(0, px, py);
            }
            return this;
        }
        // This is not the pressed button, so only its children may take the event.
        return IsLive() ? children.DispatchMouseDown(px, py, button) : nullptr;
    }
    if (!IsLive()) return nullptr;
    // Children get the press before the button's own area. When one takes a left press, the button
    // drops back to normal and unpushed.
    if (Control* taker = children.DispatchMouseDown(px, py, button)) {
        if (button == 0 && state != kStateNormal) {
            state = kStateNormal;
            SetPushedLook(0);
        }
        return taker;
    }
    if (!HitTest(px, py)) return nullptr;
    // Other mouse buttons over the button are consumed without pressing it.
    if (button != 0) return this;
    Press();
    FireMouseDown(0, px, py);
    return this;
}

void ImageButton::ReleasePress(int32_t px, int32_t py) {
    // The mouse-up callback, sound, click and modal result happen only when the release lands on a
    // hit of the button. Release runs either way, so dragging off cancels the click.
    if (HitTest(px, py)) {
        FireMouseUp(0, px, py);
        PlayControlSound(clickSound, static_cast<float>(px), static_cast<float>(py));
        FireClick();
        SendModalResult();
    }
    Release(px, py);
}

Control* ImageButton::OnKeyDown(uint16_t key) {
    GuiManager* manager = TheGuiManager();
    // Key 13 presses only a live, focused button while no control holds the press; the click waits
    // for the key-up.
    if (key == 13 && manager != nullptr && IsLive() && focused && manager->GetPressedId() < 0) {
        Press();
        if (KeyDownCallback) KeyDownCallback(this, 13);
        return this;
    }
    return Control::OnKeyDown(key);
}

Control* ImageButton::OnKeyUp(uint16_t key) {
    GuiManager* manager = TheGuiManager();
    // Key-up clicks only when this button is the pressed one and still focused. The sound plays at
    // the button's centre.
    if (key == 13 && manager != nullptr && manager->GetPressedId() >= 0 && state == kStatePressed && focused) {
        PlayControlSound(clickSound, CentreX(), CentreY());
        FireClick();
        SendModalResult();
        MouseCursor* cursor = TheMouseCursor();
        // Release needs a point, so the cursor position is used, or (0, 0) when there is no
        // cursor.
        Release(cursor != nullptr ? cursor->GetX() : 0, cursor != nullptr ? cursor->GetY() : 0);
        if (KeyUpCallback) KeyUpCallback(this, 13);
        return this;
    }
    return Control::OnKeyUp(key);
}

// ---- CheckBox ----------------------------------------------------------------------------------

CheckBox::CheckBox(const ControlParams* params) : ImageButton(params) {
    type = kControlCheckBox;
    // Check boxes start from the Checked parameter, while plain image buttons always start
    // unchecked.
    checked = params != nullptr ? params->Checked : 0;
}

uint32_t CheckBox::ButtonTextColour() const {
    if (!enabled) return disabledColor;
    // The colour follows the checked flag, not the pressed state that ImageButton uses.
    if (checked) return pressedColor;
    return color;
}

int32_t CheckBox::Render(uint32_t time, gfx::Device* device) { return RenderButton(time, device); }

// Toggles the flag: 0 becomes 1, and any non-zero value becomes 0.
void CheckBox::Choose() { SetChecked(checked ? 0 : 1); }

void CheckBox::AfterChoice(int32_t px, int32_t py) {
    // The check-box order is sound, click callback, focus, then mouse-down callback; RadioButton
    // moves the focus first.
    PlayControlSound(clickSound, static_cast<float>(px), static_cast<float>(py));
    FireClick();
    SetFocus(1);
    FireMouseDown(0, px, py);
}

Control* CheckBox::OnMouseDown(int32_t px, int32_t py, int32_t button) {
    GuiManager* manager = TheGuiManager();
    if (manager == nullptr) return nullptr;
    // While any control holds the press, the box ignores clicks and only its children may respond.
    if (manager->GetPressedId() >= 0) return IsLive() ? children.DispatchMouseDown(px, py, button) : nullptr;
    if (!IsLive()) return nullptr;
    if (Control* taker = children.DispatchMouseDown(px, py, button)) {
        if (button == 0 && state != kStateNormal) {
            state = kStateNormal;
            contentDirty = 1;
        }
        return taker;
    }
    if (!HitTest(px, py)) return nullptr;
    if (button != 0) return this;
    // The choice happens on the press itself and Press is never called, so no pressed id is
    // recorded for the box.
    HoverFromPress();
    Choose();
    AfterChoice(px, py);
    return this;
}

void CheckBox::ReleaseOver(int32_t px, int32_t py) {
    HoverFromPress();
    FireMouseUp(0, px, py);
}

Control* CheckBox::OnKeyDown(uint16_t key) {
    GuiManager* manager = TheGuiManager();
    if (key == 13 && manager != nullptr && IsLive() && focused && manager->GetPressedId() < 0) {
        // Key 13 chooses and clicks at once on key-down.
        Choose();
        PlayControlSound(clickSound, CentreX(), CentreY());
        FireClick();
        if (KeyDownCallback) KeyDownCallback(this, 13);
        return this;
    }
    return Control::OnKeyDown(key);
}

// Skips ImageButton::OnKeyUp, so no second click fires on key-up.
Control* CheckBox::OnKeyUp(uint16_t key) { return Control::OnKeyUp(key); }

// ---- RadioButton -------------------------------------------------------------------------------

RadioButton::RadioButton(const ControlParams* params) : CheckBox(params) { type = kControlRadioButton; }

// Always selects, so pressing an already selected radio button leaves it selected.
void RadioButton::Choose() { SetChecked(1); }

void RadioButton::AfterChoice(int32_t px, int32_t py) {
    SetFocus(1);
    PlayControlSound(clickSound, static_cast<float>(px), static_cast<float>(py));
    FireClick();
    FireMouseDown(0, px, py);
}

Control* RadioButton::OnMouseDown(int32_t px, int32_t py, int32_t button) {
    // Forwards directly to CheckBox; Choose and AfterChoice are virtual, so the RadioButton
    // versions still run.
    return CheckBox::OnMouseDown(px, py, button);
}

Control* RadioButton::OnKeyDown(uint16_t key) { return CheckBox::OnKeyDown(key); }
