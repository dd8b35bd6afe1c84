// The inventory itself: its record, the sorted definitions and the carried items, the panel
// docked at the right edge of the screen, the script operations, the clicks and the tab pulse.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/application.h"
#include "core/file_reader.h"
#include "core/status.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "leveldata/inventory.h"
#include "leveldata/object_to_find.h"
#include "leveldata/record_io.h"
#include "leveldata/screen_queries.h"
#include "leveldata/target_object.h"
#include "leveldata/well_known_assets.h"
#include "leveldata/world_services.h"
#include "platform/cp1251.h"
#include "sound/sound_ids.h"

namespace {

// Panel geometry in screen units.
constexpr int32_t kStripWidth = 76;
// When fully closed only the strip is visible; fully open shows the whole panel width.
constexpr int32_t kPanelWidth = 229;
constexpr int32_t kPanelHeight = 317;
constexpr float kMarginX = 4.0f;
constexpr float kMarginY = 11.0f;
constexpr float kSlotPitch = 75.0f;
// Left of this offset the panel is tested pixel by pixel against its background.
constexpr float kTabAreaWidth = 46.0f;
// Seconds between hint bursts, and pulses per burst.
constexpr float kHintPause = 5.0f;
// A burst ends once this many one-second pulses have completed; HintTimer then waits out
// kHintPause before the next burst.
constexpr int32_t kPulsesPerBurst = 3;
// The tutorial target code of the submarine's helm in a slot.
constexpr int32_t kHelmTutorialTarget = 6;

// A null pointer and an empty string both count as no name.
bool Empty(const char* name) {
    return name == nullptr || name[0] == '\0';
}

// The game world's held item; null without a world.
InventoryItem* HeldItem() {
    // The held item may belong to another inventory, so callers check ContainsItem before acting
    // on it.
    return g_WorldServices != nullptr ? g_WorldServices->GetHeldItem() : nullptr;
}

// Does nothing without world services.
void ReleaseHeld() {
    if (g_WorldServices != nullptr) g_WorldServices->SetHeldItem(nullptr);
}

// The inventory record, in file order: the definition count and the definitions, the item count
// and the items; a negative count ends it.
template <typename Io, typename Definitions, typename Items>
bool RecordFields(Io& io, int32_t& definitionCount, Definitions definitions, int32_t& itemCount,
                  Items items) {
    // && evaluates left to right, so each lambda runs only after its count has been read and
    // checked, and a failure skips everything after it.
    return io(definitionCount) && definitionCount >= 0 && definitions() && io(itemCount) && itemCount >= 0 &&
           items();
}

// A pulse under way runs on to 1 and stops at 0.
void FinishPulse(float& phase, float dt) {
    // A phase of exactly 0 means idle and is left alone. For example, 0.8 with dt 0.3 reaches 1.1
    // and drops to 0.
    if (phase > 0.0f) {
        phase += dt;
        if (phase >= 1.0f) phase = 0.0f;
    }
}

}  // namespace

// The position is computed here so it is valid before the first Update.
Inventory::Inventory() {
    Items.reserve(10);
    Objects.reserve(100);
    UpdatePosition();
}

Inventory::~Inventory() {
    // The world must not keep pointing at an item that is about to be freed.
    ReleaseHeldIfOurs();
}

void Inventory::ReleaseHeldIfOurs() {
    InventoryItem* held = HeldItem();
    // An item held from another inventory is left alone.
    if (held != nullptr && ContainsItem(held) != 0) ReleaseHeld();
}

void Inventory::UpdatePosition() {
    // The width moves between 76 and 229 with Openness, so 0.5 gives 152.5, kept fractional while
    // sliding but rounded at either end. On the 800×600 fallback, fully closed gives x 724 and y
    // round(141.5) - 10 = 132.
    float width = static_cast<float>(kStripWidth) + static_cast<float>(kPanelWidth - kStripWidth) * Openness;
    if (Openness <= 0.0f || Openness >= 1.0f) width = std::round(width);
    const float screenWidth =
        g_Application != nullptr ? static_cast<float>(g_Application->GetWidth()) : 800.0f;
    const float screenHeight =
        g_Application != nullptr ? static_cast<float>(g_Application->GetHeight()) : 600.0f;
    Position = Vector3(screenWidth - width, std::round((screenHeight - kPanelHeight) / 2.0f) - 10.0f, 0.0f);
}

void Inventory::Clear() {
    // DeleteAll releases the held item if it is ours before the lists are emptied.
    PulseCount = 0;
    UsableFlag = 0;
    PulsePhase = 0.0f;
    HintTimer = 0.0f;
    DeleteAll();
    OverPanel = 0;
    Openness = 0.0f;
    UpdatePosition();
}

std::unique_ptr<Inventory> Inventory::Clone() const {
    auto copy = std::make_unique<Inventory>();
    copy->PulseCount = PulseCount;
    copy->UsableFlag = UsableFlag;
    copy->PulsePhase = PulsePhase;
    copy->HintTimer = HintTimer;
    // Items and definitions are deep-copied in their current order, so each copied item's
    // DefinitionIndex still names the matching definition in the copy.
    for (const auto& item : Items) copy->Items.push_back(item->Clone());
    for (const auto& definition : Objects) copy->Objects.push_back(definition->Clone());
    copy->Position = Position;
    copy->OverPanel = OverPanel;
    copy->Openness = Openness;
    return copy;
}

// The position is computed as if fully closed and Openness is then restored without another
// update, so items lay out against the closed position until the next Update.
int32_t Inventory::RefreshLayout() {
    const float openness = Openness;
    Openness = 0.0f;
    UpdatePosition();
    Openness = openness;
    for (const auto& item : Items) item->RefreshLayout();
    return kStatusOk;
}

int32_t Inventory::LoadGraphics() {
    // These delegate to each definition; failures from a definition are ignored and success is
    // always returned.
    for (const auto& definition : Objects) definition->LoadGraphics();
    return kStatusOk;
}

int32_t Inventory::ReleaseGraphics() {
    for (const auto& definition : Objects) definition->ReleaseGraphics();
    return kStatusOk;
}

int32_t Inventory::ReloadGraphics() {
    for (const auto& definition : Objects) definition->ReloadGraphics();
    return kStatusOk;
}

// ---- Record ---------------------------------------------------------------------------------------

int32_t Inventory::Save(FILE* file) const {
    if (file == nullptr) return kStatusFail;
    RecordWriter writer(file);
    // Every definition is written, including ones no item uses.
    int32_t definitionCount = static_cast<int32_t>(Objects.size());
    // Items without a definition write nothing; the count names the records that follow.
    int32_t itemCount = 0;
    for (const auto& item : Items) itemCount += item->GetDefinition() != nullptr ? 1 : 0;
    const bool ok = RecordFields(
        writer, definitionCount,
        [&] {
            // Each definition writes straight into the same file after the count the writer has
            // just put there.
            for (const auto& definition : Objects) {
                if (definition->Save(file) != kStatusOk) return false;
            }
            return true;
        },
        itemCount,
        [&] {
            for (const auto& item : Items) {
                // This uses the same test as the count above, so the number of item records
                // written matches the count.
                if (item->GetDefinition() != nullptr && item->Save(file) != kStatusOk) return false;
            }
            return true;
        });
    return ok ? kStatusOk : kStatusFail;
}

int32_t Inventory::Load(FILE* file) {
    if (file == nullptr) return kStatusFail;
    FileReader reader(file);
    return Load(reader);
}

int32_t Inventory::Load(FileReader& reader) {
    // Clear also empties both lists, so a failed read never mixes old and new entries.
    Clear();
    RecordReader fields(reader);
    // Counts are not trusted: each record is read until the data ends.
    int32_t definitionCount = 0;
    int32_t itemCount = 0;
    const bool ok = RecordFields(
        fields, definitionCount,
        [&] {
            // Each loop stops at the first failed record and keeps the entries read so far.
            for (int32_t i = 0; i < definitionCount; ++i) {
                auto definition = std::make_unique<InventoryObject>();
                if (definition->Load(reader) != kStatusOk) return false;
                Objects.push_back(std::move(definition));
            }
            // Sorted before the items look their definitions up, so a file in any order binds
            // them all.
            Relink();
            return true;
        },
        itemCount,
        [&] {
            for (int32_t i = 0; i < itemCount; ++i) {
                auto item = std::make_unique<InventoryItem>(-1);
                // The inventory passes itself as owner, so the item's FindObjectIndex search runs
                // over the list just sorted.
                if (item->Load(reader, this) != kStatusOk) return false;
                Items.push_back(std::move(item));
            }
            return true;
        });
    // A second pass rebinds every item against the sorted list. It also sorts when the definition
    // lambda failed before its own Relink, which leaves the list sorted either way.
    Relink();
    return ok ? kStatusOk : kStatusFail;
}

// ---- Lookups --------------------------------------------------------------------------------------

int32_t Inventory::FindObjectIndex(const char* name) const {
    // A binary search by strcmp that relies on Relink having sorted the list; reaching an empty
    // name ends it with -1. For A, B, C, D and "D": the search probes B, moves low to 1, probes C,
    // moves low to 2 and then 3 because the gap is below 2, and finds D at 3.
    if (Empty(name) || Objects.empty()) return -1;
    const int32_t n = static_cast<int32_t>(Objects.size());
    int32_t low = 0;
    int32_t high = n - 1;
    int32_t middle = (low + high) / 2;
    for (;;) {
        if (middle < 0 || middle >= n || Objects[static_cast<size_t>(middle)]->Name.empty()) return -1;
        const int compared = std::strcmp(name, Objects[static_cast<size_t>(middle)]->Name.c_str());
        if (compared == 0) return middle;
        if (compared > 0) {
            low = middle;
            if (high - low < 2) low = high;
        } else {
            high = middle;
            if (high - low < 2) high = low;
        }
        const int32_t next = (low + high) / 2;
        // If the midpoint no longer moves, the name isn't present.
        if (next == middle) return -1;
        middle = next;
    }
}

InventoryObject* Inventory::GetObject(int32_t index) const {
    // Any index outside the list, including -1, gives null.
    if (index < 0 || static_cast<size_t>(index) >= Objects.size()) return nullptr;
    return Objects[static_cast<size_t>(index)].get();
}

InventoryObject* Inventory::FindObject(const char* name) const {
    return GetObject(FindObjectIndex(name));
}

// This is a linear search by the current name, with a pending transform name first, using this
// inventory's own definitions. The first match wins.
InventoryItem* Inventory::FindItem(const char* name) const {
    if (Empty(name)) return nullptr;
    for (const auto& item : Items) {
        const char* itemName = nullptr;
        if (!item->NameOverride.empty()) {
            itemName = item->NameOverride.c_str();
        } else if (const InventoryObject* definition = GetObject(item->DefinitionIndex)) {
            itemName = definition->Name.c_str();
        }
        if (itemName != nullptr && std::strcmp(itemName, name) == 0) return item.get();
    }
    return nullptr;
}

// Item indexes are positions in Objects, so sorting would break them. The definition behind each
// item is noted first; the unique_ptr swaps move only ownership, so those pointers stay valid and
// are found again by name afterwards.
void Inventory::Relink() {
    std::vector<const InventoryObject*> noted;
    noted.reserve(Items.size());
    for (const auto& item : Items) noted.push_back(GetObject(item->DefinitionIndex));

    // A bubble sort over the named definitions; a pass without a swap ends it early.
    const size_t n = Objects.size();
    // The sort runs at most n - 1 passes. Pairs with an empty name are never swapped, so such
    // definitions keep their place.
    for (size_t pass = 1; pass < n; ++pass) {
        bool swapped = false;
        for (size_t i = 0; i + 1 < n; ++i) {
            const std::string& a = Objects[i]->Name;
            const std::string& b = Objects[i + 1]->Name;
            if (!a.empty() && !b.empty() && std::strcmp(a.c_str(), b.c_str()) > 0) {
                std::swap(Objects[i], Objects[i + 1]);
                swapped = true;
            }
        }
        if (!swapped) break;
    }

    for (size_t i = 0; i < Items.size(); ++i) {
        int32_t index = -1;
        // An item whose definition has an empty name ends up with -1, because FindObjectIndex
        // rejects empty names. Each SetDefinition call also restarts that item's animation.
        if (noted[i] != nullptr) index = FindObjectIndex(noted[i]->Name.c_str());
        Items[i]->SetDefinition(index);
    }
}

// ---- Geometry -------------------------------------------------------------------------------------

Vector3 Inventory::GetSlotPosition(int32_t slot) const {
    // Slots fill two columns, row by row, with 35 as half of a 70-unit cell. Slot 5 is row 2,
    // column 1, at Position plus (190, 196). Slot -1 gives row 0, column -1, which lies left of
    // the grid.
    const int32_t row = slot / 2;
    const int32_t column = slot % 2;
    return Vector3(Position.x + kStripWidth + kMarginX + kSlotPitch * static_cast<float>(column) + 35.0f,
                   Position.y + kMarginY + kSlotPitch * static_cast<float>(row) + 35.0f, Position.z);
}

// The first slot whose 70×70 square holds the point wins. Edges are inclusive, and squares are 75
// apart, so the 5-unit gaps give -1.
int32_t Inventory::SlotAt(float x, float y) const {
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        const Vector3 centre = GetSlotPosition(slot);
        if (x >= centre.x - 35.0f && x <= centre.x + 35.0f && y >= centre.y - 35.0f &&
            y <= centre.y + 35.0f) {
            return slot;
        }
    }
    return -1;
}

// The bounding box is tested first. Without the background texture nothing counts as inside. Right
// of the tab area the whole box counts; left of it only opaque background pixels do.
int32_t Inventory::ContainsPoint(float x, float y, int32_t /*flag*/) const {
    if (!(x >= Position.x && x < Position.x + kPanelWidth && y >= Position.y &&
          y < Position.y + kPanelHeight)) {
        return 0;
    }
    if (g_Application == nullptr || g_InventoryBackgroundTexture < 0) return 0;
    Texture* background = g_Application->GetTextureManager().GetTexture(g_InventoryBackgroundTexture);
    if (background == nullptr) return 0;
    if (x >= Position.x + kTabAreaWidth) return 1;
    // The pixels must be loaded before they can be tested.
    background->EnsureLoaded();
    return background->IsPixelOpaque(static_cast<int32_t>(x - Position.x),
                                     static_cast<int32_t>(y - Position.y))
               ? 1
               : 0;
}

// Returns the lowest-numbered slot no item occupies, or -1 when every slot is taken.
int32_t Inventory::FindFreeSlot() const {
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        const bool taken =
            std::any_of(Items.begin(), Items.end(), [slot](const auto& item) { return item->Slot == slot; });
        if (!taken) return slot;
    }
    return -1;
}

// ---- Script operations ----------------------------------------------------------------------------

InventoryItem* Inventory::AddOrFind(const char* name) {
    // Only names with a definition in this inventory are accepted. An item already carried under
    // that name, including a pending transform name, is reused, so adding twice doesn't duplicate
    // it. A new item gets the first free slot, which may be -1.
    const InventoryObject* definition = FindObject(name);
    if (definition == nullptr) return nullptr;
    bool carried = false;
    for (const auto& item : Items) {
        const char* itemName = item->NameOverride.empty() ? nullptr : item->NameOverride.c_str();
        if (itemName == nullptr) {
            if (const InventoryObject* own = GetObject(item->DefinitionIndex)) itemName = own->Name.c_str();
        }
        if (itemName != nullptr && std::strcmp(itemName, name) == 0) carried = true;
    }
    if (!carried) {
        auto item = std::make_unique<InventoryItem>(FindObjectIndex(name));
        item->Slot = FindFreeSlot();
        item->SlotCentre = GetSlotPosition(item->Slot);
        item->UpdateLayout();
        Items.push_back(std::move(item));
    }
    // The lookup returns either the existing item or the one just pushed.
    return FindItem(name);
}

int32_t Inventory::AddItemWithoutFly(const char* name) {
    // Returns 1 when the item is carried afterwards, whether or not it was new.
    return AddOrFind(name) != nullptr ? 1 : 0;
}

int32_t Inventory::AddItem(const char* name, int32_t picture, int32_t model, const Vector3& start) {
    InventoryItem* item = AddOrFind(name);
    if (item == nullptr) return 0;
    // Both the flash sound and the flight start at the given point, with full flash.
    PlayWorldSound(kSoundItemFlash, start.x, start.y, 0.0f);
    item->StartFly(picture, model, start, 0.0f, 0.0f, 0.0f, 1.0f);
    return 1;
}

void Inventory::FlyFromFindList(InventoryItem& item, const InventoryObject* definition, TargetObject& list) {
    const size_t n = list.Entries.size();
    // Each entry gets 1/n of the flash, so four entries fly at 0.25 each.
    const float flash = n > 0 ? 1.0f / static_cast<float>(n) : 1.0f;
    for (const auto& entry : list.Entries) {
        // An entry with its own transfer look flies that look with its own base angles. Otherwise
        // the definition's look flies, and StartFly then applies the definition's base angles.
        if (entry->TransferPicture >= 0 || entry->TransferModel >= 0) {
            item.StartFly(entry->TransferPicture, entry->TransferModel, entry->CellCentre, entry->BaseAngleX,
                          entry->BaseAngleY, entry->BaseAngleZ, flash);
        } else {
            const int32_t picture = definition != nullptr ? definition->Picture : -1;
            const int32_t model = definition != nullptr ? definition->Model : -1;
            item.StartFly(picture, model, entry->CellCentre, 0.0f, 0.0f, 0.0f, flash);
        }
    }
}

int32_t Inventory::AddItemFromFindList(const char* name, TargetObject* list) {
    InventoryItem* item = AddOrFind(name);
    // A null list still leaves the item added, but nothing flies and 0 is returned.
    if (item == nullptr || list == nullptr) return 0;
    FlyFromFindList(*item, GetObject(item->DefinitionIndex), *list);
    Vector3 mean;
    // The sound plays at the mean of the cell centres; with an empty list, mean keeps its default
    // value.
    if (!list->Entries.empty()) {
        for (const auto& entry : list->Entries) mean = mean + entry->CellCentre;
        mean = mean * (1.0f / static_cast<float>(list->Entries.size()));
    }
    PlayWorldSound(kSoundItemFlash, mean.x, mean.y, 0.0f);
    return 1;
}

int32_t Inventory::RemoveItem(const char* name) {
    if (Empty(name)) return kStatusFail;
    for (size_t i = 0; i < Items.size(); ++i) {
        const InventoryObject* definition = GetObject(Items[i]->DefinitionIndex);
        // The match is by definition name only, not by a pending transform name, and only the
        // first match is removed.
        if (definition == nullptr || definition->Name != name) continue;
        // The hold is dropped before erasing, so the world never keeps a pointer to the freed
        // item.
        if (HeldItem() == Items[i].get()) ReleaseHeld();
        Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(i));
        return kStatusOk;
    }
    return kStatusFail;
}

int32_t Inventory::TransformItem(const char* itemName, const char* newName, int32_t picture, int32_t model,
                                 const Vector3& start) {
    if (Empty(newName)) return kStatusFail;
    InventoryItem* item = FindItem(itemName);
    if (item == nullptr) return kStatusFail;
    // The flight starts while the old definition is still bound, so a -1 picture and model fly the
    // old look.
    item->StartFly(picture, model, start, 0.0f, 0.0f, 0.0f, 1.0f);
    // The new name is only pending here; InventoryItem::Update commits it once every flight has
    // ended.
    item->NameOverride = newName;
    return kStatusOk;
}

int32_t Inventory::TransformItemFromFindList(const char* itemName, const char* newName, TargetObject* list) {
    if (Empty(newName)) return kStatusFail;
    InventoryItem* item = FindItem(itemName);
    if (item == nullptr) return kStatusFail;
    const InventoryObject* definition = GetObject(item->DefinitionIndex);
    if (definition == nullptr) return kStatusFail;
    // Without a list nothing flies, so the next item Update commits the new name at once.
    if (list != nullptr) FlyFromFindList(*item, definition, *list);
    item->NameOverride = newName;
    return kStatusOk;
}

int32_t Inventory::SetItemValue(const char* name, int32_t value) {
    InventoryItem* item = FindItem(name);
    if (item == nullptr) return kStatusFail;
    // HintFlag drives both the hover highlight and the panel's usable-item pulse.
    item->HintFlag = value;
    return kStatusOk;
}

int32_t Inventory::SetItemObject(InventoryItem* item, const char* name) {
    if (item == nullptr) return kStatusFail;
    const int32_t index = FindObjectIndex(name);
    // An unknown name fails and leaves the item's binding unchanged.
    if (index < 0) return kStatusFail;
    item->SetDefinition(index);
    return kStatusOk;
}

// ---- Mouse ----------------------------------------------------------------------------------------

int32_t Inventory::OnMouseMove(float x, float y) {
    // Every hover flag is cleared and the old value saved, so the toggle sound plays only when the
    // pointer enters an item that wasn't hovered before.
    for (const auto& item : Items) {
        item->HoveredBefore = item->Hovered;
        item->Hovered = 0;
    }
    OverPanel = 0;
    if (ContainsPoint(x, y, 0) == 0) return 0;
    OverPanel = 1;
    const int32_t slot = SlotAt(x, y);
    // At most one item is marked hovered: the first one found in the slot.
    if (slot >= 0) {
        for (const auto& item : Items) {
            if (item->Slot != slot) continue;
            item->Hovered = 1;
            if (item->HoveredBefore == 0) PlayWorldSound(kSoundMenuToggleMisc, x, y, 0.0f);
            break;
        }
    }
    return 1;
}

int32_t Inventory::OnMouseDown(float x, float y, int32_t button) {
    OverPanel = 0;
    int32_t answer = 0;
    // The returned value reports whether the point is over the panel; any button other than 0
    // stops here.
    if (ContainsPoint(x, y, 0) != 0) {
        OverPanel = 1;
        answer = 1;
    }
    if (button != 0) return answer;
    for (const auto& item : Items) {
        item->HoveredBefore = item->Hovered;
        item->Hovered = 0;
    }
    // The slot test doesn't depend on ContainsPoint, and any slot hit returns 1.
    const int32_t slot = SlotAt(x, y);
    if (slot < 0) return answer;

    InventoryItem* held = nullptr;
    // A held item counts here only if it belongs to this inventory.
    if (ContainsItem(HeldItem()) != 0) held = HeldItem();
    InventoryItem* clicked = nullptr;
    for (const auto& item : Items) {
        // If several items share a slot, the last one wins.
        if (item->Slot == slot) clicked = item.get();
    }
    if (clicked != nullptr) clicked->Hovered = 1;

    // An empty slot drops our held item into it by moving it there; the world's hold is released
    // either way. Another item is picked up, and the same item is put back.
    if (clicked == nullptr) {
        ReleaseHeld();
        if (held != nullptr) {
            PlayWorldSound(kSoundInventoryCancel, x, y, 0.0f);
            held->Slot = slot;
            held->SlotCentre = GetSlotPosition(slot);
        }
    } else if (clicked != held) {
        // The world is given the item's name, not the pointer.
        if (g_WorldServices != nullptr) g_WorldServices->SetHeldItem(clicked->GetName());
        PlayWorldSound(kSoundInventoryPickup, x, y, 0.0f);
    } else {
        PlayWorldSound(kSoundInventoryCancel, x, y, 0.0f);
        ReleaseHeld();
    }
    return 1;
}

int32_t Inventory::GetTutorialTargetAt(float x, float y, int32_t flag) const {
    // Any non-zero flag yields no target.
    if (flag != 0) return -1;
    const int32_t slot = SlotAt(x, y);
    if (slot < 0) return -1;
    const InventoryItem* clicked = nullptr;
    for (const auto& item : Items) {
        if (item->Slot == slot) clicked = item.get();
    }
    if (clicked == nullptr) return -1;
    const InventoryObject* definition = GetObject(clicked->DefinitionIndex);
    // Only this one definition name maps to a tutorial target.
    if (definition != nullptr && definition->Name == "Немо_Штурвал"_cp1251) return kHelmTutorialTarget;
    return -1;
}

int32_t Inventory::HasUsableItem() const {
    // No hint is offered while any screen is open or there is no world.
    if (g_ScreenQueries != nullptr && g_ScreenQueries->GetScreenCount() > 0) return 0;
    if (g_WorldServices == nullptr) return 0;
    for (const auto& item : Items) {
        if (item->HintFlag == 0) continue;
        const InventoryObject* definition = GetObject(item->DefinitionIndex);
        // A flagged item is usable when the world currently contains its first scene object.
        if (definition != nullptr &&
            g_WorldServices->FindObject(definition->FirstObjectName.c_str()) != nullptr) {
            return 1;
        }
    }
    return 0;
}

// ---- Frame ----------------------------------------------------------------------------------------

int32_t Inventory::Update(float dt) {
    // The active mini-game's Visible flag, -1 without one.
    const int32_t minigame = g_WorldServices != nullptr ? g_WorldServices->GetActiveMinigameVisible() : -1;
    // On the frame items become usable, HintTimer jumps to kHintPause, so the first burst starts
    // at once. A pulse then completes each second, and after three the timer resets to wait
    // another 5 s. Between bursts a pulse under way is allowed to finish.
    const int32_t wasUsable = UsableFlag;
    // Any active mini-game, visible or not, suppresses the hint.
    UsableFlag = minigame >= 0 ? 0 : HasUsableItem();
    if (UsableFlag != 0 && wasUsable == 0) HintTimer = kHintPause;
    if (UsableFlag != 0) {
        HintTimer += dt;
        if (HintTimer >= kHintPause) {
            PulsePhase += dt;
            while (PulsePhase >= 1.0f) {
                PulsePhase -= 1.0f;
                ++PulseCount;
            }
            if (PulseCount >= kPulsesPerBurst) {
                HintTimer = 0.0f;
                PulsePhase = 0.0f;
                PulseCount = 0;
            }
        } else {
            PulseCount = 0;
            FinishPulse(PulsePhase, dt);
        }
    } else {
        PulseCount = 0;
        HintTimer = 0.0f;
        FinishPulse(PulsePhase, dt);
    }

    // Flights or a BlinkTimer above 1 keep the panel open, so arrivals are seen.
    const bool busy = std::any_of(Items.begin(), Items.end(), [](const auto& item) {
        return !item->Flights.empty() || item->BlinkTimer > 1.0f;
    });
    const bool minigameShown = minigame > 0;
    const float before = Openness;
    // A shown mini-game forces closing. Closing runs at 1.5 per second (about 0.67 s) and opening
    // at 3 per second (about 0.33 s). Each sound plays only on the frame the panel leaves fully
    // open or fully closed.
    if ((OverPanel == 0 && !busy) || minigameShown) {
        Openness = std::max(Openness - 1.5f * dt, 0.0f);
        if (before >= 1.0f && Openness < 1.0f) PlayWorldSound(kSoundInventoryIn, 400.0f, 300.0f, 0.0f);
    } else {
        Openness = std::min(Openness + 3.0f * dt, 1.0f);
        if (before <= 0.0f && Openness > 0.0f) PlayWorldSound(kSoundInventoryOut, 400.0f, 300.0f, 0.0f);
    }

    // The position is updated before the items, so slot centres follow the sliding panel in the
    // same frame.
    UpdatePosition();
    for (const auto& item : Items) item->Update(dt, GetSlotPosition(item->Slot));
    return kStatusOk;
}

// ---- Removal --------------------------------------------------------------------------------------

void Inventory::DeleteItems() {
    // The hold is released before the items are freed.
    ReleaseHeldIfOurs();
    Items.clear();
}

void Inventory::DeleteAll() {
    // Items are deleted before definitions, and the held item is released in the process.
    DeleteItems();
    Objects.clear();
}

int32_t Inventory::RemoveItemByPointer(InventoryItem* item) {
    for (size_t i = 0; i < Items.size(); ++i) {
        if (Items[i].get() != item) continue;
        // The hold is dropped before erasing, so the world never keeps a pointer to the freed
        // item.
        if (HeldItem() == item) ReleaseHeld();
        Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(i));
        return kStatusOk;
    }
    return kStatusFail;
}

int32_t Inventory::ContainsItem(const InventoryItem* item) const {
    // Identity is by address only; null gives 0.
    if (item == nullptr) return 0;
    return std::any_of(Items.begin(), Items.end(), [item](const auto& own) { return own.get() == item; }) ? 1
                                                                                                          : 0;
}

// Items bound to the removed definition are deleted, and later indexes shift down so they keep
// naming the same definition. Removing index 2 turns an item at 3 into 2 and leaves an item at 1
// as it is.
int32_t Inventory::RemoveObject(InventoryObject* definition) {
    size_t index = Objects.size();
    for (size_t i = 0; i < Objects.size(); ++i) {
        if (Objects[i].get() == definition) index = i;
    }
    if (index == Objects.size()) return kStatusFail;
    const int32_t removed = static_cast<int32_t>(index);
    for (size_t i = 0; i < Items.size();) {
        if (Items[i]->DefinitionIndex == removed) {
            if (HeldItem() == Items[i].get()) ReleaseHeld();
            Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            if (Items[i]->DefinitionIndex > removed) --Items[i]->DefinitionIndex;
            ++i;
        }
    }
    // The definition is erased only after the items are renumbered, since that pass compares
    // against its old index.
    Objects.erase(Objects.begin() + static_cast<std::ptrdiff_t>(index));
    return kStatusOk;
}
