#pragma once
// The ordered, owning list of controls that every control keeps for its children and the GUI
// manager keeps for the top level. Device, layout and drawing operations go to every member
// first to last; input goes from the last member to the first until one takes it.

#include <cstdint>
#include <memory>
#include <vector>

namespace gfx {
class Device;
}
class Control;

class ControlList {
public:
    ControlList();
    virtual ~ControlList();
    ControlList(const ControlList&) = delete;
    ControlList& operator=(const ControlList&) = delete;

    // Takes the control over (its focus dropped) and returns its index; -1 for null.
    int32_t Add(std::unique_ptr<Control> control);
    Control* GetAt(int32_t index) const;
    int32_t GetCount() const { return static_cast<int32_t>(members.size()); }

    // Depth-first searches: each member, then its descendants, before the next member.
    Control* FindByName(const char* name) const;
    Control* FindById(int32_t id) const;
    // True when the control with the id lies in this tree and it and every ancestor in the
    // tree are visible and enabled.
    bool IsReachable(int32_t id) const;
    void CollectAll(std::vector<Control*>* flat) const;

    int32_t CreateAll();
    int32_t InvalidateAll();
    int32_t RestoreAll();
    int32_t MarkAllDirty();
    int32_t UpdateAllGeometry();
    int32_t RenderAll(uint32_t time, gfx::Device* device);

    Control* DispatchMouseDown(int32_t x, int32_t y, int32_t button);
    Control* DispatchMouseUp(int32_t x, int32_t y, int32_t button);
    Control* DispatchMouseMove(int32_t x, int32_t y);
    Control* DispatchKeyDown(uint16_t key);
    Control* DispatchKeyUp(uint16_t key);
    Control* DispatchChar(uint8_t character);

    // Deletes every member, first to last.
    void DeleteAll();

private:
    std::vector<std::unique_ptr<Control>> members;
};
