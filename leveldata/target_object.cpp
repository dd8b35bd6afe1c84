/*
 * Keeps one find list of a level: a named panel of ObjectToFind entries that it saves and loads as
 * one record, slides toward a target, fades and draws cell by cell. Activate places the panel and
 * lays out the entries. After that, UpdatePanel runs each frame: it moves the panel, updates the
 * entries and, once every entry shows as complete, counts down the done timer that IsDone and
 * IsDisappeared read. Found items are credited through TakeFound, either at once or as a flight
 * that holds its place while it flies. Through the world services it also switches the level's
 * instances of open entries from a ToFind01 state to ToFind02 and walks them in list order to find
 * the next one still searchable.
 */
#include "leveldata/target_object.h"

#include <algorithm>
#include <cstring>

#include "core/file_reader.h"
#include "core/status.h"
#include "leveldata/object_state.h"
#include "leveldata/record_io.h"
#include "leveldata/scene_object.h"
#include "leveldata/world_services.h"
#include "sound/sound_ids.h"

namespace {

// The current level's scene object of that name; null without a world or a level.
SceneObject* FindLevelObject(const char* name) {
    // Every level lookup here yields nothing while no world services are registered.
    return g_WorldServices != nullptr ? g_WorldServices->FindObject(name) : nullptr;
}

bool HasCurrentLevel() {
    return g_WorldServices != nullptr && g_WorldServices->HasCurrentLevel() != 0;
}

// The list record, in file order: the name, the entry count and the entries, the two flags.
template <typename List, typename Io, typename Entries>
bool RecordFields(List& list, Io& io, uint32_t& count, Entries entries) {
    // The && chain stops at the first failed step, so a bad name or count skips the entries and
    // the flags. The count is passed by reference, so on loading it is filled before the entries
    // callback reads it.
    return io(list.Name, count) && entries() && io(list.Active, list.Closing);
}

// An open entry still has objects to find.
bool IsOpen(const ObjectToFind& entry) {
    // Only finished finds count here; items still in flight leave an entry open.
    return entry.FoundCount < entry.Count;
}

}  // namespace

TargetObject::TargetObject() {
    Entries.reserve(3);
}

TargetObject::~TargetObject() {
    // Clear also destroys the owned entries.
    Clear();
}

void TargetObject::Clear() {
    Active = 0;
    Closing = 0;
    Name.clear();
    // UpdatePanel counts this down from 1 to 0 once the list is complete.
    DoneTimer = 1.0f;
    Fade = 0.0f;
    Alpha = 0.0f;
    Position = Vector3();
    Target = Vector3();
    Slot = -1;
    Entries.clear();
}

// A deep copy: each entry is cloned, so the copy owns entries of its own.
std::unique_ptr<TargetObject> TargetObject::Clone() const {
    auto copy = std::make_unique<TargetObject>();
    copy->Active = Active;
    copy->Closing = Closing;
    copy->Name = Name;
    copy->DoneTimer = DoneTimer;
    copy->Fade = Fade;
    copy->Alpha = Alpha;
    copy->Position = Position;
    copy->Target = Target;
    copy->Slot = Slot;
    for (const auto& entry : Entries) copy->Entries.push_back(entry->Clone());
    return copy;
}

// ---- Records ------------------------------------------------------------------------------------

int32_t TargetObject::Save(FILE* file) const {
    if (file == nullptr) return kStatusFail;
    RecordWriter writer(file);
    uint32_t count = static_cast<uint32_t>(Entries.size());
    const bool ok = RecordFields(*this, writer, count, [&] {
        for (const auto& entry : Entries) {
            // The first entry that fails stops the write, and the two flags are then not written.
            if (entry->Save(file) != kStatusOk) return false;
        }
        return true;
    });
    return ok ? kStatusOk : kStatusFail;
}

int32_t TargetObject::Load(FILE* file) {
    if (file == nullptr) return kStatusFail;
    FileReader reader(file);
    return Load(reader);
}

int32_t TargetObject::Load(FileReader& reader) {
    // Clearing first keeps no field of an earlier list; a failed load keeps the entries read
    // before the failure.
    Clear();
    RecordReader fields(reader);
    uint32_t count = 0;
    const bool ok = RecordFields(*this, fields, count, [&] {
        // A count the data cannot hold ends at the first entry that does not fit.
        Entries.reserve(static_cast<size_t>(
            std::min<uint64_t>(count, reader.Remaining() / ObjectToFind::kMinRecordBytes)));
        // An entry is pushed only after it loads, so a failing entry is dropped and loading stops
        // there with kStatusFail.
        for (uint32_t i = 0; i < count; ++i) {
            auto entry = std::make_unique<ObjectToFind>();
            if (entry->Load(reader) != kStatusOk) return false;
            Entries.push_back(std::move(entry));
        }
        return true;
    });
    return ok ? kStatusOk : kStatusFail;
}

// ---- Graphics -----------------------------------------------------------------------------------

int32_t TargetObject::LoadGraphics() {
    // The entries' results are ignored; the list always reports kStatusOk.
    for (const auto& entry : Entries) entry->LoadGraphics();
    return kStatusOk;
}

int32_t TargetObject::ReleaseGraphics() {
    for (const auto& entry : Entries) entry->ReleaseGraphics();
    return kStatusOk;
}

int32_t TargetObject::ReloadGraphics() {
    for (const auto& entry : Entries) entry->ReloadGraphics();
    return kStatusOk;
}

int32_t TargetObject::RefreshLayout() {
    for (const auto& entry : Entries) entry->RefreshLayout();
    return kStatusOk;
}

// For example, three entries give 2·kMargin + 3·kCell + 2·kGap: one gap fewer than cells. An empty
// list is just the two margins.
float TargetObject::GetPanelLength() const {
    const float n = static_cast<float>(Entries.size());
    if (Entries.empty()) return 2.0f * kMargin;
    return 2.0f * kMargin + n * kCell + (n - 1.0f) * kGap;
}

// This is the centre of a cell along x. Index 0 lies kMargin + kCell/2 past Position, and each
// further index adds kCell + kGap; y and z are the panel's own.
Vector3 TargetObject::GetCellPosition(int32_t index) const {
    return Position +
           Vector3(kMargin + kCell / 2.0f + (kCell + kGap) * static_cast<float>(index), 0.0f, 0.0f);
}

// ---- Play -----------------------------------------------------------------------------------------

int32_t TargetObject::Activate() {
    // Set before anything moves, so the first frame in which the panel rises in y after activation
    // plays the arrival sound once.
    ArrivalSoundPending = 1;
    if (g_WorldServices != nullptr) g_WorldServices->PlaceTargetObjectPanel(this);
    Active = 1;
    // The entries lay themselves out again once the panel is placed and active.
    for (const auto& entry : Entries) entry->UpdateLayout();
    return kStatusOk;
}

int32_t TargetObject::UpdatePanel(float dt, const Vector3& target, int32_t keepOffset) {
    // Reset first, so an inactive list hands alpha 0 to its entries at the end.
    Alpha = 0.0f;
    if (Active != 0) {
        Alpha = 1.0f;
        // The offset is taken from the old target before it is replaced. With keepOffset the panel
        // shifts by as much as the target moved; without it, the panel chases the new target.
        const Vector3 offset = Target - Position;
        Target = target;
        if (keepOffset != 0) Position = Target - offset;

        const float yBefore = Position.y;
        const Vector3 toTarget = Target - Position;
        const float d = VectorLength(toTarget);
        if (!(d > 0.00001f)) {
            Position = Target;
        } else {
            // The speed is at least 200 units per second and otherwise equals the distance. For
            // example, d=50 and dt=0.1 give a step of 20, 40% of the way; d=1000 and dt=0.1 give a
            // step of 100.
            const float speed = std::max(200.0f, d);
            const float step = speed * dt;
            if (step < d) {
                Position = Position + toTarget * (step / d);
            } else {
                Position = Target;
            }
        }
        if (Position.y > yBefore && ArrivalSoundPending != 0) {
            ArrivalSoundPending = 0;
            // The sound is placed at the panel's horizontal centre.
            PlayWorldSound(kSoundPanelDown, Position.x + GetPanelLength() / 2.0f, Position.y, Position.z);
        }

        if (Closing != 0) {
            // A closing panel fades out twice as fast as it fades in, and Alpha follows it; for
            // example, Fade 1 with dt 0.1 becomes 0.8. While not closing, Alpha stays 1 as Fade
            // rises.
            Fade = std::max(Fade - 2.0f * dt, 0.0f);
            Alpha = Fade;
        } else {
            Fade = std::min(Fade + dt, 1.0f);
        }

        // Every entry must have a CompletionFade of at least 1; an empty list counts as complete.
        bool complete = true;
        for (size_t i = 0; i < Entries.size(); ++i) {
            Entries[i]->Update(dt, GetCellPosition(static_cast<int32_t>(i)));
            if (Entries[i]->CompletionFade < 1.0f) complete = false;
        }
        if (complete) {
            const float before = DoneTimer;
            // The timer falls by 3 per second, so it runs from 1 to 0 in a third of a second. The
            // sound plays only on the frame it first drops below 1.
            DoneTimer -= 3.0f * dt;
            if (before >= 1.0f && DoneTimer < 1.0f) PlayWorldSound(kSoundItemPanelOpen, 400.0f, 300.0f, 0.0f);
            DoneTimer = std::max(DoneTimer, 0.0f);
            // All entries share the list's timer.
            for (const auto& entry : Entries) entry->ListDoneTimer = DoneTimer;
        }
    }
    for (const auto& entry : Entries) entry->PanelAlpha = Alpha;
    return kStatusOk;
}

int32_t TargetObject::DrawPanel(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (Active == 0) return kStatusOk;
    const size_t n = Entries.size();
    for (size_t i = 0; i < n; ++i) {
        // The two flags are 1 for every cell except the first and except the last respectively;
        // for three cells they are (0,1), (1,1) and (1,0).
        Entries[i]->DrawCell(alpha * Alpha, device, i > 0 ? 1 : 0, i + 1 < n ? 1 : 0);
    }
    return kStatusOk;
}

int32_t TargetObject::DrawFlyAnimations(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (Active == 0) return kStatusOk;
    // Entries draw with the caller's alpha scaled by the panel's own.
    for (const auto& entry : Entries) entry->DrawFlyAnimations(alpha * Alpha, device);
    return kStatusOk;
}

int32_t TargetObject::DrawLabels(float alpha, SpriteRenderer* target) {
    if (target == nullptr) return kStatusFail;
    if (Active == 0) return kStatusOk;
    for (const auto& entry : Entries) entry->DrawLabel(alpha * Alpha, target);
    return kStatusOk;
}

int32_t TargetObject::OnMouseMove(int32_t x, int32_t y) {
    // Hover is cleared on every entry even when inactive, so an inactive list leaves nothing
    // hovered. The first entry that claims the point ends the search, and the later entries stay
    // unhovered.
    for (const auto& entry : Entries) {
        entry->HoveredBefore = entry->Hovered;
        entry->Hovered = 0;
    }
    if (Active == 0) return 0;
    for (const auto& entry : Entries) {
        if (entry->HoverTest(x, y) != 0) return 1;
    }
    return 0;
}

int32_t TargetObject::OnMouseDown(int32_t x, int32_t y, int32_t button) {
    // This does the same as OnMouseMove, but the test also takes the button.
    for (const auto& entry : Entries) {
        entry->HoveredBefore = entry->Hovered;
        entry->Hovered = 0;
    }
    if (Active == 0) return 0;
    for (const auto& entry : Entries) {
        if (entry->HoverTestButton(x, y, button) != 0) return 1;
    }
    return 0;
}

// ---- Found objects --------------------------------------------------------------------------------

ObjectToFind* TargetObject::FindEntry(const char* name) const {
    // This is an exact string comparison, and the first match wins.
    if (name == nullptr) return nullptr;
    for (const auto& entry : Entries) {
        if (entry->EntryName == name) return entry.get();
    }
    return nullptr;
}

int32_t TargetObject::TakeFound(const char* entryName, bool fly, int32_t picture, int32_t model,
                                const Vector3& start) {
    // Returns 0 when inactive or nameless.
    if (Active == 0 || entryName == nullptr || entryName[0] == '\0') return 0;
    for (const auto& entry : Entries) {
        if (entry->EntryName != entryName) continue;
        // Flights are added to the finds, so an item in the air holds its place. The 64-bit sum
        // cannot overflow. For example, Count 3 with FoundCount 2 and one flight gives 3, so the
        // search moves on to a later entry of the same name.
        const int64_t taken =
            static_cast<int64_t>(entry->FoundCount) + static_cast<int64_t>(entry->Flights.size());
        if (taken >= entry->Count) continue;
        if (fly) {
            entry->StartFly(picture, model, start);
        } else {
            entry->IncrementFound();
        }
        // Returns 1 once one item is credited; 0 means every matching entry was full.
        return 1;
    }
    return 0;
}

int32_t TargetObject::FlyToEntry(const char* entryName, int32_t picture, int32_t model,
                                 const Vector3& start) {
    return TakeFound(entryName, true, picture, model, start);
}

int32_t TargetObject::CountFound(const char* entryName) {
    // On this path the picture, model and start are not used.
    return TakeFound(entryName, false, -1, -1, Vector3());
}

// ---- Searchable objects ---------------------------------------------------------------------------

int32_t TargetObject::ActivateObjects() {
    // Fails without a world or a current level.
    if (!HasCurrentLevel()) return kStatusFail;
    for (const auto& entry : Entries) {
        if (!IsOpen(*entry)) continue;
        const int32_t instances = entry->InstanceCount();
        for (int32_t i = 0; i < instances; ++i) {
            SceneObject* object = FindLevelObject(entry->InstanceName(i).c_str());
            if (object == nullptr) continue;
            const ObjectState* state = object->GetCurrentState();
            // Only instances whose current state name contains ToFind01 are switched; the others
            // keep their state.
            if (state != nullptr && state->Name.find("ToFind01") != std::string::npos) {
                object->SetState("ToFind02", 1);
            }
        }
    }
    return kStatusOk;
}

SceneObject* TargetObject::NextSearchable(const char* after, bool only3D) const {
    if (!HasCurrentLevel()) return nullptr;
    // A null or empty name searches from the start. Otherwise the search passes over everything up
    // to and including that instance name, and finds nothing if the name never comes up.
    bool skipping = after != nullptr && after[0] != '\0';
    for (const auto& entry : Entries) {
        // Closed entries are skipped before their names are compared, so a name inside a closed
        // entry is never matched and the result is null.
        if (!IsOpen(*entry)) continue;
        const int32_t instances = entry->InstanceCount();
        for (int32_t i = 0; i < instances; ++i) {
            const std::string name = entry->InstanceName(i);
            if (skipping) {
                if (name == after) skipping = false;
                continue;
            }
            SceneObject* object = FindLevelObject(name.c_str());
            // The 3D search leaves out objects marked 2D; the others take both kinds.
            if (object == nullptr || (only3D && object->Is2D != 0)) continue;
            const ObjectState* state = object->GetCurrentState();
            if (state != nullptr && state->Name.find("ToFind02") != std::string::npos) return object;
        }
    }
    return nullptr;
}

SceneObject* TargetObject::FindNextSearchable(const char* after) const {
    return NextSearchable(after, false);
}

SceneObject* TargetObject::FindNextSearchable3D(const char* after) const {
    return NextSearchable(after, true);
}

const char* TargetObject::GetNextSearchableName(const char* after) const {
    const SceneObject* object = FindNextSearchable(after);
    // The pointer refers to the object's own name string and is only good while that object and
    // its name last.
    return object != nullptr ? object->Name.c_str() : nullptr;
}

const char* TargetObject::GetNextSearchable3DName(const char* after) const {
    const SceneObject* object = FindNextSearchable3D(after);
    return object != nullptr ? object->Name.c_str() : nullptr;
}

// ---- Conditions -----------------------------------------------------------------------------------

int32_t TargetObject::IsAllFound() const {
    for (const auto& entry : Entries) {
        // Items in flight count as found here. IsDone, by contrast, needs finished finds. An empty
        // list returns 1.
        const int64_t taken =
            static_cast<int64_t>(entry->FoundCount) + static_cast<int64_t>(entry->Flights.size());
        if (taken < entry->Count) return 0;
    }
    return 1;
}

int32_t TargetObject::IsDone() const {
    // The timer is clamped at 0, so only a timer that has fully run out passes.
    if (Active == 0 || DoneTimer > 0.0f) return 0;
    for (const auto& entry : Entries) {
        if (entry->FoundCount < entry->Count || entry->CompletionFade < 1.0f) return 0;
    }
    return 1;
}

int32_t TargetObject::IsDisappeared() const {
    // Alpha falls below 1 only while closing, so this needs a closing list whose fade has reached
    // 0.
    return Active != 0 && !(Alpha > 0.0f) && IsDone() != 0 ? 1 : 0;
}

void TargetObject::RemoveEntry(const ObjectToFind* entry) {
    // Matches by pointer identity and destroys the entry, which must not be used afterwards; a
    // pointer not in the list changes nothing.
    auto found =
        std::find_if(Entries.begin(), Entries.end(), [entry](const auto& e) { return e.get() == entry; });
    if (found != Entries.end()) Entries.erase(found);
}
