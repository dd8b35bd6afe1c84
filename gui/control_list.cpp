/*
 * Owns controls as unique pointers in the order they were added. Searches and the reachability
 * check visit each member and then its descendants before moving to the next member. The bulk
 * device, dirty, geometry and render calls visit members first to last. Each input event is
 * offered from the last member back to the first and stops at the first one that returns a
 * control, so the most recently added member is asked first.
 */
#include "gui/control_list.h"

#include <cstring>

#include "gui/control.h"

// With room for 1000 members, adds below that count never reallocate the vector.
ControlList::ControlList() { members.reserve(1000); }

ControlList::~ControlList() { DeleteAll(); }

int32_t ControlList::Add(std::unique_ptr<Control> control) {
    if (control == nullptr) return -1;
    // Every control joins with SetFocus(0) applied, whatever focus it had before.
    control->SetFocus(0);
    members.push_back(std::move(control));
    return GetCount() - 1;
}

Control* ControlList::GetAt(int32_t index) const {
    // Out-of-range indices, negative ones included, give null instead of reading the vector.
    if (index < 0 || index >= GetCount()) return nullptr;
    return members[static_cast<size_t>(index)].get();
}

Control* ControlList::FindByName(const char* name) const {
    // A null or empty name never matches.
    if (name == nullptr || name[0] == '\0') return nullptr;
    for (const auto& member : members) {
        if (member->GetName() == name) return member.get();
        // A match under an earlier member wins over a later member that has the same name.
        if (Control* found = member->FindChild(name)) return found;
    }
    return nullptr;
}

Control* ControlList::FindById(int32_t id) const {
    // A negative id, such as the -1 used for none, never matches.
    if (id < 0) return nullptr;
    for (const auto& member : members) {
        if (member->GetId() == id) return member.get();
        if (Control* found = member->FindChildById(id)) return found;
    }
    return nullptr;
}

bool ControlList::IsReachable(int32_t id) const {
    if (id < 0) return false;
    for (const auto& member : members) {
        if (member->GetId() == id) return member->IsVisible() && member->IsEnabled();
        // The first member whose subtree holds the id decides the answer through IsChildReachable,
        // and no later member is checked.
        if (member->FindChildById(id) != nullptr) return member->IsChildReachable(id);
    }
    return false;
}

void ControlList::CollectAll(std::vector<Control*>* flat) const {
    // Appends without clearing, so the caller must empty the vector first.
    for (const auto& member : members) member->CollectAll(flat);
}

// The forwarding loops index the list afresh on every step, so a member added meanwhile is
// reached and none is read past the end.
int32_t ControlList::CreateAll() {
    for (int32_t i = 0; i < GetCount(); ++i) GetAt(i)->Create();
    return 0;
}

int32_t ControlList::InvalidateAll() {
    for (int32_t i = 0; i < GetCount(); ++i) GetAt(i)->InvalidateDeviceObjects();
    return 0;
}

int32_t ControlList::RestoreAll() {
    for (int32_t i = 0; i < GetCount(); ++i) GetAt(i)->RestoreDeviceObjects();
    return 0;
}

int32_t ControlList::MarkAllDirty() {
    for (int32_t i = 0; i < GetCount(); ++i) GetAt(i)->MarkDirty();
    return 0;
}

int32_t ControlList::UpdateAllGeometry() {
    for (int32_t i = 0; i < GetCount(); ++i) GetAt(i)->UpdateGeometry();
    return 0;
}

int32_t ControlList::RenderAll(uint32_t time, gfx::Device* device) {
    // Member status codes are ignored, and each of these loops always returns 0.
    for (int32_t i = 0; i < GetCount(); ++i) GetAt(i)->Render(time, device);
    return 0;
}

namespace {

template <typename Call>
Control* DispatchBackwards(const ControlList& list, Call call) {
    for (int32_t i = list.GetCount() - 1; i >= 0; --i) {
        // If a handler shrinks the list, indices now past its end are skipped instead of read.
        // With 5 members and 3 removed at i = 4, i = 3 and 2 are skipped and dispatch resumes at
        // 1.
        if (i >= list.GetCount()) continue;
        if (Control* taker = call(list.GetAt(i))) return taker;
    }
    return nullptr;
}

}  // namespace

Control* ControlList::DispatchMouseDown(int32_t x, int32_t y, int32_t button) {
    return DispatchBackwards(*this, [&](Control* c) { return c->OnMouseDown(x, y, button); });
}

Control* ControlList::DispatchMouseUp(int32_t x, int32_t y, int32_t button) {
    return DispatchBackwards(*this, [&](Control* c) { return c->OnMouseUp(x, y, button); });
}

Control* ControlList::DispatchMouseMove(int32_t x, int32_t y) {
    return DispatchBackwards(*this, [&](Control* c) { return c->OnMouseMove(x, y); });
}

Control* ControlList::DispatchKeyDown(uint16_t key) {
    return DispatchBackwards(*this, [&](Control* c) { return c->OnKeyDown(key); });
}

Control* ControlList::DispatchKeyUp(uint16_t key) {
    return DispatchBackwards(*this, [&](Control* c) { return c->OnKeyUp(key); });
}

Control* ControlList::DispatchChar(uint8_t character) {
    return DispatchBackwards(*this, [&](Control* c) { return c->OnChar(character); });
}

void ControlList::DeleteAll() {
    // Members are deleted first to last; the list is emptied once all are gone.
    for (auto& member : members) member.reset();
    members.clear();
}
