#include "scene/game_world.h"

#include <cstring>
#include <string_view>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "leveldata/inventory.h"
#include "leveldata/scene_object.h"
#include "leveldata/target_object.h"
#include "leveldata/trigger.h"
#include "leveldata/well_known_assets.h"
#include "platform/cp1251.h"
#include "render/camera.h"
#include "scene/level.h"
#include "scene/level_minigame.h"
#include "scene/level_screen.h"
#include "scene/scene_effect.h"
#include "scene/sparkle_effect.h"

int32_t g_CurrentBook = 0;

GameWorld::GameWorld() {
    if (g_GameWorld == nullptr) g_GameWorld = this;
    if (g_WorldServices == nullptr) g_WorldServices = this;
}

GameWorld::~GameWorld() {
    if (g_WorldServices == this) g_WorldServices = nullptr;
    if (g_GameWorld == this) g_GameWorld = nullptr;
}

int32_t GameWorld::UpdateCamera() {
    return kStatusOk;
}

void GameWorld::GetCameraEye(Vector3* out) const {
    if (out != nullptr) *out = cameraEye;
}

void GameWorld::GetCameraLookAt(Vector3* out) const {
    if (out != nullptr) *out = cameraLookAt;
}

void GameWorld::GetCameraUp(Vector3* out) const {
    if (out != nullptr) *out = Vector3(0.0f, 0.0f, 1.0f);
}

void GameWorld::GetFixedCameraEye(Vector3* out) const {
    if (out != nullptr) *out = fixedCameraPoint;
}

void GameWorld::GetFixedCameraLookAt(Vector3* out) const {
    if (out != nullptr) *out = fixedCameraBehind;
}

void GameWorld::GetFixedCameraUp(Vector3* out) const {
    if (out != nullptr) *out = Vector3(0.0f, 0.0f, 1.0f);
}

LevelMinigame* GameWorld::GetActiveMinigame() const {
    if (minigameReplay != 0) return replayMinigame.get();
    const Level* level = GetCurrentLevel();
    if (level == nullptr) return nullptr;
    for (const auto& minigame : level->Minigames) {
        if (minigame != nullptr && minigame->visible != 0) return minigame.get();
    }
    return nullptr;
}

int32_t GameWorld::GetActiveMinigameVisible() const {
    const LevelMinigame* minigame = GetActiveMinigame();
    return minigame != nullptr ? minigame->visible : -1;
}

Level* GameWorld::GetCurrentLevel() const {
    if (currentLevel < 0 || static_cast<size_t>(currentLevel) >= levels.size()) return nullptr;
    return levels[static_cast<size_t>(currentLevel)].get();
}

SceneObject* GameWorld::GetObjectByIndex(int32_t index) const {
    const Level* level = GetCurrentLevel();
    return level != nullptr ? level->GetObject(index) : nullptr;
}

int32_t GameWorld::DrawClickPenalty(float /*alpha*/, gfx::Device* /*device*/) {
    return kStatusOk;
}

int32_t GameWorld::RefreshLayout() {
    return kStatusOk;
}

int32_t GameWorld::FireEvent(const char* eventName, SceneObject* source) {
    Trigger* event = FindEvent(eventName);
    if (event == nullptr) return kStatusFail;
    event->Fire(source);
    return kStatusOk;
}

namespace {
bool HasBalloon(const std::vector<TextBalloon>& balloons, const char* text) {
    for (const TextBalloon& balloon : balloons) {
        if (std::strcmp(balloon.text.c_str(), text) == 0) return true;
    }
    return false;
}
}  // namespace

int32_t GameWorld::SetHeroText(const char* text) {
    return SetNpcText(-1, text);
}

int32_t GameWorld::SetNpcText(int32_t portrait, const char* text) {
    if (text == nullptr || HasBalloon(balloons, text)) return kStatusFail;
    balloons.push_back(TextBalloon{portrait, text});
    return kStatusOk;
}

int32_t GameWorld::PlaySoundAtPoint(int32_t soundId, float x, float y, float z) {
    if (g_Application == nullptr) return -1;
    return g_Application->PlaySound(soundId, Vector3(x, y, z), -1, -1, 0);
}

int32_t GameWorld::PlaySoundAtPoint3D(int32_t soundId, float x, float y, float z) {
    if (g_Application == nullptr) return -1;
    Vector3 screen;
    g_Application->GetCamera().ProjectToScreen(&screen, x, y, z, g_Application->GetWidth(),
                                               g_Application->GetHeight(), 0);
    return PlaySoundAtPoint(soundId, screen.x, screen.y, screen.z);
}

int32_t GameWorld::CreateObjectEffect(const char* effectName, SceneObject* object) {
    Level* level = GetCurrentLevel();
    if (level == nullptr || effectName == nullptr || object == nullptr) return kStatusFail;
    level->AddEffect(CreateEffectByName(effectName, level->FindObjectIndex(object->Name.c_str())));
    return kStatusOk;
}

int32_t GameWorld::CreateObjectElement(const char* elementName, SceneObject* object) {
    Level* level = GetCurrentLevel();
    if (level == nullptr || elementName == nullptr || object == nullptr) return kStatusFail;
    level->AddElement(CreateElementByName(elementName));
    return kStatusOk;
}

int32_t GameWorld::CreateObjectDecorations(SceneObject* object) {
    Level* level = GetCurrentLevel();
    if (level == nullptr) return kStatusFail;
    return level->CreateObjectDecorations(object);
}

int32_t GameWorld::RecreateDecorations() {
    Level* level = GetCurrentLevel();
    if (level != nullptr) level->RecreateDecorations();
    return kStatusOk;
}

int32_t GameWorld::AddEffect(std::unique_ptr<SceneEffect> effect) {
    if (effect == nullptr) return -1;
    effects.push_back(std::move(effect));
    return static_cast<int32_t>(effects.size()) - 1;
}

int32_t GameWorld::AddFlightSparkle(float x, float y, float z) {
    auto sparkle = std::make_unique<SparkleEffect>(x, y, z, 10.0f, 1);
    sparkle->Animation = g_SparkleAnimation;
    sparkle->AlphaBlended = 0;
    sparkle->LifeRate = 1.0f + RandomFloat(0.25f);
    sparkle->SizeScaleRate = -sparkle->SizeScaleRate;
    sparkle->SizeScale = 0.55f + RandomFloat(0.7f);
    return AddEffect(std::move(sparkle));
}

void GameWorld::UpdateEffects(float dt) {
    for (size_t i = 0; i < effects.size();) {
        effects[i]->Update(dt);
        if (effects[i]->Dead != 0) {
            effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void GameWorld::DrawEffects(gfx::Device* device) {
    for (const auto& effect : effects) effect->Draw(1.0f, device);
}

void GameWorld::ClearEffects() {
    effects.clear();
}

InventoryObject* GameWorld::GetInventoryObject(int32_t index) const {
    if (inventory == nullptr || index < 0 || static_cast<size_t>(index) >= inventory->Objects.size())
        return nullptr;
    return inventory->Objects[static_cast<size_t>(index)].get();
}

InventoryObject* GameWorld::FindInventoryObject(const char* name) const {
    return inventory != nullptr ? inventory->FindObject(name) : nullptr;
}

int32_t GameWorld::FindInventoryObjectIndex(const char* name) const {
    return inventory != nullptr ? inventory->FindObjectIndex(name) : -1;
}

Vector3 GameWorld::GetInventorySlotPosition(int32_t slot) const {
    return inventory != nullptr ? inventory->GetSlotPosition(slot) : Vector3(-1000.0f, -1000.0f, 0.0f);
}

int32_t GameWorld::SetInventoryItemObject(InventoryItem* item, const char* name) {
    return inventory != nullptr ? inventory->SetItemObject(item, name) : kStatusOk;
}

void GameWorld::SetHeldItem(const char* name) {
    if (name == nullptr) {
        heldItem = nullptr;
    } else if (inventory != nullptr) {
        heldItem = inventory->FindItem(name);
    }
}

SceneObject* GameWorld::FindObject(const char* name) const {
    const Level* level = GetCurrentLevel();
    return level != nullptr ? level->FindObject(name) : nullptr;
}

int32_t GameWorld::PlaceTargetObjectPanel(TargetObject* list) {
    Level* level = GetCurrentLevel();
    if (level == nullptr) return kStatusOk;
    return level->PlaceTargetObjectPanel(list);
}

// ---- Services of the scripts ------------------------------------------------------------------

ScriptLevel* GameWorld::GetLevel(int32_t index) const {
    if (index < 0 || index >= GetLevelCount()) return nullptr;
    return levels[static_cast<size_t>(index)].get();
}

ScriptLevel* GameWorld::FindLevel(const char* name) const {
    if (name == nullptr) return nullptr;
    for (const auto& level : levels) {
        if (level != nullptr && level->Name == name) return level.get();
    }
    return nullptr;
}

Trigger* GameWorld::FindTrigger(const char* name) const {
    const Level* level = GetCurrentLevel();
    return level != nullptr ? level->FindTrigger(name) : nullptr;
}

Trigger* GameWorld::FindEvent(const char* name) const {
    const Level* level = GetCurrentLevel();
    return level != nullptr ? level->FindEvent(name) : nullptr;
}

TargetObject* GameWorld::FindTargetObject(const char* name) const {
    const Level* level = GetCurrentLevel();
    return level != nullptr ? level->FindTargetObject(name) : nullptr;
}

ScriptMinigame* GameWorld::FindMinigame(const char* name) const {
    if (name == nullptr || name[0] == '\0') return nullptr;
    if (std::strcmp(name, "ACTIVE_MINIGAME") == 0) return GetActiveMinigame();
    const Level* level = GetCurrentLevel();
    if (level == nullptr) return nullptr;
    for (const auto& minigame : level->Minigames) {
        if (minigame != nullptr && minigame->title == name) return minigame.get();
    }
    return nullptr;
}

int32_t GameWorld::RefreshHintType() {
    // Until the mini-games give hints of their own, the scene's hint start trigger decides.
    if (Trigger* start = FindTrigger("СтартовыйТриггерДляПодсказки"_cp1251)) start->Fire(nullptr);
    return kStatusOk;
}

int32_t GameWorld::ChangeLevel(const char* name) {
    if (name == nullptr) return kStatusOk;
    for (size_t i = 0; i < levels.size(); ++i) {
        if (levels[i] == nullptr || levels[i]->Name != name) continue;
        if (static_cast<int32_t>(i) == currentLevel || requestedLevel == name) return kStatusOk;
        requestedLevel = name;
        currentLevelClosing = 1;
        return kStatusOk;
    }
    return kStatusOk;
}

int32_t GameWorld::GetLevelScreenCount() const {
    const Level* level = GetCurrentLevel();
    return level != nullptr ? static_cast<int32_t>(level->Screens.size()) : 0;
}

int32_t GameWorld::GetLevelScreenAngles(int32_t index, float* pitch, float* yaw) const {
    const Level* level = GetCurrentLevel();
    if (level == nullptr || index < 0 || static_cast<size_t>(index) >= level->Screens.size()) return kStatusFail;
    const LevelScreen& screen = *level->Screens[static_cast<size_t>(index)];
    if (pitch != nullptr) *pitch = screen.Pitch;
    if (yaw != nullptr) *yaw = screen.Yaw;
    return kStatusOk;
}

int32_t GameWorld::RotateCameraTo(float /*pitch*/, float /*yaw*/) {
    return kStatusOk;
}

int32_t GameWorld::SetCurrentLevelDone() {
    if (GetCurrentLevel() != nullptr) currentLevelDone = 1;
    return kStatusOk;
}

int32_t GameWorld::CloseCurrentLevel() {
    requestedLevel.clear();
    if (GetCurrentLevel() != nullptr) currentLevelClosing = 1;
    return kStatusOk;
}

void GameWorld::GetHintRecharge(float* remaining, float* period) const {
    if (remaining != nullptr) *remaining = hintRechargeRemaining;
    if (period != nullptr) *period = hintRechargePeriod;
}
