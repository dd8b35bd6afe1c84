#pragma once
// The application's registry of top-level controls. It owns them, keeps a flat pre-order list
// of every registered control for focus traversal, and holds the ids of the focused, hovered,
// pressed and modal control (-1 none). The ids are the truth: a pointer is looked up from the id
// each time, and an id that no longer resolves becomes -1 at that lookup.

#include <cstdint>
#include <memory>
#include <vector>

#include "gui/control_list.h"

namespace gfx {
class Device;
}
class Control;

class GuiManager {
public:
    GuiManager();
    virtual ~GuiManager();
    GuiManager(const GuiManager&) = delete;
    GuiManager& operator=(const GuiManager&) = delete;

    // Registers a top-level control (hidden first when modal) and returns its index; -1 for null.
    int32_t AddControl(std::unique_ptr<Control>&& control);
    Control* GetControl(int32_t index) const { return controls.GetAt(index); }
    int32_t GetControlCount() const { return controls.GetCount(); }
    // Index of the first top-level control with exactly the name; -1 when none.
    int32_t FindIndex(const char* name) const;
    Control* FindControl(const char* name) const { return controls.FindByName(name); }
    Control* FindById(int32_t id) const { return controls.FindById(id); }
    bool IsReachable(int32_t id) const { return controls.IsReachable(id); }

    Control* GetFocusedControl() { return Resolve(&focusedId); }
    Control* GetHoveredControl() { return Resolve(&hoveredId); }
    Control* GetPressedControl() { return Resolve(&pressedId); }
    Control* GetModalControl() { return Resolve(&modalId); }
    int32_t GetFocusedId() const { return focusedId; }
    int32_t GetHoveredId() const { return hoveredId; }
    int32_t GetPressedId() const { return pressedId; }
    int32_t GetModalId() const { return modalId; }

    void SetFocusedId(int32_t id);
    void SetHoveredId(int32_t id);
    void SetPressedId(int32_t id);
    void SetModalId(int32_t id);

    // Checks the radio button with the id and unchecks the others of its group.
    void SelectRadio(int32_t id);
    // Tab traversal over the flat list; the control that took the focus, or null.
    Control* MoveFocus(int32_t forward);
    void RebuildFlatList();
    const std::vector<Control*>& GetFlatList() const { return flatList; }

    // Input entries; each returns the control that handled the event.
    Control* OnMouseDown(int32_t x, int32_t y, int32_t button);
    Control* OnMouseUp(int32_t x, int32_t y, int32_t button);
    Control* OnMouseMove(int32_t x, int32_t y);
    Control* OnKeyDown(uint16_t key);
    Control* OnKeyUp(uint16_t key);
    Control* OnChar(uint8_t character);

    int32_t Render(uint32_t time, gfx::Device* device);
    int32_t CreateAll() { return controls.CreateAll(); }
    int32_t InvalidateDeviceObjects() { return controls.InvalidateAll(); }
    int32_t RestoreDeviceObjects() { return controls.RestoreAll(); }
    int32_t MarkAllDirty() { return controls.MarkAllDirty(); }
    // Deletes every registered control; the ids fall back to -1 at their next lookup.
    void Clear();

    ControlList& GetControls() { return controls; }

private:
    Control* Resolve(int32_t* id);
    // Drops ids that no longer resolve, so a deleted control cannot hold the GUI pressed.
    void RefreshIds();
    bool IsInside(const Control* control, const Control* ancestor) const;

    int32_t focusedId = -1;
    int32_t hoveredId = -1;
    int32_t pressedId = -1;
    int32_t modalId = -1;
    ControlList controls;
    std::vector<Control*> flatList;
};
