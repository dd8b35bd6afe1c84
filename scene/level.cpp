/*
 * Owns a level's data: screens, scene objects, triggers, events, find lists, minigames and
 * effects, all held in owning vectors of unique_ptr. After loading, the Sort passes order each
 * list by name, because the Find look-ups bisect those lists. LinkObjectHierarchy then resolves
 * parent names into pointers, and LoadGraphics attaches device resources. Open and Close move
 * Status through its 2D or 3D range, and the owning frame drives the per-frame effect and panel
 * updates. HoverObject, ClickObject and their highlights are non-owning pointers into Objects, so
 * every call that can destroy entries first nulls them.
 */
#include "scene/level.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "core/application.h"
#include "core/status.h"
#include "leveldata/action.h"
#include "leveldata/scene_object.h"
#include "leveldata/scene_state.h"
#include "leveldata/target_object.h"
#include "leveldata/trigger.h"
#include "platform/cp1251.h"
#include "render/scene_frame.h"
#include "render/scene_loader.h"
#include "scene/level_minigame.h"
#include "scene/level_screen.h"
#include "scene/level_services.h"
#include "scene/page_transition_effect.h"
#include "scene/scene_effect.h"

// Optional services from outside the level; every use in this file checks it for null first.
LevelServices* g_LevelServices = nullptr;
const char* const kUnnamedLevel = "Без названия"_cp1251.c_str();

namespace {
constexpr size_t kDepthBucketCount = 1000;
// Radians per degree; all camera limits and angles here are stored in radians.
constexpr float kDegrees = 3.1415927f / 180.0f;
// FindObject looks for these tokens anywhere in a name, followed by a find-list name and
// optionally '|' and an object name, e.g. "NEXT_TARGET_OBJECT|Kitchen|Cup".
constexpr const char* kNextTarget = "NEXT_TARGET_OBJECT|";
constexpr const char* kNextTarget3D = "NEXT_TARGET_OBJECT_3D|";

// Returns the index the entry ended up at. A negative index puts it at the front, and an index
// past the end appends it: with 3 entries, index 7 gives 3. A null entry leaves the list unchanged
// and gives -1.
int32_t InsertAt(std::vector<std::unique_ptr<SceneEffect>>& list, std::unique_ptr<SceneEffect> entry, int32_t index) {
    if (entry == nullptr) return -1;
    if (index < 0) index = 0;
    if (static_cast<size_t>(index) < list.size()) {
        list.insert(list.begin() + index, std::move(entry));
        return index;
    }
    list.push_back(std::move(entry));
    return static_cast<int32_t>(list.size()) - 1;
}

// The name of an entry for the look-ups and sorts; null for a missing entry or an empty name.
template <typename T>
const char* NameOf(const std::unique_ptr<T>& entry) {
    return entry != nullptr && !entry->Name.empty() ? entry->Name.c_str() : nullptr;
}

// Bisection over n entries ordered by name: `nameAt(i)` gives the i-th name or null. The index
// found, -1 when absent (a null or empty name met on the way also ends the search).
template <typename NameAt>
int32_t Bisect(size_t count, const char* name, NameAt nameAt) {
    if (name == nullptr || name[0] == '\0' || count == 0) return -1;
    const auto n = static_cast<int64_t>(count);
    int64_t low = 0;
    int64_t high = n - 1;
    // Worked example for names a,b,c,d when searching for d: probe 1 (b) sets low=1, so probe
    // becomes 2 (c). There high-probe<2 snaps low to 3 and the next probe, 3, finds d. The snap to
    // an end lets the last two entries be reached.
    int64_t probe = high / 2;
    for (;;) {
        const char* entry = nameAt(static_cast<size_t>(probe));
        if (entry == nullptr || entry[0] == '\0') return -1;
        const int order = std::strcmp(name, entry);
        if (order == 0) return static_cast<int32_t>(probe);
        const int64_t remembered = probe;
        if (order > 0) {
            low = high - probe < 2 ? high : probe;
        } else {
            high = probe - low < 2 ? low : probe;
        }
        probe = (low + high) / 2;
        // When a search misses, the range shrinks until the midpoint repeats the last probe, which
        // ends the loop. The list must be in strcmp order, as BubbleSort leaves it.
        if (probe == remembered || probe < 0 || probe >= n) return -1;
    }
}

// n - 1 bubble passes; a pair is swapped only when both names exist and the first is greater.
template <typename T, typename NameAt>
void BubbleSort(std::vector<T>& list, NameAt nameAt) {
    const size_t n = list.size();
    if (n < 2) return;
    for (size_t pass = 0; pass + 1 < n; ++pass) {
        for (size_t i = 0; i + 1 < n; ++i) {
            const char* a = nameAt(list[i]);
            const char* b = nameAt(list[i + 1]);
            if (a != nullptr && b != nullptr && std::strcmp(a, b) > 0) std::swap(list[i], list[i + 1]);
        }
    }
}

template <typename T>
void SortByName(std::vector<std::unique_ptr<T>>& list) {
    BubbleSort(list, [](const std::unique_ptr<T>& entry) { return NameOf(entry); });
}

template <typename T>
T* FindSorted(const std::vector<std::unique_ptr<T>>& list, const char* name) {
    const int32_t index = Bisect(list.size(), name, [&](size_t i) { return NameOf(list[i]); });
    return index >= 0 ? list[static_cast<size_t>(index)].get() : nullptr;
}

// Removes only the first entry with that exact address. A null or absent entry changes nothing,
// and the result is always kStatusOk. The erased entry is destroyed because the list owns it.
template <typename T>
int32_t EraseEntry(std::vector<std::unique_ptr<T>>& list, const T* entry) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == entry && entry != nullptr) {
            list.erase(it);
            break;
        }
    }
    return kStatusOk;
}

// Null without an application; UpdateRoots passes it as the parent transform of every root.
const Matrix4* IdentityMatrix() {
    return g_Application != nullptr ? &g_Application->GetIdentityMatrix() : nullptr;
}

// 0 without an application, which makes the panel rows centre on negative x.
float ScreenWidth() {
    return g_Application != nullptr ? static_cast<float>(g_Application->GetWidth()) : 0.0f;
}

// Whether making `parent` the parent of `object` would close a cycle: the parent is the object
// or lies below it. The chain is walked at most `limit` steps.
bool WouldCloseCycle(const SceneObject* object, const SceneObject* parent, size_t limit) {
    for (size_t step = 0; parent != nullptr && step <= limit; ++step) {
        if (parent == object) return true;
        parent = parent->Parent;
    }
    // A chain still running after limit + 1 steps counts as a cycle too.
    return parent != nullptr;
}
}  // namespace

// The buckets are sized once here; SortEffectsByDepth indexes into all kDepthBucketCount of them.
Level::Level(const char* name) : depthBuckets(kDepthBucketCount) {
    if (name != nullptr) Name = name;
    ResetCameraLimits();
    // Moves the initial Status into the range that matches Is3D.
    UpdateStatusForKind();
}

Level::~Level() {
    // The objects go before the lists that point into them.
    NullObjectPointers();
}

void Level::ResetCameraLimits() {
    // Yaw may turn 110 degrees either way and pitch stays between 15 and 60 degrees.
    YawMin = -110.0f * kDegrees;
    YawMax = 110.0f * kDegrees;
    PitchMin = 15.0f * kDegrees;
    PitchMax = 60.0f * kDegrees;
}

void Level::NullObjectPointers() {
    // These four are what the special names MMOVE_OBJ, MMOVE_OBJ_HL, MDOWN_OBJ and MDOWN_OBJ_HL
    // resolve to. They are cleared whenever objects may be destroyed, so none can be left
    // dangling.
    HoverObject = HoverHighlightObject = ClickObject = ClickHighlightObject = nullptr;
}

int32_t Level::Clear() {
    CurrentScreen = -1;
    FirstVisit = 1;
    CameraDistance = 10.0f;
    CameraCentre = Vector3();
    finishPageEffect.reset();
    finishUpEffect.reset();
    startPageEffect.reset();
    startUpEffect.reset();
    StartScreenChosen = 0;
    StartYaw = StartPitch = 0.0f;
    LogCloseHoveredBefore = LogCloseHovered = LogScroll = 0;
    LogHighlight = -1;
    LogOpen = 0;
    LogSlide = 0.0f;
    Screens.clear();
    effects.clear();
    elements.clear();
    Minigames.clear();
    NullObjectPointers();
    ResetCameraLimits();
    Done = Running = Busy = 0;
    Name.clear();
    SpareText.clear();
    SceneFile.clear();
    SecondSceneFile.clear();
    SceneHandle = SecondSceneHandle = -1;
    // Status goes to 0 and Is3D to 1, so the UpdateStatusForKind call below shifts Status into the
    // 3D range if 0 lies in the 2D one. FilePath is left as it is.
    Status = 0;
    Fade = Transition = 0.0f;
    Events.clear();
    Triggers.clear();
    Objects.clear();
    ObjectIndex.clear();
    Is3D = 1;
    TargetObjects.clear();
    return UpdateStatusForKind();
}

// Deep copy through each entry's Clone. Effects, start and finish effects, CurrentScreen,
// LogCloseHoveredBefore and the hover and click pointers are not copied and keep the constructor's
// values.
std::unique_ptr<Level> Level::Clone() const {
    auto copy = std::make_unique<Level>(Name.c_str());
    copy->FirstVisit = FirstVisit;
    copy->CameraDistance = CameraDistance;
    copy->CameraCentre = CameraCentre;
    copy->YawMin = YawMin;
    copy->YawMax = YawMax;
    copy->PitchMin = PitchMin;
    copy->PitchMax = PitchMax;
    copy->Done = Done;
    copy->Running = Running;
    copy->Busy = Busy;
    copy->StartScreenChosen = StartScreenChosen;
    copy->StartYaw = StartYaw;
    copy->StartPitch = StartPitch;
    copy->LogCloseHovered = LogCloseHovered;
    copy->LogScroll = LogScroll;
    copy->LogHighlight = LogHighlight;
    copy->LogOpen = LogOpen;
    copy->LogSlide = LogSlide;
    copy->FilePath = FilePath;
    copy->SecondSceneFile = SecondSceneFile;
    copy->SceneFile = SceneFile;
    copy->SpareText = SpareText;
    copy->SceneHandle = SceneHandle;
    copy->SecondSceneHandle = SecondSceneHandle;
    copy->Status = Status;
    copy->Fade = Fade;
    copy->Transition = Transition;
    for (const auto& screen : Screens) copy->Screens.push_back(screen->Clone());
    for (const auto& minigame : Minigames) {
        // A minigame whose Clone gives null is left out of the copy.
        if (auto clone = minigame->Clone()) copy->Minigames.push_back(std::move(clone));
    }
    for (const auto& event : Events) copy->Events.push_back(event->Clone());
    for (const auto& trigger : Triggers) copy->Triggers.push_back(trigger->Clone());
    // The indices stay valid because Objects is cloned in the same order.
    copy->ObjectIndex = ObjectIndex;
    copy->Is3D = Is3D;
    for (const auto& object : Objects) copy->Objects.push_back(object->Clone());
    for (const auto& list : TargetObjects) copy->TargetObjects.push_back(list->Clone());
    return copy;
}

// ---- Status ---------------------------------------------------------------------------------

int32_t Level::UpdateStatusForKind() {
    // Relies on each 3D state lying exactly four above its 2D counterpart within the Idle..Closing
    // range. Calling it again for the same kind changes nothing.
    if (Is3D != 0) {
        if (Status >= kLevelIdle2D && Status <= kLevelClosing2D) Status += 4;
    } else if (Status >= kLevelIdle3D && Status <= kLevelClosing3D) {
        Status -= 4;
    }
    return kStatusOk;
}

int32_t Level::Open() {
    // Runs only from an idle state on a level that is not Done; any other call is a no-op
    // returning kStatusOk.
    if (Done != 0 || (Status != kLevelIdle2D && Status != kLevelIdle3D)) return kStatusOk;
    LevelServices* services = g_LevelServices;
    if (Status == kLevelIdle3D) StartScreenChosen = 0;
    if (services != nullptr) services->SetCameraOrbit(CameraDistance, CameraCentre.x, CameraCentre.y, CameraCentre.z);
    if (startPageEffect != nullptr) startPageEffect->Start();
    if (startUpEffect != nullptr) startUpEffect->Start();
    const bool threeD = Status == kLevelIdle3D;
    // A 3D level starts its fade at 1 and a 2D one at 0. Transition always starts at 0.
    Fade = threeD ? 1.0f : 0.0f;
    Transition = 0.0f;
    Status = threeD ? kLevelOpening3D : kLevelOpening2D;
    Running = 1;
    if (Screens.empty()) {
        CurrentScreen = -1;
    } else {
        // An out-of-range screen index falls back to the first screen.
        if (CurrentScreen < 0 || static_cast<size_t>(CurrentScreen) >= Screens.size()) CurrentScreen = 0;
        if (services != nullptr) services->SetCameraToScreen(CurrentScreen);
    }
    // Set after SetCameraToScreen, so in 3D these fixed angles are the last ones passed to the
    // camera.
    if (threeD && services != nullptr) services->SetCameraAngles(57.0f * kDegrees, 165.0f * kDegrees);
    return kStatusOk;
}

int32_t Level::Close() {
    // Only an open level closes. The log is shut, and the fade and transition start from 1, the
    // reverse of Open.
    if (Status != kLevelOpen2D && Status != kLevelOpen3D) return kStatusOk;
    if (finishPageEffect != nullptr) finishPageEffect->Start();
    if (finishUpEffect != nullptr) finishUpEffect->Start();
    CloseLog();
    Fade = Transition = 1.0f;
    Status = Status == kLevelOpen3D ? kLevelClosing3D : kLevelClosing2D;
    Running = 1;
    return kStatusOk;
}

int32_t Level::CloseLog() {
    LogOpen = 0;
    return kStatusOk;
}

int32_t Level::ChooseStartScreen() {
    StartScreenChosen = 1;
    StartYaw = 180.0f * kDegrees;
    StartPitch = 35.0f * kDegrees;
    const LevelScreen* best = nullptr;
    float bestDistance = 0.0f;
    for (const auto& screen : Screens) {
        // Yaw difference plus 0.3 times the pitch difference. A screen at yaw 170° and pitch 40°
        // scores 10° + 0.3·5° = 11.5°, in radians. Ties keep the earlier screen.
        const float d = std::fabs(screen->Yaw - StartYaw) + 0.3f * std::fabs(screen->Pitch - StartPitch);
        if (best == nullptr || d < bestDistance) {
            best = screen.get();
            bestDistance = d;
        }
    }
    // With no screens the start view stays at 180° yaw and 35° pitch.
    if (best != nullptr) {
        StartYaw = best->Yaw;
        StartPitch = best->Pitch;
    }
    return kStatusOk;
}

int32_t Level::FindScreenIndex(float pitch, float yaw) const {
    for (size_t i = 0; i < Screens.size(); ++i) {
        // Both angles must match within 1e-5 radians; the first matching screen wins.
        if (std::fabs(Screens[i]->Pitch - pitch) <= 0.00001f && std::fabs(Screens[i]->Yaw - yaw) <= 0.00001f)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// ---- Look-ups -------------------------------------------------------------------------------

void Level::RefreshObjectIndex() const {
    // 2D levels keep Objects in load order and look names up through this index of positions
    // sorted by name. The index is rebuilt only when its size differs from Objects, and
    // SortObjects clears it to force a rebuild.
    if (Is3D != 0 || ObjectIndex.size() == Objects.size()) return;
    ObjectIndex.clear();
    for (uint32_t i = 0; i < Objects.size(); ++i) ObjectIndex.push_back(i);
    BubbleSort(ObjectIndex, [this](uint32_t i) { return NameOf(Objects[i]); });
}

int32_t Level::FindObjectIndex(const char* name) const {
    // In 3D, SortObjects sorts Objects itself, so the bisection runs on it directly.
    if (Is3D != 0) return Bisect(Objects.size(), name, [this](size_t i) { return NameOf(Objects[i]); });
    RefreshObjectIndex();
    const int32_t found =
        Bisect(ObjectIndex.size(), name, [this](size_t i) { return NameOf(Objects[ObjectIndex[i]]); });
    // Converts the position in the sorted index back into a position in Objects.
    return found >= 0 ? static_cast<int32_t>(ObjectIndex[static_cast<size_t>(found)]) : -1;
}

SceneObject* Level::GetObject(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= Objects.size()) return nullptr;
    return Objects[static_cast<size_t>(index)].get();
}

// Resolution order: a find-list token, then the four special names, then the level's own objects
// by name, then each minigame's objects in list order.
SceneObject* Level::FindObject(const char* name) const {
    if (name == nullptr || name[0] == '\0') return nullptr;
    const bool plain = std::strstr(name, kNextTarget) != nullptr;
    if (plain || std::strstr(name, kNextTarget3D) != nullptr) {
        const char* rest = std::strstr(name, plain ? kNextTarget : kNextTarget3D) +
                           std::strlen(plain ? kNextTarget : kNextTarget3D);
        const char* bar = std::strchr(rest, '|');
        const std::string listName = bar != nullptr ? std::string(rest, bar) : std::string(rest);
        const TargetObject* list = FindTargetObject(listName.c_str());
        if (list == nullptr) return nullptr;
        // An empty part after '|' or no '|' at all passes null, which is handed to
        // FindNextSearchable unchanged.
        const char* after = bar != nullptr && bar[1] != '\0' ? bar + 1 : nullptr;
        return plain ? list->FindNextSearchable(after) : list->FindNextSearchable3D(after);
    }
    if (std::strcmp(name, "MMOVE_OBJ") == 0) return HoverObject;
    if (std::strcmp(name, "MMOVE_OBJ_HL") == 0) return HoverHighlightObject;
    if (std::strcmp(name, "MDOWN_OBJ") == 0) return ClickObject;
    if (std::strcmp(name, "MDOWN_OBJ_HL") == 0) return ClickHighlightObject;
    if (SceneObject* object = GetObject(FindObjectIndex(name))) return object;
    for (const auto& minigame : Minigames) {
        if (SceneObject* object = minigame->FindSceneObject(name)) return object;
    }
    return nullptr;
}

TargetObject* Level::FindTargetObject(const char* name) const {
    // Like FindTrigger and FindEvent, this gives a correct answer only after the matching Sort
    // pass has run.
    return FindSorted(TargetObjects, name);
}

Trigger* Level::FindTrigger(const char* name) const {
    return FindSorted(Triggers, name);
}

Trigger* Level::FindEvent(const char* name) const {
    return FindSorted(Events, name);
}

LevelMinigame* Level::FindMinigame(const char* title) const {
    // A top-level minigame whose title matches exactly wins over any nested one; only then is each
    // minigame searched inside.
    if (title == nullptr) return nullptr;
    for (const auto& minigame : Minigames) {
        if (minigame->title == title) return minigame.get();
    }
    for (const auto& minigame : Minigames) {
        if (LevelMinigame* inner = minigame->FindMinigame(title)) return inner;
    }
    return nullptr;
}

LevelMinigame* Level::GetActiveMinigame() const {
    // The first visible minigame in list order, or null.
    for (const auto& minigame : Minigames) {
        if (minigame->visible != 0) return minigame.get();
    }
    return nullptr;
}

// ---- Lists ----------------------------------------------------------------------------------

int32_t Level::AddEffect(std::unique_ptr<SceneEffect> effect) {
    // Returns the new index, or -1 for a null effect.
    if (effect == nullptr) return -1;
    effects.push_back(std::move(effect));
    return static_cast<int32_t>(effects.size()) - 1;
}

int32_t Level::AddElement(std::unique_ptr<SceneEffect> element) {
    if (element == nullptr) return -1;
    elements.push_back(std::move(element));
    return static_cast<int32_t>(elements.size()) - 1;
}

int32_t Level::InsertEffect(std::unique_ptr<SceneEffect> effect, int32_t index) {
    return InsertAt(effects, std::move(effect), index);
}

int32_t Level::InsertElement(std::unique_ptr<SceneEffect> element, int32_t index) {
    return InsertAt(elements, std::move(element), index);
}

// The hover pointers are nulled first, since they may point at the object being removed. Every
// object then drops it from its descendants, so no link to it survives the erase.
int32_t Level::RemoveObject(const SceneObject* object) {
    NullObjectPointers();
    for (const auto& other : Objects) other->RemoveDescendant(object);
    for (auto it = Objects.begin(); it != Objects.end(); ++it) {
        if (it->get() == object && object != nullptr) {
            Objects.erase(it);
            // Erasing shifts positions, so a 2D level rebuilds its name index. A 3D level's
            // Objects stays sorted after an erase.
            if (Is3D == 0) SortObjects();
            break;
        }
    }
    return kStatusOk;
}

int32_t Level::RemoveEvent(const Trigger* event) {
    NullObjectPointers();
    return EraseEntry(Events, event);
}

int32_t Level::RemoveTrigger(const Trigger* trigger) {
    NullObjectPointers();
    return EraseEntry(Triggers, trigger);
}

int32_t Level::RemoveFindList(const TargetObject* list) {
    NullObjectPointers();
    return EraseEntry(TargetObjects, list);
}

int32_t Level::ClearObjects() {
    NullObjectPointers();
    Objects.clear();
    ObjectIndex.clear();
    return kStatusOk;
}

int32_t Level::ClearEvents() {
    NullObjectPointers();
    Events.clear();
    return kStatusOk;
}

int32_t Level::ClearTriggers() {
    NullObjectPointers();
    Triggers.clear();
    return kStatusOk;
}

int32_t Level::ClearFindLists() {
    NullObjectPointers();
    TargetObjects.clear();
    return kStatusOk;
}

// Each effect is updated before its Dead flag is read. The index advances only when the effect is
// kept, so the entry that slides into a freed slot is not skipped.
void Level::UpdateEffectList(std::vector<std::unique_ptr<SceneEffect>>& list, float dt) {
    for (size_t i = 0; i < list.size();) {
        list[i]->Update(dt);
        if (list[i]->Dead != 0) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void Level::UpdateEffects(float dt) {
    UpdateEffectList(effects, dt);
    UpdateEffectList(elements, dt);
}

// Returns effects from farthest to nearest. The pointers are owned by effects and stay valid only
// until that list changes.
std::vector<SceneEffect*> Level::SortEffectsByDepth(float farDistance) {
    for (auto& bucket : depthBuckets) bucket.clear();
    for (const auto& effect : effects) {
        effect->UpdateDepth();
        // A negative or NaN depth, or a far distance that is not positive, leaves the effect out.
        if (!(effect->Depth >= 0.0f) || !(farDistance > 0.0f)) continue;
        // With farDistance 100, a depth of 25.05 goes to slot 250. A depth of 100 or more gives
        // slot 1000 or higher and is dropped by the next test.
        const float slot = effect->Depth * static_cast<float>(kDepthBucketCount) / farDistance;
        if (!(slot < static_cast<float>(kDepthBucketCount))) continue;
        depthBuckets[static_cast<size_t>(slot)].push_back(effect.get());
    }
    std::vector<SceneEffect*> order;
    for (auto bucket = depthBuckets.rbegin(); bucket != depthBuckets.rend(); ++bucket) {
        // Bubble sort by ascending depth: equal depths keep their list order.
        for (size_t pass = 0; pass + 1 < bucket->size(); ++pass) {
            for (size_t j = 0; j + 1 < bucket->size() - pass; ++j) {
                if ((*bucket)[j]->Depth > (*bucket)[j + 1]->Depth) std::swap((*bucket)[j], (*bucket)[j + 1]);
            }
        }
        // Each bucket is read backwards, so in the result equal depths come in reverse list order.
        for (auto entry = bucket->rbegin(); entry != bucket->rend(); ++entry) order.push_back(*entry);
    }
    return order;
}

// ---- Post-load passes -----------------------------------------------------------------------

int32_t Level::SortEvents() {
    SortByName(Events);
    return kStatusOk;
}

int32_t Level::SortTriggers() {
    SortByName(Triggers);
    return kStatusOk;
}

int32_t Level::SortFindLists() {
    SortByName(TargetObjects);
    return kStatusOk;
}

// In 3D, the objects themselves are put in name order. In 2D they keep their order, and the
// cleared index is rebuilt sorted.
int32_t Level::SortObjects() {
    ObjectIndex.clear();
    if (Is3D != 0) {
        SortByName(Objects);
    } else {
        RefreshObjectIndex();
    }
    return kStatusOk;
}

int32_t Level::SortObjectStates() {
    for (const auto& object : Objects) object->SortStates();
    return kStatusOk;
}

// All links are reset first, so running the pass again does not add children twice. The name
// look-ups need SortObjects to have run.
int32_t Level::LinkObjectHierarchy() {
    for (const auto& object : Objects) {
        object->Children.clear();
        object->Parent = nullptr;
    }
    for (const auto& object : Objects) {
        if (object->ParentName.empty()) continue;
        // FindObject also resolves the special names and minigame objects, so a parent can come
        // from outside Objects.
        SceneObject* parent = FindObject(object->ParentName.c_str());
        // A parent that is the object itself or lies below it would make the updates and the
        // queries up the tree go round for ever: the object stays a root.
        if (parent == nullptr || WouldCloseCycle(object.get(), parent, Objects.size())) continue;
        object->Parent = parent;
        parent->Children.push_back(object.get());
    }
    // Places the roots at full unfold, 1.0.
    UpdateRoots(1.0f);
    return kStatusOk;
}

void Level::UpdateRoots(float unfold) {
    for (const auto& object : Objects) {
        // Only roots start a transform update, each with the identity matrix as parent.
        if (object->Parent == nullptr) object->UpdateTransform(IdentityMatrix(), unfold);
    }
}

// The list is cleared even without services, and then nothing is created. Triggers are scanned
// before events, and only the first action naming a title creates that minigame.
int32_t Level::CreateMinigames() {
    Minigames.clear();
    auto addFrom = [this](const std::vector<std::unique_ptr<Trigger>>& list) {
        for (const auto& trigger : list) {
            for (const auto& action : trigger->Actions) {
                const std::string& title = action->MinigameName;
                if (title.empty()) continue;
                bool known = false;
                for (const auto& minigame : Minigames) known = known || minigame->title == title;
                if (known || g_LevelServices == nullptr) continue;
                // When the factory gives null, the title stays unknown, so the next action naming
                // it asks again.
                if (auto minigame = g_LevelServices->CreateMinigame(title.c_str())) {
                    Minigames.push_back(std::move(minigame));
                }
            }
        }
    };
    addFrom(Triggers);
    addFrom(Events);
    return kStatusOk;
}

// ---- Find-list panels -----------------------------------------------------------------------

int32_t Level::LayoutFindListPanels() {
    // Active lists get slots 0, 1, 2... in list order; inactive ones keep their old Slot.
    int32_t slot = 0;
    float length = 0.0f;
    for (const auto& list : TargetObjects) {
        if (list->Active == 0) continue;
        list->Slot = slot++;
        length += list->GetPanelLength();
    }
    if (slot == 0) return kStatusOk;
    // With a screen 1024 wide and panels 300 and 200 long, the row starts at 262 and the second
    // panel at 562.
    float x = RoundToNearest((ScreenWidth() - length) / 2.0f);
    for (const auto& list : TargetObjects) {
        if (list->Active == 0) continue;
        // Each panel starts at y -50 and gets its target at y 39.
        list->Position = Vector3(x, -50.0f, 0.0f);
        list->Target = Vector3(x, 39.0f, 0.0f);
        x = RoundToNearest(x + list->GetPanelLength());
    }
    return kStatusOk;
}

int32_t Level::PlaceTargetObjectPanel(TargetObject* list) {
    if (list == nullptr) return kStatusOk;
    int32_t nextSlot = 0;
    float rowLength = 0.0f;
    // rowLength adds the length of each list whose slot is at least the highest seen so far, in
    // list order.
    for (const auto& other : TargetObjects) {
        if (other == nullptr || other->Active == 0 || other->Slot < 0) continue;
        if (other->Slot >= nextSlot) {
            nextSlot = other->Slot + 1;
            rowLength += other->GetPanelLength();
        }
    }
    list->Slot = nextSlot;
    // Slots 0 and 1 of length 300 and 200, a width of 1024 and a new panel of 100 give x = (1024 -
    // 600) / 2 + 500 = 712, the right end of the re-centred row.
    const float x = RoundToNearest((ScreenWidth() - (rowLength + list->GetPanelLength())) / 2.0f + rowLength);
    list->Position = Vector3(x, -50.0f, 0.0f);
    list->Target = Vector3(x, 39.0f, 0.0f);
    // The new panel is updated with dt 0 and not forced into place. The panels already placed move
    // when the row is next updated.
    list->UpdatePanel(0.0f, list->Target, 0);
    return kStatusOk;
}

namespace {
// The row of placed panels in slot order, re-centred; each panel moves (or jumps) to its place.
void UpdatePanelRow(const std::vector<std::unique_ptr<TargetObject>>& lists, float dt, int32_t immediate) {
    int32_t lowest = 0;
    int32_t highest = -1;
    for (const auto& list : lists) {
        if (list->Active == 0 || list->Slot < 0) continue;
        if (highest < 0 || list->Slot < lowest) lowest = list->Slot;
        if (list->Slot > highest) highest = list->Slot;
    }
    if (highest < 0) return;
    // A later list with the same slot takes the place; the row's length counts every list.
    std::vector<TargetObject*> places(static_cast<size_t>(highest - lowest) + 1, nullptr);
    float length = 0.0f;
    for (const auto& list : lists) {
        if (list->Active == 0 || list->Slot < 0) continue;
        places[static_cast<size_t>(list->Slot - lowest)] = list.get();
        length += list->GetPanelLength();
    }
    float x = RoundToNearest((ScreenWidth() - length) / 2.0f);
    // x advances only past filled places, so gaps take no room.
    for (TargetObject* list : places) {
        if (list == nullptr) continue;
        list->UpdatePanel(dt, Vector3(x, 39.0f, 0.0f), immediate);
        x = RoundToNearest(x + list->GetPanelLength());
    }
}
}  // namespace

int32_t Level::RelayoutFindListPanels() {
    // dt 0 with immediate set, so every panel goes straight to its place.
    UpdatePanelRow(TargetObjects, 0.0f, 1);
    return kStatusOk;
}

int32_t Level::UpdateFindListPanels(float dt) {
    UpdatePanelRow(TargetObjects, dt, 0);
    return kStatusOk;
}

// ---- Graphics -------------------------------------------------------------------------------

namespace {
// A scene already loaded under the same name is reused, and its device objects are initialised
// again. An empty name gives -1.
int32_t LoadScene(const std::string& file) {
    if (file.empty() || g_Application == nullptr) return -1;
    SceneLoader& loader = g_Application->GetSceneLoader();
    int32_t handle = loader.FindSceneByName(file.c_str());
    if (handle < 0) handle = loader.Load(file.c_str());
    if (SceneFrame* root = loader.GetScene(handle)) root->InitDeviceObjects();
    return handle;
}

// The scene stays in the loader with only its device objects invalidated. The handle becomes -1
// even without an application.
void ReleaseScene(int32_t* handle) {
    if (g_Application != nullptr) {
        if (SceneFrame* root = g_Application->GetSceneLoader().GetScene(*handle)) root->InvalidateDeviceObjects();
    }
    *handle = -1;
}
}  // namespace

int32_t Level::LoadGraphics() {
    SceneHandle = LoadScene(SceneFile);
    SecondSceneHandle = LoadScene(SecondSceneFile);
    for (const auto& screen : Screens) screen->LoadGraphics();
    for (const auto& minigame : Minigames) minigame->LoadResources();
    for (const auto& event : Events) event->LoadGraphics();
    for (const auto& trigger : Triggers) trigger->LoadGraphics();
    for (const auto& object : Objects) object->LoadGraphics();
    for (const auto& list : TargetObjects) list->LoadGraphics();
    return kStatusOk;
}

int32_t Level::ReleaseGraphics() {
    ReleaseScene(&SceneHandle);
    ReleaseScene(&SecondSceneHandle);
    for (const auto& screen : Screens) screen->ReleaseGraphics();
    for (const auto& minigame : Minigames) minigame->ReleaseResources();
    for (const auto& event : Events) event->ReleaseGraphics();
    for (const auto& trigger : Triggers) trigger->ReleaseGraphics();
    for (const auto& object : Objects) object->ReleaseGraphics();
    for (const auto& list : TargetObjects) list->ReleaseGraphics();
    return kStatusOk;
}

int32_t Level::ReloadGraphics() {
    // Release comes first, so nothing is initialised twice on the same scenes.
    ReleaseGraphics();
    return LoadGraphics();
}

// Turns the magnifier off and refreshes the hint type before anything moves. Roots are then placed
// at the global unfold progress, the panel row jumps into place, and each active list lays itself
// out again.
int32_t Level::RefreshLayout() {
    if (g_LevelServices != nullptr) {
        g_LevelServices->TurnMagnifierOff(1);
        g_LevelServices->RefreshHintType();
    }
    UpdateRoots(g_SceneUnfoldProgress);
    RelayoutFindListPanels();
    for (const auto& list : TargetObjects) {
        if (list->Active != 0) list->RefreshLayout();
    }
    return kStatusOk;
}
