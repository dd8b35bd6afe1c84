// The inventory's definitions: the kinds of item the player can carry.
#include <memory>

#include "core/application.h"
#include "core/file_reader.h"
#include "core/status.h"
#include "leveldata/graphics_handles.h"
#include "leveldata/inventory.h"
#include "leveldata/record_io.h"
#include "leveldata/world_services.h"

namespace {

// The definition record, in file order.
template <typename Definition, typename Io>
bool RecordFields(Definition& d, Io& io) {
    // Save and Load share this list, so adding or moving a field changes the file format for both.
    // Only names are stored; the handle numbers come from LoadGraphics.
    return io(d.GlowLevel, d.SecondObjectName, d.FirstObjectName, d.Name, d.DisplayText, d.PictureName,
              d.ModelName, d.CursorPictureName, d.CursorModelName, d.AnimationSpeed, d.BaseAngleX,
              d.BaseAngleY, d.BaseAngleZ, d.SpinSpeedX, d.SpinSpeedY, d.SpinSpeedZ);
}

// Returns -1 without world services.
int32_t FindWorldObjectIndex(const char* name) {
    return g_WorldServices != nullptr ? g_WorldServices->FindInventoryObjectIndex(name) : -1;
}

}  // namespace

// The resolved handle numbers are copied as well as the names, so the clone refers to the same
// loaded graphics.
std::unique_ptr<InventoryObject> InventoryObject::Clone() const {
    auto copy = std::make_unique<InventoryObject>();
    copy->FirstObjectName = FirstObjectName;
    copy->SecondObjectName = SecondObjectName;
    copy->Name = Name;
    copy->DisplayText = DisplayText;
    copy->PictureName = PictureName;
    copy->Picture = Picture;
    copy->ModelName = ModelName;
    copy->Model = Model;
    copy->GlowLevel = GlowLevel;
    copy->CursorPictureName = CursorPictureName;
    copy->CursorPicture = CursorPicture;
    copy->CursorModelName = CursorModelName;
    copy->CursorModel = CursorModel;
    copy->AnimationSpeed = AnimationSpeed;
    copy->BaseAngleX = BaseAngleX;
    copy->BaseAngleY = BaseAngleY;
    copy->BaseAngleZ = BaseAngleZ;
    copy->SpinSpeedX = SpinSpeedX;
    copy->SpinSpeedY = SpinSpeedY;
    copy->SpinSpeedZ = SpinSpeedZ;
    return copy;
}

// A handle of -1 marks graphics not yet resolved; the numeric fields go to zero.
void InventoryObject::Clear() {
    FirstObjectName.clear();
    SecondObjectName.clear();
    Name.clear();
    DisplayText.clear();
    PictureName.clear();
    Picture = -1;
    ModelName.clear();
    Model = -1;
    GlowLevel = 0.0f;
    CursorPictureName.clear();
    CursorPicture = -1;
    CursorModelName.clear();
    CursorModel = -1;
    AnimationSpeed = 0.0f;
    BaseAngleX = BaseAngleY = BaseAngleZ = 0.0f;
    SpinSpeedX = SpinSpeedY = SpinSpeedZ = 0.0f;
}

int32_t InventoryObject::Save(FILE* file) const {
    if (file == nullptr) return kStatusFail;
    RecordWriter writer(file);
    return RecordFields(*this, writer) ? kStatusOk : kStatusFail;
}

int32_t InventoryObject::Load(FILE* file) {
    if (file == nullptr) return kStatusFail;
    FileReader reader(file);
    return Load(reader);
}

// The definition is cleared first, so a short or failed record leaves reset values in the fields
// it didn't reach.
int32_t InventoryObject::Load(FileReader& reader) {
    Clear();
    RecordReader fields(reader);
    return RecordFields(*this, fields) ? kStatusOk : kStatusFail;
}

// Without an application nothing is resolved and the handles keep their values, yet success is
// still returned.
int32_t InventoryObject::LoadGraphics() {
    if (g_Application == nullptr) return kStatusOk;
    Picture = ResolveAnimationHandle(PictureName);
    CursorPicture = ResolveAnimationHandle(CursorPictureName);
    Model = ResolveSceneHandle(ModelName);
    CursorModel = ResolveSceneHandle(CursorModelName);
    return kStatusOk;
}

// This runs whether or not an application exists; ReloadGraphics resolves the handles again
// straight after.
int32_t InventoryObject::ReleaseGraphics() {
    ReleaseAnimationHandle(Picture);
    ReleaseAnimationHandle(CursorPicture);
    ReleaseSceneHandle(Model);
    ReleaseSceneHandle(CursorModel);
    return kStatusOk;
}

int32_t InventoryObject::ReloadGraphics() {
    ReleaseGraphics();
    return LoadGraphics();
}

// The new item is bound by looking this definition's name up in the world's list, not by this
// object's own position.
std::unique_ptr<InventoryItem> InventoryObject::CreateItem() const {
    const int32_t index = FindWorldObjectIndex(Name.c_str());
    return std::make_unique<InventoryItem>(index);
}

int32_t InventoryObject::ApplyToItem(InventoryItem* item) const {
    if (item == nullptr) return kStatusFail;
    // SetDefinition also restarts the item's animation and spin.
    item->SetDefinition(FindWorldObjectIndex(Name.c_str()));
    return kStatusOk;
}
