// The carried items: their records, animation, hover label and flights into their slots.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/file_reader.h"
#include "core/status.h"
#include "leveldata/inventory.h"
#include "leveldata/record_io.h"
#include "leveldata/scene_object.h"
#include "leveldata/world_services.h"
#include "sound/sound_ids.h"

namespace {

// One full turn in radians, the modulus WrapAngle uses to keep spin angles inside a single turn.
constexpr float kTwoPi = 6.28318530717958647692f;

// std::fmod keeps the sign of its input, so a negative remainder is moved up by one turn. For
// example, -1.0 gives fmod -1.0, which becomes about 5.283, so the result always lies in [0, 2π).
float WrapAngle(float angle) {
    angle = std::fmod(angle, kTwoPi);
    if (angle < 0.0f) angle += kTwoPi;
    return angle;
}

// The item record, in file order: the definition is stored by its name.
template <typename Item, typename Name, typename Io>
bool RecordFields(Item& item, Name& definitionName, Io& io) {
    // Save and Load both pass through this one call, so the writer and the reader always agree on
    // the field order. Only these four values persist; everything else comes from Clear and
    // UpdateLayout when the record is read.
    return io(item.NameOverride, definitionName, item.Slot, item.HintFlag);
}

// Load falls back to this when no owner is passed; it is null without world services.
const Inventory* WorldInventory() {
    return g_WorldServices != nullptr ? g_WorldServices->GetInventory() : nullptr;
}

}  // namespace

// UpdateLayout runs at once, so an item has a layout from the moment it exists, before any Update.
InventoryItem::InventoryItem(int32_t definitionIndex) : DefinitionIndex(definitionIndex) {
    Flights.reserve(5);
    UpdateLayout();
}

// Flights and HoveredBefore are not copied, so the copy has no flights under way. The matrices
// copied at the end overwrite whatever the constructor's UpdateLayout computed.
std::unique_ptr<InventoryItem> InventoryItem::Clone() const {
    auto copy = std::make_unique<InventoryItem>(DefinitionIndex);
    copy->BlinkTimer = BlinkTimer;
    copy->LabelAlpha = LabelAlpha;
    copy->HoverHold = HoverHold;
    copy->Hovered = Hovered;
    copy->Slot = Slot;
    copy->SlotCentre = SlotCentre;
    copy->HintFlag = HintFlag;
    copy->NameOverride = NameOverride;
    copy->AnimationTime = AnimationTime;
    copy->SpinAngleX = SpinAngleX;
    copy->SpinAngleY = SpinAngleY;
    copy->SpinAngleZ = SpinAngleZ;
    copy->NewAlpha = NewAlpha;
    copy->OwnAlpha = OwnAlpha;
    copy->TransformModelMatrix = TransformModelMatrix;
    copy->TransformShadowMatrix = TransformShadowMatrix;
    copy->ModelMatrix = ModelMatrix;
    copy->ShadowMatrix = ShadowMatrix;
    copy->CursorModelMatrix = CursorModelMatrix;
    copy->CursorShadowMatrix = CursorShadowMatrix;
    return copy;
}

// Load depends on this reset: definition and slot go to -1, the item's own look becomes fully
// opaque (OwnAlpha 1) and every matrix becomes identity.
void InventoryItem::Clear() {
    Flights.clear();
    HoveredBefore = 0;
    BlinkTimer = 0.0f;
    LabelAlpha = 0.0f;
    HoverHold = 0.0f;
    Hovered = 0;
    DefinitionIndex = -1;
    Slot = -1;
    SlotCentre = Vector3();
    HintFlag = 0;
    NameOverride.clear();
    AnimationTime = 0.0f;
    SpinAngleX = SpinAngleY = SpinAngleZ = 0.0f;
    NewAlpha = 0.0f;
    OwnAlpha = 1.0f;
    TransformModelMatrix = TransformShadowMatrix = IdentityMatrix();
    ModelMatrix = ShadowMatrix = IdentityMatrix();
    CursorModelMatrix = CursorShadowMatrix = IdentityMatrix();
}

// The idle animation and spin restart from zero, so the new definition's motion starts from rest;
// the layout is then rebuilt for it.
void InventoryItem::SetDefinition(int32_t index) {
    DefinitionIndex = index;
    AnimationTime = 0.0f;
    SpinAngleX = SpinAngleY = SpinAngleZ = 0.0f;
    UpdateLayout();
}

// The index is resolved through the world services on every call, not through the inventory that
// owns the item.
InventoryObject* InventoryItem::GetDefinition() const {
    return g_WorldServices != nullptr ? g_WorldServices->GetInventoryObject(DefinitionIndex) : nullptr;
}

// A pending transform name takes precedence over the definition's name. With neither, the result
// is null, so callers must check it.
const char* InventoryItem::GetName() const {
    if (!NameOverride.empty()) return NameOverride.c_str();
    const InventoryObject* definition = GetDefinition();
    return definition != nullptr ? definition->Name.c_str() : nullptr;
}

// An item whose definition can't be resolved writes nothing; Inventory::Save counts only
// resolvable items for this reason.
int32_t InventoryItem::Save(FILE* file) const {
    if (file == nullptr) return kStatusFail;
    const InventoryObject* definition = GetDefinition();
    if (definition == nullptr) return kStatusFail;
    RecordWriter writer(file);
    // The definition is written by name rather than by index, so the binding survives any
    // reordering of the definition list.
    return RecordFields(*this, definition->Name, writer) ? kStatusOk : kStatusFail;
}

// This overload passes no owner, so Load(FileReader&, owner) binds the item against the world's
// inventory.
int32_t InventoryItem::Load(FILE* file) {
    if (file == nullptr) return kStatusFail;
    FileReader reader(file);
    return Load(reader);
}

int32_t InventoryItem::Load(FileReader& reader, const Inventory* owner) {
    // The item is cleared first, so any field the record doesn't supply keeps its reset value.
    Clear();
    // Inventory::Load passes itself here, so items bind to the definitions it has just read rather
    // than to the world's.
    if (owner == nullptr) owner = WorldInventory();
    std::string definitionName;
    RecordReader fields(reader);
    // A failed read is only reported at the end; binding and layout still run on whatever was
    // read.
    const bool ok = RecordFields(*this, definitionName, fields);
    // A name not read stays empty and binds to nothing.
    if (owner != nullptr) DefinitionIndex = owner->FindObjectIndex(definitionName.c_str());
    // Without an owner there is no slot geometry, so the centre is placed at (-1000, -1000), far
    // from the panel.
    SlotCentre = owner != nullptr ? owner->GetSlotPosition(Slot) : Vector3(-1000.0f, -1000.0f, 0.0f);
    UpdateLayout();
    return ok ? kStatusOk : kStatusFail;
}

// Called once per frame by Inventory::Update with the slot centre for the panel's current
// position. Without a definition the item only takes the new centre and nothing animates or flies.
int32_t InventoryItem::Update(float dt, const Vector3& slotCentre) {
    SlotCentre = slotCentre;
    const InventoryObject* definition = GetDefinition();
    if (definition == nullptr) return kStatusOk;
    // BlinkTimer counts down and never goes below zero; while it is positive the item animates as
    // if hovered.
    BlinkTimer = std::max(BlinkTimer - dt, 0.0f);
    const bool active = Hovered != 0 || BlinkTimer > 0.0f;

    if (active && !InTransform()) {
        // The first scene object is highlighted only for a hovered item with a hint flag, and only
        // while the world holds nothing.
        if (Hovered != 0 && g_WorldServices != nullptr && g_WorldServices->GetHeldItem() == nullptr &&
            HintFlag != 0) {
            if (SceneObject* object = g_WorldServices->FindObject(definition->FirstObjectName.c_str())) {
                object->HighlightRequest = 1;
            }
        }
        // AnimationTime is a phase in [0, 1): subtracting the floor keeps the fraction, so 0.9
        // plus 0.25 becomes 0.15.
        AnimationTime += dt * definition->AnimationSpeed;
        AnimationTime -= std::floor(AnimationTime);
        SpinAngleX = WrapAngle(SpinAngleX + dt * definition->SpinSpeedX);
        SpinAngleY = WrapAngle(SpinAngleY + dt * definition->SpinSpeedY);
        SpinAngleZ = WrapAngle(SpinAngleZ + dt * definition->SpinSpeedZ);
        // HoverHold rises at 5 per second, so it reaches 1 after 0.2 s of hovering. Only then does
        // the label fade in at 2 per second (0.5 s to full); before that it keeps fading out.
        if (Hovered != 0) {
            HoverHold += 5.0f * dt;
            if (HoverHold >= 1.0f) {
                HoverHold = 1.0f;
                LabelAlpha = std::min(LabelAlpha + 2.0f * dt, 1.0f);
            } else {
                LabelAlpha = std::max(LabelAlpha - 4.0f * dt, 0.0f);
            }
        } else {
            HoverHold = 0.0f;
            LabelAlpha = std::max(LabelAlpha - 4.0f * dt, 0.0f);
        }
    } else {
        // An idle item snaps back to its rest pose at once, while the label fades out at 4 per
        // second, taking 0.25 s from full.
        AnimationTime = 0.0f;
        SpinAngleX = SpinAngleY = SpinAngleZ = 0.0f;
        HoverHold = 0.0f;
        LabelAlpha = std::max(LabelAlpha - 4.0f * dt, 0.0f);
    }

    UpdateLayout();
    // A flight counts as travelling while its Progress is below 1. Comparing this before and after
    // the loop detects arrivals.
    const bool travellingBefore = std::any_of(Flights.begin(), Flights.end(),
                                              [](const auto& flight) { return flight->Progress < 1.0f; });
    // The index advances only when the flight is kept, because erasing shifts the next flight into
    // position i.
    for (size_t i = 0; i < Flights.size();) {
        Flights[i]->Update(dt, SlotCentre.x, SlotCentre.y, SlotCentre.z);
        if (Flights[i]->Done != 0) {
            Flights.erase(Flights.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    const bool travellingAfter = std::any_of(Flights.begin(), Flights.end(),
                                             [](const auto& flight) { return flight->Progress < 1.0f; });
    // The drop sound plays once, on the frame the last travelling flight reaches 1, even if
    // finished flights have not yet been removed.
    if (travellingBefore && !travellingAfter)
        PlayWorldSound(kSoundInventoryDrop, SlotCentre.x, SlotCentre.y, 0.0f);

    // The slowest flight sets the alphas. A plain add fades the item in, so Progress 0.4 gives
    // OwnAlpha 0.4. A transform fades the old look out and the new one in past 1, so Progress 1.3
    // gives OwnAlpha 0 and NewAlpha 0.3.
    if (Flights.empty()) {
        OwnAlpha = 1.0f;
        NewAlpha = 0.0f;
    } else {
        float least = Flights.front()->Progress;
        for (const auto& flight : Flights) least = std::min(least, flight->Progress);
        if (NameOverride.empty()) {
            OwnAlpha = std::min(least, 1.0f);
        } else {
            OwnAlpha = std::max(1.0f - least, 0.0f);
            NewAlpha = std::max(least - 1.0f, 0.0f);
        }
    }

    // When the flights are gone, a pending name is committed by rebinding through the world. The
    // callee receives a local copy, so clearing NameOverride right after doesn't affect the string
    // it was given.
    if (Flights.empty() && !NameOverride.empty()) {
        const std::string newName = NameOverride;
        if (g_WorldServices != nullptr) g_WorldServices->SetInventoryItemObject(this, newName.c_str());
        NameOverride.clear();
        OwnAlpha = 1.0f;
        NewAlpha = 0.0f;
    }
    return kStatusOk;
}

// When both picture and model are negative, the definition's own look is used. The flight runs
// from start to the slot centre as it stands now.
int32_t InventoryItem::StartFly(int32_t picture, int32_t model, const Vector3& start, float angleX,
                                float angleY, float angleZ, float flashAlpha) {
    const InventoryObject* definition = GetDefinition();
    if (picture < 0 && model < 0 && definition != nullptr) {
        picture = definition->Picture;
        model = definition->Model;
    }
    auto flight = std::make_unique<FlyAnimation>(picture, model, start.x, start.y, start.z, SlotCentre.x,
                                                 SlotCentre.y, SlotCentre.z);
    flight->FlashAlpha = flashAlpha;
    flight->AngleX = angleX;
    flight->AngleY = angleY;
    flight->AngleZ = angleZ;
    if (definition != nullptr) {
        // The picture match is tested first and only for a real picture, so a -1 picture can't
        // match. A picture flight takes only the base Z angle; a model flight takes all three base
        // angles and the glow.
        if (picture >= 0 && picture == definition->Picture) {
            flight->AngleZ = definition->BaseAngleZ;
        } else if (model == definition->Model) {
            flight->AngleX = definition->BaseAngleX;
            flight->AngleY = definition->BaseAngleY;
            flight->AngleZ = definition->BaseAngleZ;
            flight->GlowLevel = definition->GlowLevel;
        }
    }
    // The target transform is computed after all angles are set, so it reflects any base angles
    // that replaced the arguments.
    flight->UpdateTargetTransform();
    Flights.push_back(std::move(flight));
    return kStatusOk;
}
