/*
 * Keeps one scene object's states and child links, and drives its changes of state. A state is
 * found by bisection over the name-sorted States, and SwitchToStateIndex makes it current,
 * restarts it, rebuilds the matrices and raises the leave and enter events, sound and effect
 * through g_WorldServices. CurrentIndex indexes States, so every removal has to adjust or reset
 * it. Save and Load run one shared field list in both directions; Load clears the object, reads
 * the states, sorts them by name and only then selects the saved state silently. The second pass
 * stores each state's ScreenIndex by list position, so it relies on the same state order.
 */
#include "leveldata/scene_object.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/file_reader.h"
#include "core/status.h"
#include "leveldata/inventory.h"
#include "leveldata/record_io.h"
#include "leveldata/scene_state.h"
#include "leveldata/world_services.h"

// The object record in the level file, in order: int32 Is2D; ParentName, Name, AltName; the
// current state's name (else SavedStateName); u32 state count n; n state records in list order.
// The second object pass holds per object: u32 state count n, then n int32 ScreenIndex values.

namespace {

// The smallest state record: an empty event list, every string empty, 8 int32 and 25 floats.
constexpr uint64_t kMinStateRecordBytes = 4 + 14 * 4 + 8 * 4 + 25 * 4;

// The object record, in file order: the current state's name stands in `stateName`, then the
// state count and the states.
template <typename Object, typename Name, typename Io, typename States>
bool RecordFields(Object& o, Name& stateName, Io& io, uint32_t& count, States states) {
    // One field list serves both directions: io is a RecordWriter in Save and a RecordReader in
    // Load, so the two orders cannot drift apart. Because of &&, the states callback runs only
    // when every field before it succeeded.
    return io(o.Is2D, o.ParentName, o.Name, o.AltName, stateName, count) && states();
}

bool NameIs(const std::string& name, const char* text) {
    // An empty name never matches, whatever text is given.
    return !name.empty() && std::strcmp(name.c_str(), text) == 0;
}

}  // namespace

// Used for the field defaults and by Clear, so a reset object starts with identity parent and
// world matrices.
Matrix4 SceneObject::IdentityMatrix() {
    Matrix4 identity;
    MatrixIdentity(&identity);
    return identity;
}

SceneObject::SceneObject(const char* parentName) {
    Children.reserve(5);
    States.reserve(5);
    if (parentName != nullptr && parentName[0] != '\0') ParentName = parentName;
}

SceneObject::~SceneObject() {
    // Children are raw pointers that Clear only drops; the states are destroyed with their
    // unique_ptrs.
    Clear();
}

void SceneObject::Clear() {
    Children.clear();
    Is2D = 0;
    Angle = 0.0f;
    Scale = 1.0f;
    Position = Vector3();
    ParentMatrix = IdentityMatrix();
    WorldMatrix = IdentityMatrix();
    // -1 means no current state; GetCurrentState then returns null and every per-state query falls
    // back.
    CurrentIndex = -1;
    HighlightRequest = 0;
    HighlightLevel = 0.0f;
    HighlightSpeed = 0.0f;
    Parent = nullptr;
    ParentName.clear();
    Name.clear();
    AltName.clear();
    SavedStateName.clear();
    States.clear();
}

std::unique_ptr<SceneObject> SceneObject::Clone() const {
    auto copy = std::make_unique<SceneObject>();
    copy->Is2D = Is2D;
    copy->Angle = Angle;
    copy->Scale = Scale;
    copy->Position = Position;
    copy->ParentName = ParentName;
    copy->Name = Name;
    copy->AltName = AltName;
    copy->SavedStateName = SavedStateName;
    copy->ParentMatrix = ParentMatrix;
    copy->WorldMatrix = WorldMatrix;
    copy->CurrentIndex = CurrentIndex;
    copy->HighlightRequest = HighlightRequest;
    copy->HighlightLevel = HighlightLevel;
    copy->HighlightSpeed = HighlightSpeed;
    // A null slot stays null in the copy, so the copy's CurrentIndex still points at the matching
    // state.
    for (const auto& state : States) copy->States.push_back(state != nullptr ? state->Clone() : nullptr);
    return copy;
}

void SceneObject::RemoveDescendant(const SceneObject* object) {
    // The index is not advanced after an erase, so the child shifted into slot i is checked too;
    // children [A, X, X, B] with X removed go to [A, X, B], then [A, B], and B is kept.
    for (size_t i = 0; i < Children.size();) {
        // The recursion runs before the match test, so even a removed child's own subtree loses
        // its occurrences of the object.
        if (Children[i] != nullptr) Children[i]->RemoveDescendant(object);
        if (Children[i] == object) {
            Children.erase(Children.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void SceneObject::RemoveState(const ObjectState* state) {
    for (size_t i = 0; i < States.size(); ++i) {
        // Matching is by pointer identity; a state not in the list changes nothing.
        if (States[i].get() != state) continue;
        const int32_t index = static_cast<int32_t>(i);
        // Keeps CurrentIndex on the same state: with CurrentIndex 3, removing index 1 makes it 2.
        // Removing the current state leaves no current state and raises no leave event.
        if (index == CurrentIndex) {
            CurrentIndex = -1;
        } else if (index < CurrentIndex) {
            --CurrentIndex;
        }
        States.erase(States.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

void SceneObject::DeleteAllStates() {
    // Reset first so that no index points into the emptied list.
    CurrentIndex = -1;
    States.clear();
}

int32_t SceneObject::HasAnyTexts() const {
    for (const auto& state : States) {
        // Stops at the first state that reports texts.
        if (state != nullptr && state->HasTexts() != 0) return 1;
    }
    return 0;
}

// ---- States -------------------------------------------------------------------------------------

int32_t SceneObject::FindStateIndex(const char* name) const {
    // Needs States sorted by strcmp order, as SortStates leaves them. A null or unnamed state met
    // at a probe ends the search with -1.
    if (name == nullptr || name[0] == '\0' || States.empty()) return -1;
    const int32_t count = static_cast<int32_t>(States.size());
    int32_t hi = count - 1;
    int32_t lo = 0;
    // Trace over ["a","b","c","d"] for "d": probe 1, "d" > "b" gives lo 1 (the gap to hi 3 is 2,
    // so it stays); probe 2, "d" > "c" gives lo 2 and, with a gap of 1, lo snaps to hi 3; probe 3
    // matches.
    int32_t probe = hi / 2;
    for (;;) {
        const ObjectState* state = States[static_cast<size_t>(probe)].get();
        if (state == nullptr || state->Name.empty()) return -1;
        const int32_t c = std::strcmp(name, state->Name.c_str());
        if (c == 0) return probe;
        if (c > 0) {
            lo = probe;
            if (std::abs(lo - hi) < 2) lo = hi;
        } else {
            hi = probe;
            if (std::abs(lo - hi) < 2) hi = lo;
        }
        const int32_t next = (lo + hi) / 2;
        // A repeated probe means the range has shrunk to one slot without a match: searching "e"
        // in the list above ends at probe 3 with lo = hi = 3, and -1 is returned.
        if (next == probe || next < 0 || next >= count) return -1;
        probe = next;
    }
}

ObjectState* SceneObject::FindState(const char* name) const {
    const int32_t index = FindStateIndex(name);
    return index < 0 ? nullptr : States[static_cast<size_t>(index)].get();
}

ObjectState* SceneObject::GetCurrentState() const {
    // The upper bound also covers an index left stale after the list shrank.
    if (CurrentIndex < 0 || CurrentIndex >= static_cast<int32_t>(States.size())) return nullptr;
    return States[static_cast<size_t>(CurrentIndex)].get();
}

ObjectState* SceneObject::GetNextState() const {
    const ObjectState* state = GetCurrentState();
    // Follows the current state's NextState by name; an empty or unknown name gives null, as
    // FindStateIndex returns -1.
    return state == nullptr ? nullptr : FindState(state->NextState.c_str());
}

void SceneObject::SortStates() {
    const size_t count = States.size();
    if (count < 2) return;
    // Always n-1 full passes with no early exit, about n² comparisons; the swap is on strictly
    // greater names only.
    for (size_t pass = 0; pass + 1 < count; ++pass) {
        for (size_t j = 0; j + 1 < count; ++j) {
            const ObjectState* first = States[j].get();
            const ObjectState* second = States[j + 1].get();
            if (first == nullptr || second == nullptr || first->Name.empty() || second->Name.empty())
                continue;
            if (std::strcmp(first->Name.c_str(), second->Name.c_str()) > 0)
                std::swap(States[j], States[j + 1]);
        }
    }
}

int32_t SceneObject::SetState(const char* name, int32_t withSound) {
    // An unknown name gives index -1, which SwitchToStateIndex rejects with 0 and no change.
    return SwitchToStateIndex(FindStateIndex(name), withSound);
}

int32_t SceneObject::SwitchToStateIndex(int32_t index, int32_t withSound) {
    if (index < 0 || index >= static_cast<int32_t>(States.size())) return 0;
    // The leave event is raised only when there is a current state, and also when the index is the
    // current one.
    if (const ObjectState* leaving = GetCurrentState()) {
        if (const char* leave = leaving->GetEventName(kEventLeave);
            leave != nullptr && g_WorldServices != nullptr) {
            g_WorldServices->FireEvent(leave, this);
            // The handler may have changed the state list.
            if (index >= static_cast<int32_t>(States.size())) return 0;
        }
    }
    // Set before Start and the enter event, so handlers and GetCurrentState already see the new
    // state.
    CurrentIndex = index;
    ObjectState* state = States[static_cast<size_t>(index)].get();
    // A null slot still becomes current, but nothing starts and no event, sound or effect follows.
    if (state == nullptr) return 1;
    state->Start();
    // Rebuilt before the sound and effect so that GetPosition reads the new state's placement. A
    // g_SceneUnfoldProgress below 1 also applies the pop-up deform to a 3D object.
    UpdateTransform(nullptr, g_SceneUnfoldProgress);
    // Without world services the switch still counts as done; only the events, sound and effect
    // are skipped.
    if (g_WorldServices == nullptr) return 1;
    if (const char* enter = state->GetEventName(kEventEnter)) {
        g_WorldServices->FireEvent(enter, this);
        // The handler may have changed the state list; go on only with the state still there.
        if (static_cast<size_t>(index) >= States.size() || States[static_cast<size_t>(index)].get() != state)
            return 1;
    }
    // A negative SoundId means no sound; Load passes withSound 0, so selecting the saved state is
    // silent.
    if (withSound != 0 && state->SoundId >= 0) {
        const Vector3 at = GetPosition();
        if (Is2D != 0) {
            g_WorldServices->PlaySoundAtPoint(state->SoundId, at.x, at.y, at.z);
        } else {
            g_WorldServices->PlaySoundAtPoint3D(state->SoundId, at.x, at.y, at.z);
        }
    }
    // A 2D object gets an element and a 3D object an effect, both tied to this object.
    if (!state->EffectName.empty()) {
        if (Is2D != 0) {
            g_WorldServices->CreateObjectElement(state->EffectName.c_str(), this);
        } else {
            g_WorldServices->CreateObjectEffect(state->EffectName.c_str(), this);
        }
    }
    return 1;
}

void SceneObject::LoadGraphics() {
    for (const auto& state : States) {
        if (state != nullptr) state->LoadGraphics();
    }
}

void SceneObject::ReleaseGraphics() {
    for (const auto& state : States) {
        if (state != nullptr) state->ReleaseGraphics();
    }
}

void SceneObject::ReloadGraphics() {
    for (const auto& state : States) {
        if (state != nullptr) state->ReloadGraphics();
    }
}

namespace {
// The first non-null state seeds the value and any later different value gives -1: values 2, 2
// give 2 and 2, 2, 5 give -1. A negative seed counts as none yet, so -1 then 3 gives 3.
template <typename Field>
int32_t CommonValue(const std::vector<std::unique_ptr<ObjectState>>& states, Field field) {
    int32_t common = -1;
    for (const auto& state : states) {
        if (state == nullptr) continue;
        const int32_t value = field(*state);
        if (common < 0) {
            common = value;
        } else if (value != common) {
            return -1;
        }
    }
    return common;
}
}  // namespace

int32_t SceneObject::GetCommonScreenIndex() const {
    return CommonValue(States, [](const ObjectState& s) { return s.ScreenIndex; });
}

int32_t SceneObject::GetCommonPopUpKind() const {
    return CommonValue(States, [](const ObjectState& s) { return s.PopUpKind; });
}

void SceneObject::SetCommonScreenIndex(int32_t value) {
    // Ignoring negatives means passing back a -1 from the matching Get changes nothing.
    if (value < 0) return;
    for (const auto& state : States) {
        if (state != nullptr) state->ScreenIndex = value;
    }
}

void SceneObject::SetCommonPopUpKind(int32_t value) {
    if (value < 0) return;
    for (const auto& state : States) {
        if (state != nullptr) state->PopUpKind = value;
    }
}

// ---- Records --------------------------------------------------------------------------------------

int32_t SceneObject::Save(FILE* file) const {
    if (file == nullptr) return kStatusFail;
    const ObjectState* current = GetCurrentState();
    // An object whose saved state was never found on load writes its SavedStateName back
    // unchanged.
    const std::string& stateName =
        current != nullptr && !current->Name.empty() ? current->Name : SavedStateName;
    RecordWriter writer(file);
    // The count includes null slots, which the loop below writes as default states.
    uint32_t count = static_cast<uint32_t>(States.size());
    const bool ok = RecordFields(*this, stateName, writer, count, [&] {
        for (const auto& state : States) {
            // An empty slot is written as a default state so that the count stays true.
            const bool saved =
                state != nullptr ? state->Save(file) == kStatusOk : ObjectState().Save(file) == kStatusOk;
            if (!saved) return false;
        }
        return true;
    });
    return ok ? kStatusOk : kStatusFail;
}

int32_t SceneObject::Load(FILE* file) {
    // A null file fails before Clear, leaving the object unchanged.
    if (file == nullptr) return kStatusFail;
    FileReader reader(file);
    return Load(reader);
}

int32_t SceneObject::Load(FileReader& reader) {
    // Everything is dropped first, so a failed read leaves only what was read in this call.
    Clear();
    RecordReader fields(reader);
    uint32_t count = 0;
    const bool ok = RecordFields(*this, SavedStateName, fields, count, [&] {
        // Every state takes at least kMinStateRecordBytes, so a count the data cannot hold ends at
        // the first state that does not fit; the whole states before it are kept.
        States.reserve(
            static_cast<size_t>(std::min<uint64_t>(count, reader.Remaining() / kMinStateRecordBytes)));
        for (uint32_t i = 0; i < count; ++i) {
            auto state = std::make_unique<ObjectState>();
            // A failed state is not appended and ends the loop.
            if (state->Load(reader) != kStatusOk) return false;
            States.push_back(std::move(state));
        }
        return true;
    });
    // Sorted before a state is selected, because the file order need not be sorted and
    // FindStateIndex needs it.
    SortStates();
    // This also runs after a failed read. With no saved name the first state by name becomes
    // current; a saved name not found leaves no current state.
    if (SavedStateName.empty()) {
        SwitchToStateIndex(0, 0);
    } else {
        SetState(SavedStateName.c_str(), 0);
    }
    return ok ? kStatusOk : kStatusFail;
}

int32_t SceneObject::SaveScreenIndices(FILE* file) const {
    if (file == nullptr) return kStatusFail;
    // The count is the slot count; a null slot writes 0 so the values stay aligned.
    bool ok = WriteRecordU32(file, static_cast<uint32_t>(States.size()));
    for (const auto& state : States) {
        ok = ok && WriteRecordI32(file, state != nullptr ? state->ScreenIndex : 0);
    }
    return ok ? kStatusOk : kStatusFail;
}

int32_t SceneObject::LoadScreenIndices(FILE* file) {
    if (file == nullptr) return kStatusFail;
    FileReader reader(file);
    return LoadScreenIndices(reader);
}

int32_t SceneObject::LoadScreenIndices(FileReader& reader) {
    uint32_t count = 0;
    if (!reader.ReadU32(count)) return kStatusFail;
    // Only as many values are read as there are states; their reader cannot pass them.
    const size_t used = std::min<size_t>(count, States.size());
    // Reads are limited to used × 4 bytes: a stored count of 5 for an object with 3 states allows
    // 12 bytes.
    FileReader values = reader.Child(4 * static_cast<uint64_t>(used));
    for (size_t i = 0; i < used; ++i) {
        // A null slot still consumes its value, keeping the following values aligned.
        if (States[i] == nullptr) {
            int32_t ignored = 0;
            if (!values.ReadI32(ignored)) return kStatusFail;
        } else if (States[i]->LoadScreenIndex(values) != kStatusOk) {
            return kStatusFail;
        }
    }
    return kStatusOk;
}

// ---- Queries --------------------------------------------------------------------------------------

int32_t SceneObject::IsVisible() const {
    const ObjectState* state = GetCurrentState();
    // Returns the current state's own Visible value, but only when every ancestor is visible as
    // well.
    if (state == nullptr || state->Visible == 0) return 0;
    if (Parent != nullptr && Parent->IsVisible() == 0) return 0;
    return state->Visible;
}

float SceneObject::GetAlpha() const {
    // The product of the opacities along the parent chain: 0.5 above and 0.4 here give 0.2; an
    // object without a current state passes its parent's alpha through.
    float alpha = Parent != nullptr ? Parent->GetAlpha() : 1.0f;
    if (const ObjectState* state = GetCurrentState()) alpha *= state->OpacityChannel.Current;
    return alpha;
}

int32_t SceneObject::IsBusy() const {
    const ObjectState* state = GetCurrentState();
    return state != nullptr ? state->Busy : 0;
}

const char* SceneObject::GetHoverCursor() const {
    const ObjectState* state = GetCurrentState();
    return state != nullptr ? NameOrNull(state->HoverCursor) : nullptr;
}

const char* SceneObject::GetAltName() const {
    const ObjectState* state = GetCurrentState();
    // A state's own AltName takes precedence over the object's.
    if (state != nullptr && !state->AltName.empty()) return state->AltName.c_str();
    return NameOrNull(AltName);
}

// Sets the blink time of the first carried item with its hint flag whose definition names this
// object: by its second name, else its first (the clicked object), or by its first name only
// (an ancestor).
bool SceneObject::FlashMatchingItem(bool secondNameFirst) const {
    const Inventory* inventory = g_WorldServices != nullptr ? g_WorldServices->GetInventory() : nullptr;
    if (Name.empty() || inventory == nullptr) return false;
    for (const auto& item : inventory->Items) {
        // Only items with the hint flag are candidates.
        if (item == nullptr || item->HintFlag == 0) continue;
        const InventoryObject* definition = g_WorldServices->GetInventoryObject(item->DefinitionIndex);
        if (definition == nullptr) continue;
        // With secondNameFirst, an empty second name falls back to the first name.
        const std::string& target = secondNameFirst && !definition->SecondObjectName.empty()
                                        ? definition->SecondObjectName
                                        : definition->FirstObjectName;
        if (NameIs(target, Name.c_str())) {
            // Only the first matching item blinks.
            item->BlinkTimer = 6.0f;
            return true;
        }
    }
    return false;
}

int32_t SceneObject::FlashNeededItem() {
    // Nothing blinks while an item is held; the result is kStatusOk in every case.
    if (g_WorldServices == nullptr || g_WorldServices->GetHeldItem() != nullptr) return kStatusOk;
    // The clicked object may match by its second name; the ancestors are then tried in turn by
    // first name only, and the nearest match wins.
    if (!FlashMatchingItem(true) && Parent != nullptr) Parent->FlashNeededItemUpTree();
    return kStatusOk;
}

int32_t SceneObject::FlashNeededItemUpTree() {
    if (g_WorldServices == nullptr || g_WorldServices->GetHeldItem() != nullptr) return kStatusOk;
    if (!FlashMatchingItem(false) && Parent != nullptr) Parent->FlashNeededItemUpTree();
    return kStatusOk;
}
