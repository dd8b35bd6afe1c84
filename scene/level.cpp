#include "scene/level.h"

#include <cstring>

#include "core/application.h"
#include "core/status.h"
#include "core/vector3.h"
#include "leveldata/scene_object.h"
#include "leveldata/target_object.h"

Level::Level() = default;

Level::~Level() = default;

SceneObject* Level::FindObject(const char* name) const {
    if (name == nullptr || name[0] == '\0') return nullptr;
    for (const auto& object : Objects) {
        if (object != nullptr && object->Name == name) return object.get();
    }
    return nullptr;
}

TargetObject* Level::FindTargetObject(const char* name) const {
    if (name == nullptr) return nullptr;
    for (const auto& list : TargetObjects) {
        if (list != nullptr && list->Name == name) return list.get();
    }
    return nullptr;
}

int32_t Level::PlaceTargetObjectPanel(TargetObject* list) {
    if (list == nullptr) return kStatusOk;
    int32_t nextSlot = 0;
    float rowLength = 0.0f;
    for (const auto& other : TargetObjects) {
        if (other == nullptr || other->Active == 0 || other->Slot < 0) continue;
        if (other->Slot >= nextSlot) {
            nextSlot = other->Slot + 1;
            rowLength += other->GetPanelLength();
        }
    }
    list->Slot = nextSlot;
    const float width = g_Application != nullptr ? static_cast<float>(g_Application->GetWidth()) : 0.0f;
    const float x = RoundToNearest((width - (rowLength + list->GetPanelLength())) / 2.0f + rowLength);
    list->Position = Vector3(x, -50.0f, 0.0f);
    list->Target = Vector3(x, 39.0f, 0.0f);
    list->UpdatePanel(0.0f, list->Target, 0);
    return kStatusOk;
}
