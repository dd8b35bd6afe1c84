/*
 * Registers top-level controls and keeps a flat pre-order list of all of them, rebuilt after each
 * add. Focus, hover, press and modal are stored as ids, and Resolve turns them into pointers on
 * each access, writing -1 back for an id that no longer resolves. Each input entry refreshes the
 * ids first. A focused key-bind box then takes mouse presses, a modal control takes every event,
 * and otherwise the list dispatches last to first.
 */
#include "gui/gui_manager.h"

#include <cstring>

#include "core/application.h"
#include "core/status.h"
#include "gui/control.h"
#include "gui/gui_support.h"
#include "gui/mouse_cursor.h"
#include "platform/gfx_device.h"
#include "platform/gfx_types.h"

GuiManager::GuiManager() { flatList.reserve(2000); }

GuiManager::~GuiManager() { Clear(); }

int32_t GuiManager::AddControl(std::unique_ptr<Control>&& control) {
    if (control == nullptr) return -1;
    Control* added = control.get();
    const int32_t index = controls.Add(std::move(control));
    if (added->IsModal()) added->SetVisible(0);
    // Controls added later to a child list join the flat list only at the next RebuildFlatList.
    RebuildFlatList();
    return index;
}

int32_t GuiManager::FindIndex(const char* name) const {
    if (name == nullptr || name[0] == '\0') return -1;
    for (int32_t i = 0; i < controls.GetCount(); ++i) {
        // Only top-level controls are compared, unlike FindControl, which also searches
        // descendants.
        if (controls.GetAt(i)->GetName() == name) return i;
    }
    return -1;
}

Control* GuiManager::Resolve(int32_t* id) {
    Control* control = controls.FindById(*id);
    if (control == nullptr) *id = -1;
    return control;
}

void GuiManager::RefreshIds() {
    // The pointers are discarded; each call is made only to clear its id when stale.
    GetFocusedControl();
    GetHoveredControl();
    GetPressedControl();
    GetModalControl();
}

bool GuiManager::IsInside(const Control* control, const Control* ancestor) const {
    // The walk starts at the parent, so a control never counts as inside itself.
    for (const Control* c = control != nullptr ? control->GetParent() : nullptr; c != nullptr; c = c->GetParent()) {
        if (c == ancestor) return true;
    }
    return false;
}

void GuiManager::SetFocusedId(int32_t id) {
    // An id that doesn't resolve is stored as -1; the old control loses its focus only when its id
    // differs.
    if (controls.FindById(id) == nullptr) id = -1;
    Control* previous = GetFocusedControl();
    focusedId = id;
    if (previous != nullptr && previous->GetId() != id) previous->SetFocus(0);
}

void GuiManager::SetHoveredId(int32_t id) {
    // Hover stays frozen while a control is pressed.
    if (GetPressedControl() != nullptr) return;
    if (id == hoveredId) return;
    Control* previous = GetHoveredControl();
    hoveredId = id;
    if (previous == nullptr) return;
    // The cursor goes back first: it changes only while the state still differs.
    if (controls.FindById(id) == nullptr) previous->ChangeCursor(-1, kStateNormal);
    previous->state = kStateNormal;
    previous->contentDirty = 1;
}

void GuiManager::SetPressedId(int32_t id) {
    pressedId = id;
    Control* pressed = controls.FindById(id);
    // The id is kept even when unresolved. Only a resolved press clears the hover, resetting any
    // hovered control other than the pressed one.
    if (pressed == nullptr) return;
    Control* hovered = GetHoveredControl();
    if (hovered != nullptr && hovered != pressed) {
        hovered->state = kStateNormal;
        hovered->contentDirty = 1;
    }
    hoveredId = -1;
}

void GuiManager::SetModalId(int32_t id) {
    modalId = id;
    Control* modal = controls.FindById(id);
    if (modal == nullptr) return;
    if (Control* pressed = GetPressedControl(); pressed != nullptr && !IsInside(pressed, modal)) {
        // The release point lies one pixel above and left of the control's corner.
        pressed->OnMouseUp(pressed->GetAbsX() - 1, pressed->GetAbsY() - 1, 0);
    }
    if (Control* focused = GetFocusedControl(); focused != nullptr && !IsInside(focused, modal)) {
        focused->SetFocus(0);
    }
    if (Control* hovered = GetHoveredControl(); hovered != nullptr && !IsInside(hovered, modal)) {
        hovered->ChangeCursor(-1, kStateNormal);
        hovered->state = kStateNormal;
        hovered->contentDirty = 1;
    }
    // Replaying a move at the cursor position lets the hover settle under the modal control.
    if (MouseCursor* cursor = TheMouseCursor()) OnMouseMove(cursor->GetX(), cursor->GetY());
}

void GuiManager::SelectRadio(int32_t id) {
    Control* radio = controls.FindById(id);
    // Only an unchecked radio button is checked. Its group is matched across the flat list, so
    // radios absent from that list keep their state.
    if (radio == nullptr || radio->GetChecked() == 1 || radio->GetType() != kControlRadioButton) return;
    radio->checked = 1;
    radio->contentDirty = 1;
    for (Control* other : flatList) {
        if (other == radio || other->GetType() != kControlRadioButton) continue;
        if (other->GetGroup() != radio->GetGroup() || other->GetChecked() == 0) continue;
        other->checked = 0;
        other->contentDirty = 1;
    }
}

Control* GuiManager::MoveFocus(int32_t forward) {
    // No traversal happens while a control is held pressed.
    if (GetPressedControl() != nullptr) return nullptr;
    const int32_t n = static_cast<int32_t>(flatList.size());
    Control* modal = GetModalControl();
    Control* focused = GetFocusedControl();
    auto positionOf = [&](const Control* control) {
        for (int32_t i = 0; i < n; ++i) {
            if (flatList[static_cast<size_t>(i)] == control) return i;
        }
        return -1;
    };
    int32_t start = -1;
    if (focused != nullptr) start = positionOf(focused);
    if (modal != nullptr && start < 0) start = positionOf(modal);
    auto tryAt = [&](int32_t i) -> Control* {
        Control* candidate = flatList[static_cast<size_t>(i)];
        if (modal != nullptr && !IsInside(candidate, modal)) return nullptr;
        candidate->SetFocus(1);
        // A candidate counts only if it is focused after SetFocus(1), so controls that stay
        // unfocused are passed over.
        return candidate->IsFocused() ? candidate : nullptr;
    };
    for (int32_t step = 1; step <= n; ++step) {
        int32_t i = 0;
        if (start < 0) {
            if (step > n) break;
            i = forward ? step - 1 : n - step;
        } else {
            if (step == n) break;  // the starting entry itself is not retried
            // From a start, the other n - 1 entries are tried with wrap: n = 5, start 3, forward
            // gives 4, 0, 1, 2. Without a start, all n entries are tried, from the first going
            // forward or from the last going backward.
            i = forward ? (start + step) % n : (start - step + n) % n;
        }
        if (Control* taken = tryAt(i)) return taken;
    }
    return nullptr;
}

void GuiManager::RebuildFlatList() {
    flatList.clear();
    controls.CollectAll(&flatList);
}

Control* GuiManager::OnMouseDown(int32_t x, int32_t y, int32_t button) {
    RefreshIds();
    Control* focused = GetFocusedControl();
    // A focused key-bind box gets the press wherever it lands, even over a modal control, so any
    // click can become its binding.
    if (focused != nullptr && focused->GetType() == kControlKeyBindBox) return focused->OnMouseDown(x, y, button);
    if (Control* modal = GetModalControl()) return modal->OnMouseDown(x, y, button);
    return controls.DispatchMouseDown(x, y, button);
}

Control* GuiManager::OnMouseUp(int32_t x, int32_t y, int32_t button) {
    RefreshIds();
    if (Control* modal = GetModalControl()) return modal->OnMouseUp(x, y, button);
    return controls.DispatchMouseUp(x, y, button);
}

Control* GuiManager::OnMouseMove(int32_t x, int32_t y) {
    RefreshIds();
    if (Control* modal = GetModalControl()) return modal->OnMouseMove(x, y);
    return controls.DispatchMouseMove(x, y);
}

Control* GuiManager::OnKeyDown(uint16_t key) {
    RefreshIds();
    // Key 9 always moves the focus forward and never reaches a control.
    if (key == 9) return MoveFocus(1);
    if (Control* modal = GetModalControl()) return modal->OnKeyDown(key);
    return controls.DispatchKeyDown(key);
}

Control* GuiManager::OnKeyUp(uint16_t key) {
    RefreshIds();
    if (Control* modal = GetModalControl()) return modal->OnKeyUp(key);
    return controls.DispatchKeyUp(key);
}

Control* GuiManager::OnChar(uint8_t character) {
    RefreshIds();
    if (Control* modal = GetModalControl()) return modal->OnChar(character);
    return controls.DispatchChar(character);
}

int32_t GuiManager::Render(uint32_t time, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    device->SetVertexShader(gfx::kFvfScreen);
    controls.RenderAll(time, device);
    return kStatusOk;
}

void GuiManager::Clear() {
    // The flat list is emptied before the controls are deleted, so it keeps no pointers to them.
    flatList.clear();
    controls.DeleteAll();
}
