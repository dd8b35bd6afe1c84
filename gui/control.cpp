/*
 * Implements the base GUI control behind every widget: its properties, its tree of children, its
 * device objects and drawing, and its routing of mouse and key events. The GUI manager holds the
 * hovered, pressed, focused and modal ids, and controls set and clear these as their own state
 * moves between normal, hovered and pressed. Setters mark geometry or content dirty, and Render
 * rebuilds them on demand. Geometry is laid out parent first, so absolute positions add up. Create
 * resolves the image and makes the vertex buffer; InvalidateDeviceObjects and RestoreDeviceObjects
 * drop and rebuild buffers through the tree.
 */
#include "gui/control.h"

#include <cstdio>

#include "core/application.h"
#include "core/status.h"
#include "gui/gui_manager.h"
#include "gui/gui_support.h"
#include "gui/mouse_cursor.h"
#include "image/font_manager.h"
#include "image/texture_manager.h"
#include "platform/gfx_device.h"

namespace {

// Ids come from this counter in construction order; PeekNextId shows the id the next control will
// get.
int32_t g_NextControlId = 0;
// Numbers the generated names of unnamed controls; ResetUnnamedCounter sets it.
int32_t g_UnnamedControls = 0;

}  // namespace

void Control::ResetUnnamedCounter(int32_t value) {
    g_UnnamedControls = value;
}
int32_t Control::PeekNextId() {
    return g_NextControlId;
}

// With params, the colours, geometry, callbacks and flags are copied; without them, only the name,
// cursor shape and font get defaults. SetFocusable runs here with the type value set before any
// derived constructor body; AnimatedButton, for one, assigns its type afterwards.
Control::Control(const ControlParams* params) : id(g_NextControlId++) {
    if (params != nullptr) {
        color = params->Color;
        pressedColor = params->PressedColor;
        disabledColor = params->DisabledColor;
        SetName(params->Name);
        SetFocusable(params->Focusable);
        SetEnabled(params->Enabled);
        x = params->X;
        y = params->Y;
        width = params->Width;
        height = params->Height;
        SetText(params->Text);
        group = params->Group;
        checked = params->Checked;
        SetCursorShape(params->CursorShape);
        SetFont(params->Font);
        SetModalResult(params->ModalResult);
        SetTextOffset(params->TextOffset);
        alignH = params->AlignH;
        alignV = params->AlignV;
        MouseDownCallback = params->MouseDownCallback;
        MouseUpCallback = params->MouseUpCallback;
        MouseMoveCallback = params->MouseMoveCallback;
        KeyDownCallback = params->KeyDownCallback;
        KeyUpCallback = params->KeyUpCallback;
        CharCallback = params->CharCallback;
        HideCallback = params->HideCallback;
        ShowCallback = params->ShowCallback;
        ClickCallback = params->ClickCallback;
        visible = params->Visible;
        textureReleaseLevel = params->TextureReleaseLevel;
        texturePreload = params->TexturePreload;
        clickSound = params->ClickSound;
        if (params->ImageName != nullptr) imageName = params->ImageName;
    } else {
        SetName(nullptr);
        cursorShape = -1;
        font = -1;
    }
    // Negative sizes are clamped to 0. Absolute positions stay 0 until the first UpdateGeometry.
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    absX = 0;
    absY = 0;
    state = kStateNormal;
}

Control::~Control() {
    Destroy();
}

// ---- Properties ------------------------------------------------------------------------------

void Control::SetName(const char* newName) {
    // A null name gets a generated one: with the counter at 7 the name is "UnknownControl007", and
    // the counter moves to 8.
    if (newName != nullptr) {
        name = newName;
        return;
    }
    char generated[32];
    std::snprintf(generated, sizeof(generated), "UnknownControl%03i", g_UnnamedControls++);
    name = generated;
}

void Control::SetFocusable(int32_t flag) {
    // The listed types are made unfocusable whatever the flag.
    switch (type) {
        case kControlProgressBar:
        case kControlAnimatedProgress:
        case kControlTextLabel:
        case kControlClickableLabel:
        case kControlPanel:
        case kControlPlainPanel:
        case kControlSelector:
        case kControlScrollBar:
        case kControlListBox:
        case kControlImageListBox:
            focusable = 0;
            break;
        default:
            focusable = flag;
            break;
    }
}

// Clears this control's own hover or press in the manager and resets its cursor and state. It then
// clears focus, hover and press on whichever controls FindChildById finds for the manager's ids,
// marking each for a content update.
void Control::ReleaseInteraction() {
    GuiManager* manager = TheGuiManager();
    if (manager != nullptr) {
        if (state == kStateHovered) manager->SetHoveredId(-1);
        if (state == kStatePressed) manager->SetPressedId(-1);
    }
    ChangeCursor(-1, kStateNormal);
    state = kStateNormal;
    if (manager == nullptr) return;
    if (Control* holder = FindChildById(manager->GetFocusedId())) {
        holder->SetFocus(0);
        holder->contentDirty = 1;
    }
    if (Control* hovered = FindChildById(manager->GetHoveredId())) {
        manager->SetHoveredId(-1);
        hovered->ChangeCursor(-1, kStateNormal);
        hovered->state = kStateNormal;
        hovered->contentDirty = 1;
    }
    if (Control* pressed = FindChildById(manager->GetPressedId())) {
        manager->SetPressedId(-1);
        pressed->ChangeCursor(-1, kStateNormal);
        pressed->state = kStateNormal;
        pressed->contentDirty = 1;
    }
}

void Control::SetEnabled(int32_t flag) {
    enabled = flag;
    // Disabling drops focus and any hover or press, so a disabled control keeps no input.
    if (flag == 0) {
        if (focused) SetFocus(0);
        ReleaseInteraction();
    }
    contentDirty = 1;
}

void Control::SetVisible(int32_t flag) {
    const int32_t show = flag != 0 ? 1 : 0;
    // Only real changes act: showing a shown control does not call ShowCallback again.
    if (visible == show) return;
    GuiManager* manager = TheGuiManager();
    // A modal control cannot show while a different modal control is shown; it stays hidden
    // instead.
    if (show && modal && manager != nullptr) {
        Control* shown = manager->GetModalControl();
        if (shown != nullptr && shown->id != id) {
            visible = 0;
            contentDirty = 1;
            return;
        }
    }
    if (show) {
        visible = 1;
        receivedResult = 0;
        // A control hidden since it was placed has not been laid out yet; its hit tests need
        // the absolute positions at once (a modal panel hovers the control under the pointer).
        if (geometryDirty) UpdateGeometry();
        // The manager records the shown modal control, which SendModalResult later reads.
        if (modal && manager != nullptr) manager->SetModalId(id);
        if (ShowCallback) ShowCallback(this);
    } else {
        // Hiding drops focus and frees the modal slot only if this control holds it. Hover and
        // press are cleared before HideCallback runs.
        visible = 0;
        SetFocus(0);
        if (modal && manager != nullptr && manager->GetModalId() == id) manager->SetModalId(-1);
        ReleaseInteraction();
        if (HideCallback) HideCallback(this);
    }
    contentDirty = 1;
}

void Control::SetX(int32_t value) {
    // Position and size setters mark geometry dirty only on a real change.
    if (x == value) return;
    x = value;
    geometryDirty = 1;
}

void Control::SetY(int32_t value) {
    if (y == value) return;
    y = value;
    geometryDirty = 1;
}

void Control::SetWidth(int32_t value) {
    if (width == value) return;
    width = value;
    geometryDirty = 1;
}

void Control::SetHeight(int32_t value) {
    if (height == value) return;
    height = value;
    geometryDirty = 1;
}

void Control::SetText(const char* newText) {
    // Null and empty text differ: null clears the optional, while empty keeps an empty string.
    // DrawCaption draws neither.
    if (newText != nullptr) {
        text = std::string(newText);
    } else {
        text.reset();
    }
    contentDirty = 1;
}

void Control::SetChecked(int32_t value) {
    // Equal values return early, so a radio button already checked is not reselected.
    if (checked == value) return;
    switch (type) {
        case kControlImageButton:
        case kControlAnimatedButton:
            break;
        case kControlRadioButton: {
            GuiManager* manager = TheGuiManager();
            // A radio button leaves its checked flag to the manager's SelectRadio, and only when
            // the manager has it registered.
            if (manager != nullptr && manager->FindById(id) != nullptr) manager->SelectRadio(id);
            break;
        }
        case kControlBase:
        case kControlCheckBox:
        case kControlPanel:
        case kControlStatePanel:
        case kControlPlainPanel:
            checked = value;
            contentDirty = 1;
            break;
        default:
            // Types not listed are forced unchecked.
            checked = 0;
            break;
    }
}

void Control::SetCursorShape(int32_t shape) {
    cursorShape = shape;
    // The cursor changes at once only while this control is hovered or pressed.
    if (state == kStateHovered || state == kStatePressed) {
        if (MouseCursor* cursor = TheMouseCursor()) cursor->SetShape(shape);
    }
}

void Control::SetFont(int32_t value) {
    if (font == value) return;
    font = value;
    contentDirty = 1;
}

void Control::SetColor(uint32_t colour) {
    color = colour;
    contentDirty = 1;
}

void Control::SetAlignH(int32_t align) {
    if (alignH == align) return;
    alignH = align;
    contentDirty = 1;
}

void Control::SetAlignV(int32_t align) {
    if (alignV == align) return;
    alignV = align;
    contentDirty = 1;
}

void Control::SetTextOffset(const int32_t* offset) {
    if (offset != nullptr) {
        textOffset = std::array<int32_t, 2>{offset[0], offset[1]};
    } else {
        textOffset.reset();
    }
    contentDirty = 1;
}

void Control::SetAlpha(float value) {
    // Clamped to 0..1: 1.4 gives 1 and -0.2 gives 0. Geometry is marked dirty because the alpha
    // goes into the quad's vertex colour.
    alpha = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    geometryDirty = 1;
}

float Control::GetEffectiveAlpha() const {
    // Multiplies up the parent chain: 0.5 under a parent at 0.5 under a root at 1 gives 0.25.
    return parent != nullptr ? alpha * parent->GetEffectiveAlpha() : alpha;
}

void Control::SetScale(float value) {
    // Sets both the current and the target scale, so the change is immediate. AnimatedButton eases
    // the scale only while it exceeds the target.
    if (value == targetScale) return;
    targetScale = value;
    scale = value;
}

void Control::SetOpaque(int32_t flag) {
    if (opaque == flag) return;
    opaque = flag;
    // The flag propagates down the whole subtree.
    for (int32_t i = 0; i < children.GetCount(); ++i) children.GetAt(i)->SetOpaque(flag);
}

// ---- Tree ------------------------------------------------------------------------------------

bool Control::CanAdopt(const Control* child) const {
    // A child must be free: not parented, not modal, and not registered with the manager by id.
    // Without a manager, only the first two checks apply.
    if (child == nullptr || child->parent != nullptr || child->modal) return false;
    GuiManager* manager = TheGuiManager();
    return manager == nullptr || manager->FindById(child->id) == nullptr;
}

int32_t Control::Adopt(std::unique_ptr<Control> child) {
    GuiManager* manager = TheGuiManager();
    // Focus is dropped before the child joins. If the root of this tree is one of the manager's
    // controls, the manager rebuilds its flat list. The child's index among the children is
    // returned.
    child->SetFocus(0);
    child->parent = this;
    const int32_t index = children.Add(std::move(child));
    if (manager != nullptr) {
        const Control* root = this;
        while (root->parent != nullptr) root = root->parent;
        for (int32_t i = 0; i < manager->GetControlCount(); ++i) {
            if (manager->GetControl(i) == root) {
                manager->RebuildFlatList();
                break;
            }
        }
    }
    return index;
}

Control* Control::FindChild(const char* childName) const {
    // Null or empty names find nothing.
    if (childName == nullptr || childName[0] == '\0') return nullptr;
    return children.FindByName(childName);
}

Control* Control::FindChildById(int32_t childId) const {
    return children.FindById(childId);
}

void Control::CollectAll(std::vector<Control*>* flat) {
    flat->push_back(this);
    children.CollectAll(flat);
}

bool Control::IsChildReachable(int32_t childId) const {
    // Walks down from this control: each control on the path to the id must be live, so a child
    // under a dead parent is unreachable.
    if (childId < 0 || !IsLive()) return false;
    for (int32_t i = 0; i < children.GetCount(); ++i) {
        const Control* child = children.GetAt(i);
        if (child->id == childId) return child->IsLive();
        if (child->FindChildById(childId) != nullptr) return child->IsChildReachable(childId);
    }
    return false;
}

void Control::SimulatePress() {
    // Fires only the mouse-down callback, at the centre: absX 100 with width 50 gives x 125. No
    // state or manager id changes.
    FireMouseDown(0, absX + width / 2, absY + height / 2);
}

void Control::SendModalResult() {
    // A result of 0 sends nothing. Otherwise the shown modal control stores this control's result
    // and hides.
    if (modalResult == 0) return;
    GuiManager* manager = TheGuiManager();
    if (manager == nullptr || manager->GetModalId() < 0) return;
    Control* shown = manager->GetModalControl();
    if (shown == nullptr || !shown->modal || !shown->visible) return;
    shown->receivedResult = modalResult;
    shown->SetVisible(0);
}

// ---- Device objects and drawing -------------------------------------------------------------

int32_t Control::EnsureVertexBuffer() {
    // Without a device, the buffer stays absent and the call still succeeds; Render then only lays
    // out the control and draws its children.
    if (vertexBuffer != nullptr || g_Application == nullptr || g_Application->GetDevice() == nullptr) {
        return kStatusOk;
    }
    vertexBuffer = CreateQuadBuffer();
    return vertexBuffer != nullptr ? kStatusOk : kStatusFail;
}

int32_t Control::Create() {
    TextureManager* textures = TheTextureManager();
    // An image name is resolved only while no image index is set. With a size given, a texture
    // found by name is reused only if its size matches; otherwise a texture is added at the
    // control's size. Without a size, a found texture is reused or one is added at its own size.
    if (imageIndex < 0 && !imageName.empty() && textures != nullptr) {
        const int32_t found = textures->FindByName(imageName.c_str());
        if (width != 0 || height != 0) {
            Texture* texture = textures->GetTexture(found);
            if (texture != nullptr && texture->GetWidth() == width && texture->GetHeight() == height) {
                imageIndex = found;
            } else {
                imageIndex = textures->AddTexture(imageName.c_str(), texturePreload, textureReleaseLevel,
                                                  nullptr, 1, width, height, nullptr, 0, 0, 1, 0);
            }
        } else {
            imageIndex = found >= 0
                             ? found
                             : textures->AddTexture(imageName.c_str(), texturePreload, textureReleaseLevel,
                                                    nullptr, 1, 0, 0, nullptr, 0, 0, 1, 0);
        }
    }
    // The control then takes the image's size whenever the device texture exists, which overrides
    // any given size.
    TakeImageSize(imageIndex);
    return FinishCreate();
}

int32_t Control::FinishCreate() {
    // Geometry and content are marked dirty so the first Render lays out and fills the control;
    // the children are created after it.
    if (EnsureVertexBuffer() < 0) return kStatusFail;
    geometryDirty = 1;
    contentDirty = 1;
    children.CreateAll();
    return kStatusOk;
}

void Control::TakeImageSize(int32_t image) {
    // The size stays as it is when there is no texture or the texture has no device texture.
    Texture* texture = TextureOf(image);
    if (texture != nullptr && texture->GetDeviceTexture() != nullptr) {
        width = texture->GetWidth();
        height = texture->GetHeight();
    }
}

int32_t Control::InvalidateDeviceObjects() {
    // Drops the buffers through the subtree. RestoreDeviceObjects rebuilds only buffers that
    // existed before, so it must not be relied on to make a first buffer.
    vertexBuffer.reset();
    return children.InvalidateAll();
}

int32_t Control::RestoreDeviceObjects() {
    // A control that never had a buffer stays without one after a restore.
    if (vertexBuffer != nullptr) {
        vertexBuffer.reset();
        vertexBuffer = CreateQuadBuffer();
        if (vertexBuffer == nullptr) return kStatusFail;
        geometryDirty = 1;
    }
    contentDirty = 1;
    return children.RestoreAll();
}

void Control::MarkDirty() {
    contentDirty = 1;
    children.MarkAllDirty();
}

void Control::Destroy() {
    // Also called by the destructor; the children are deleted with it.
    name.clear();
    text.reset();
    imageName.clear();
    vertexBuffer.reset();
    children.DeleteAll();
}

void Control::ComputeAbsolutePosition() {
    // Uses the parent's absolute position as last computed, so the parent must be laid out first.
    // UpdateGeometry ensures this by recursing from parent to children.
    absX = x;
    absY = y;
    if (parent != nullptr) {
        absX += parent->absX;
        absY += parent->absY;
    }
}

int32_t Control::UpdateGeometry() {
    // The dirty flag is cleared first. A failed quad write returns before the children are laid
    // out.
    geometryDirty = 0;
    ComputeAbsolutePosition();
    if (vertexBuffer != nullptr) {
        float uMax = 1.0f;
        float vMax = 1.0f;
        if (Texture* texture = TextureOf(imageIndex)) {
            // The texture is loaded here if needed so its UV extents are known; without a texture
            // the quad maps 0..1.
            if (!texture->IsLoaded()) texture->EnsureLoaded();
            uMax = texture->PixelToU(texture->GetWidth());
            vMax = texture->PixelToV(texture->GetHeight());
        }
        // The vertex colour is white, with its top byte from OpacityByte of the effective alpha.
        const uint32_t colour = (OpacityByte(GetEffectiveAlpha()) << 24) | 0xFFFFFFu;
        // The quad corners are shifted by half a pixel, and the quad spans width × height from
        // there.
        const float left = static_cast<float>(absX) - 0.5f;
        const float top = static_cast<float>(absY) - 0.5f;
        if (WriteQuad(vertexBuffer.get(), left, top, left + static_cast<float>(width),
                      top + static_cast<float>(height), 0.0f, 0.0f, uMax, vMax, colour) < 0) {
            return kStatusFail;
        }
    }
    children.UpdateAllGeometry();
    return kStatusOk;
}

uint32_t Control::TextColour() const {
    // Disabled wins over pressed, and pressed uses pressedColor.
    if (!enabled) return disabledColor;
    if (state == kStatePressed) return pressedColor;
    return color;
}

void Control::DrawCaption(uint32_t colour, bool smooth) {
    FontManager* fonts = TheFontManager();
    if (fonts == nullptr || !text || text->empty()) return;
    int32_t ax = 0;
    int32_t ay = 0;
    // The anchor inside the control comes from the alignment, the size and the optional offset,
    // and is added to the absolute position.
    TextAnchor(textOffset ? textOffset->data() : nullptr, alignH, alignV, width, height, &ax, &ay);
    const float px = static_cast<float>(absX + ax);
    const float py = static_cast<float>(absY + ay);
    if (smooth) {
        fonts->DrawTextSmooth(font, 0, px, py, text->c_str(), colour, GetEffectiveAlpha(), alignH, alignV,
                              scale);
    } else {
        fonts->DrawText(font, 0, px, py, text->c_str(), colour, GetEffectiveAlpha(), alignH, alignV, scale);
    }
}

int32_t Control::Render(uint32_t time, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (!visible) return kStatusOk;
    if (contentDirty) UpdateContent();
    // Content is refreshed first. Without a buffer, only layout runs and no picture or caption is
    // drawn; the children render either way.
    if (vertexBuffer != nullptr) {
        if (geometryDirty) UpdateGeometry();
        if (gfx::Texture* texture = DeviceTextureOf(imageIndex)) {
            QueueBufferQuad(texture, vertexBuffer.get(), opaque ? 0 : 1, quadAddressU);
        }
        DrawCaption(TextColour());
    } else {
        UpdateGeometry();
    }
    children.RenderAll(time, device);
    return kStatusOk;
}

int32_t Control::UpdateContent() {
    contentDirty = 0;
    return kStatusOk;
}

bool Control::HitTest(int32_t px, int32_t py) {
    // Outside the box nothing hits. Inside, no texture means the whole box hits, an unloaded
    // texture misses, and a loaded one hits only where its pixel is opaque.
    if (px < absX || px >= absX + width || py < absY || py >= absY + height) return false;
    Texture* texture = TextureOf(imageIndex);
    if (texture == nullptr) return true;
    if (!texture->IsLoaded()) return false;
    return texture->IsPixelOpaque(px - absX, py - absY);
}

// ---- Events ------------------------------------------------------------------------------------

void Control::ChangeCursor(int32_t shape, int32_t newState) {
    // Acts only when the state is about to change, so callers must call it before assigning the
    // new state.
    if (newState == state) return;
    if (MouseCursor* cursor = TheMouseCursor()) cursor->SetShape(shape);
}

Control* Control::OnMouseDown(int32_t px, int32_t py, int32_t button) {
    GuiManager* manager = TheGuiManager();
    if (manager == nullptr) return nullptr;
    // While some control is pressed, only that control acts, and a left press checks it again and
    // fires its mouse-down. Other controls just pass the event down to their children.
    if (manager->GetPressedId() >= 0) {
        if (state == kStatePressed) {
            if (button == 0) {
                SetChecked(1);
                FireMouseDown(button, px, py);
            }
            return this;
        }
        return IsLive() ? children.DispatchMouseDown(px, py, button) : nullptr;
    }
    if (!IsLive()) return nullptr;
    // A child that takes the press drops this control's own press state.
    if (Control* taker = children.DispatchMouseDown(px, py, button)) {
        if (button == 0 && state != kStateNormal) {
            state = kStateNormal;
            SetChecked(0);
        }
        return taker;
    }
    if (!HitTest(px, py)) return nullptr;
    // A left press over the control captures it: the manager's pressed id is set and the control
    // is checked. Other buttons are claimed without effect.
    if (button == 0) {
        ChangeCursor(cursorShape, kStatePressed);
        if (state != kStatePressed) {
            state = kStatePressed;
            manager->SetPressedId(id);
            SetChecked(1);
        }
        FireMouseDown(button, px, py);
    }
    return this;
}

Control* Control::OnMouseUp(int32_t px, int32_t py, int32_t button) {
    GuiManager* manager = TheGuiManager();
    if (manager == nullptr) return nullptr;
    if (manager->GetPressedId() >= 0) {
        if (state == kStatePressed) {
            // A pressed control finishes its press on the left release, wherever the pointer is.
            if (button == 0) ReleasePress(px, py);
            return this;
        }
        return IsLive() ? children.DispatchMouseUp(px, py, button) : nullptr;
    }
    if (!IsLive()) return nullptr;
    if (Control* taker = children.DispatchMouseUp(px, py, button)) {
        if (button == 0 && state != kStateNormal) {
            state = kStateNormal;
            if (ShowsState()) contentDirty = 1;
        }
        return taker;
    }
    if (!HitTest(px, py)) return nullptr;
    // Without a press, a left release over the control calls ReleaseOver, which subclasses such as
    // AnimatedButton override.
    if (button == 0) ReleaseOver(px, py);
    return this;
}

void Control::ReleasePress(int32_t px, int32_t py) {
    // The click sound, click, mouse-up and modal result happen only when the release is over the
    // control.
    if (HitTest(px, py)) {
        PlayControlSound(clickSound, static_cast<float>(px), static_cast<float>(py));
        FireClick();
        FireMouseUp(0, px, py);
        SendModalResult();
    }
    EndPress(px, py);
    // The press ends and the control is unchecked either way.
    SetChecked(0);
}

void Control::EndPress(int32_t px, int32_t py) {
    ChangeCursor(-1, kStateNormal);
    state = kStateNormal;
    if (GuiManager* manager = TheGuiManager()) {
        if (manager->GetPressedId() == id) manager->SetPressedId(-1);
        if (manager->GetHoveredId() == id) manager->SetHoveredId(-1);
        // The pressed and hovered ids are cleared first, then the move is replayed through the
        // manager so the control under the pointer regains its hover.
        manager->OnMouseMove(px, py);
    }
}

void Control::HoverFromPress() {
    // Turns a press straight into a hover without passing through normal.
    ChangeCursor(cursorShape, kStateHovered);
    if (state != kStateHovered) {
        state = kStateHovered;
        if (GuiManager* manager = TheGuiManager()) manager->SetHoveredId(id);
    }
}

Control* Control::OnMouseMove(int32_t px, int32_t py) {
    GuiManager* manager = TheGuiManager();
    if (manager == nullptr) return nullptr;
    // While a control is pressed, only that control receives moves.
    if (manager->GetPressedId() >= 0) {
        if (state == kStatePressed) {
            FireMouseMove(px, py);
            return this;
        }
        return IsLive() ? children.DispatchMouseMove(px, py) : nullptr;
    }
    if (!IsLive()) return nullptr;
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

// While a control is pressed, that control passes the key only to its callback, and only when
// focused; other controls forward it to their children. Otherwise a focused control consumes the
// key only if its callback returns 0 or more, and an unfocused one forwards it to its children.
template <typename Key, typename Callback, typename Dispatch>
Control* Control::RouteKey(Key key, const Callback& callback, Dispatch dispatch) {
    GuiManager* manager = TheGuiManager();
    if (manager == nullptr) return nullptr;
    if (manager->GetPressedId() >= 0) {
        if (state == kStatePressed) {
            if (focused && callback && callback(this, key) >= 0) return this;
            return nullptr;
        }
        return IsLive() ? dispatch(key) : nullptr;
    }
    if (!IsLive()) return nullptr;
    if (focused) {
        if (callback && callback(this, key) >= 0) return this;
        return nullptr;
    }
    return dispatch(key);
}

Control* Control::OnKeyDown(uint16_t key) {
    return RouteKey(key, KeyDownCallback, [this](uint16_t k) { return children.DispatchKeyDown(k); });
}

Control* Control::OnKeyUp(uint16_t key) {
    return RouteKey(key, KeyUpCallback, [this](uint16_t k) { return children.DispatchKeyUp(k); });
}

Control* Control::OnChar(uint8_t character) {
    return RouteKey(character, CharCallback, [this](uint8_t c) { return children.DispatchChar(c); });
}

void Control::SetFocus(int32_t flag) {
    // Dropping focus always succeeds and frees the manager's focused id if this control holds it.
    // Taking focus needs the control visible, enabled, focusable, registered with the manager and
    // reachable; otherwise the call does nothing.
    const int32_t take = flag != 0 ? 1 : 0;
    if (focused == take) return;
    GuiManager* manager = TheGuiManager();
    if (!take) {
        focused = 0;
        if (manager != nullptr && manager->GetFocusedId() == id) manager->SetFocusedId(-1);
        contentDirty = 1;
        return;
    }
    if (!visible || !enabled || !focusable || manager == nullptr) return;
    if (manager->FindById(id) == nullptr || !manager->IsReachable(id)) return;
    focused = 1;
    if (manager->GetFocusedId() != id) manager->SetFocusedId(id);
    contentDirty = 1;
}
