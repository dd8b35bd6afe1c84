#include "scene/level.h"

#include <array>
#include <cstring>
#include <utility>

#include "core/application.h"
#include "core/status.h"
#include "core/vector3.h"
#include "leveldata/scene_object.h"
#include "leveldata/target_object.h"
#include "scene/level_minigame.h"
#include "scene/page_transition_effect.h"
#include "scene/scene_effect.h"

namespace {
constexpr int32_t kDepthBucketCount = 1000;

void UpdateList(std::vector<std::unique_ptr<SceneEffect>>& list, float dt) {
    for (size_t i = 0; i < list.size();) {
        list[i]->Update(dt);
        if (list[i]->Dead != 0) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}
}  // namespace

Level::Level() = default;
Level::~Level() = default;

SceneObject* Level::FindObject(const char* name) const {
    return GetObjectByIndex(FindObjectIndex(name));
}

int32_t Level::FindObjectIndex(const char* name) const {
    if (name == nullptr || name[0] == '\0') return -1;
    for (size_t i = 0; i < Objects.size(); ++i) {
        if (Objects[i] != nullptr && std::strcmp(Objects[i]->Name.c_str(), name) == 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}

SceneObject* Level::GetObjectByIndex(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= Objects.size()) return nullptr;
    return Objects[static_cast<size_t>(index)].get();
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

int32_t Level::AddEffect(std::unique_ptr<SceneEffect> effect) {
    if (effect == nullptr) return -1;
    effects.push_back(std::move(effect));
    return static_cast<int32_t>(effects.size()) - 1;
}

int32_t Level::AddElement(std::unique_ptr<SceneEffect> element) {
    if (element == nullptr) return -1;
    elements.push_back(std::move(element));
    return static_cast<int32_t>(elements.size()) - 1;
}

void Level::UpdateEffects(float dt) {
    UpdateList(effects, dt);
    UpdateList(elements, dt);
}

std::vector<SceneEffect*> Level::SortEffectsByDepth(float farDistance) {
    std::array<std::vector<SceneEffect*>, kDepthBucketCount> buckets;
    for (const auto& effect : effects) {
        effect->UpdateDepth();
        if (!(effect->Depth >= 0.0f) || !(farDistance > 0.0f)) continue;
        const float slot = effect->Depth * static_cast<float>(kDepthBucketCount) / farDistance;
        if (!(slot < static_cast<float>(kDepthBucketCount))) continue;
        buckets[static_cast<size_t>(slot)].push_back(effect.get());
    }
    std::vector<SceneEffect*> order;
    for (auto bucket = buckets.rbegin(); bucket != buckets.rend(); ++bucket) {
        // Bubble sort by ascending depth: equal depths keep their list order.
        for (size_t pass = 0; pass + 1 < bucket->size(); ++pass) {
            for (size_t j = 0; j + 1 < bucket->size() - pass; ++j) {
                if ((*bucket)[j]->Depth > (*bucket)[j + 1]->Depth) std::swap((*bucket)[j], (*bucket)[j + 1]);
            }
        }
        for (auto entry = bucket->rbegin(); entry != bucket->rend(); ++entry) order.push_back(*entry);
    }
    return order;
}
