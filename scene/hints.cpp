// Hints: the scene's hint start trigger decides the hint type; the world points at the object or
// carried item, sends the player to another scene, or says the scene is done.

#include <cstdlib>
#include <cstring>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "gui/mouse_cursor.h"
#include "leveldata/inventory.h"
#include "leveldata/object_state.h"
#include "leveldata/scene_object.h"
#include "leveldata/trigger.h"
#include "leveldata/world_services.h"
#include "platform/cp1251.h"
#include "render/camera.h"
#include "render/scene_frame.h"
#include "render/scene_loader.h"
#include "scene/draw_support.h"
#include "scene/game_world.h"
#include "scene/level.h"
#include "scene/level_minigame.h"
#include "scene/level_screen.h"

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
// The trigger name looked up by FireHintStartTrigger, kept as a cp1251 literal like the names it
// is compared with.
static constexpr const auto& kStartHintTrigger = "СтартовыйТриггерДляПодсказки"_cp1251;
static constexpr const auto& kCloseTimer = "ТаймерДляЗакрытьМиниигру"_cp1251;
// The values hintType is compared with after the start trigger fires. Each one selects a branch of
// UseHint.
constexpr const char* kHintObject = "SET_HINT_TYPE_OBJECT";
constexpr const char* kHintItem = "SET_HINT_TYPE_INV_OBJECT";
constexpr const char* kHintOtherLevel = "SET_HINT_TYPE_CHECK_OTHER_LEVEL";
constexpr const char* kHintDone = "SET_HINT_TYPE_DONE";
constexpr const char* kHint2DDone = "SET_HINT_TYPE_2D_LEVEL_DONE";
// The ready flash's length after the attention limit.
constexpr float kFlashLength = 5.0f;
// Text numbers for GetText.
constexpr int32_t kOtherLevelText = 6;
constexpr int32_t kDoneText = 7;
constexpr int32_t k2DDoneText = 8;

const char* GameText(int32_t number) {
    return g_Application != nullptr ? g_Application->GetText(number) : nullptr;
}

// The radius a "HintPoint" frame carries: the number after its first nine characters, / 100.
float HintPointRadius(const char* name) {
    // The name needs ten or more characters. "HintPoint150" gives strtod("150") = 150, so a radius
    // of 1.5. A bare "HintPoint", or a tail that is not a number, gives 0.
    if (name == nullptr || std::strlen(name) <= 9) return 0.0f;
    return static_cast<float>(std::strtod(name + 9, nullptr)) / 100.0f;
}

}  // namespace

// Enables the trigger before firing it, so a disabled trigger still runs. Returns 0 when there is
// no such trigger, and callers read hintType only after a 1.
int32_t GameWorld::FireHintStartTrigger() {
    Trigger* trigger = FindTrigger(kStartHintTrigger.c_str());
    if (trigger == nullptr) return 0;
    trigger->Enabled = 1;
    trigger->Fire(nullptr);
    return 1;
}

// A replay returns before anything is cleared. A minigame with its own hint returns after the
// other-level flag and timer are cleared. UpdateHud saves the timer around this call and restores
// it if the flag comes back.
int32_t GameWorld::RefreshHintType() {
    if (minigameReplay != 0) return kStatusOk;
    otherLevelHintTime = 0.0f;
    otherLevelHint = 0;
    if (LevelMinigame* minigame = GetActiveMinigame(); minigame != nullptr && minigame->HasOwnHint() != 0)
        return kStatusOk;
    if (FireHintStartTrigger() != 0 && hintType == kHintOtherLevel) otherLevelHint = 1;
    return kStatusOk;
}

// Replays and minigames with their own hint report 1 without firing the trigger. Otherwise an
// empty or unknown type gives 0, and the other-level type also sets otherLevelHint.
int32_t GameWorld::IsHintAvailable() {
    if (minigameReplay != 0) return 1;
    if (LevelMinigame* minigame = GetActiveMinigame(); minigame != nullptr && minigame->HasOwnHint() != 0) return 1;
    if (FireHintStartTrigger() == 0 || hintType.empty()) return 0;
    if (hintType == kHintObject || hintType == kHintItem || hintType == kHintDone || hintType == kHint2DDone) return 1;
    if (hintType == kHintOtherLevel) {
        otherLevelHint = 1;
        return 1;
    }
    return 0;
}

int32_t GameWorld::HintPointsToOtherLevel() {
    if (minigameReplay != 0 || FireHintStartTrigger() == 0) return 0;
    return hintType == kHintOtherLevel ? 1 : 0;
}

// The flash timer restarts at its full length, not at zero.
void GameWorld::ResetHintReminders() {
    hintFlashActive = 0;
    hintFlashPhase = 0.0f;
    hintFlashTime = kFlashLength;
    hintAttentionTime = 0.0f;
    otherLevelHint = 0;
    otherLevelHintTime = 0.0f;
}

int32_t GameWorld::ShowOtherLevelHint() {
    if (minigameReplay != 0 || FireHintStartTrigger() == 0) return kStatusOk;
    if (hintType != kHintOtherLevel) return kStatusOk;
    otherLevelHint = 1;
    ShowHintText(hintArgument.empty() ? GameText(kOtherLevelText) : hintArgument.c_str());
    return kStatusOk;
}

int32_t GameWorld::SetHintRechargeProgress(float remaining, float total) {
    // Maps the caller's remaining/total fraction onto this world's period: 30 of 60 with a period
    // of 90 gives 45. A total at or below 0.00001 gives a full period and avoids a division by
    // zero.
    hintRechargeTime = total > 0.00001f ? remaining * hintRechargePeriod / total : hintRechargePeriod;
    return kStatusOk;
}

void GameWorld::CloseHostedScene() {
    SceneObject* timer = FindObject(kCloseTimer.c_str());
    const ObjectState* state = timer != nullptr ? timer->GetCurrentState() : nullptr;
    // A non-null state implies a non-null timer. Only Idle02 or Idle03 moves on, and only when
    // Idle04 exists; every other case shows the 2D-done line.
    if (state != nullptr && (state->Name == "Idle02" || state->Name == "Idle03") &&
        timer->FindState("Idle04") != nullptr) {
        timer->SetState("Idle04", 1);
        return;
    }
    SetHeroText(GameText(k2DDoneText));
}

// object must be non-null. For a 3D object, the camera turns to the view its state belongs to.
void GameWorld::PointHintAt(SceneObject* object) {
    hintTargetPosition = object->GetPosition();
    hintTargetRadius = object->GetRadius();
    hintTargetName = object->Name;
    if (object->Is2D != 0) {
        hintOn2DObject = 1;
    } else {
        hintOn3DObject = 1;
        const ObjectState* state = object->GetCurrentState();
        const Level* level = GetCurrentLevel();
        // A negative or out-of-range ScreenIndex leaves the camera where it is.
        if (state != nullptr && level != nullptr && state->ScreenIndex >= 0 &&
            static_cast<size_t>(state->ScreenIndex) < level->Screens.size()) {
            const LevelScreen& view = *level->Screens[static_cast<size_t>(state->ScreenIndex)];
            RotateCameraTo(view.Pitch, view.Yaw);
        }
        SceneFrame* model = state != nullptr && g_Application != nullptr
                                ? g_Application->GetSceneLoader().GetScene(state->Model)
                                : nullptr;
        // A HintPoint frame in the model replaces the object's radius. The scale is stored only in
        // that case; otherwise it keeps the 1.0 set by UseHint.
        if (SceneFrame* point = model != nullptr ? model->FindByNamePart("HintPoint") : nullptr) {
            hintFrameId = point->GetId();
            hintTargetRadius = HintPointRadius(point->GetName());
            hintTargetScale = object->GetScale();
        }
    }
    PlayHintTargetSound();
}

int32_t GameWorld::UseHint() {
    // Only the object and item branches start a recharge, so the text-only hint types can be used
    // again at once.
    if (hintRechargeTime > 0.0f) return kStatusOk;
    LevelMinigame* minigame = GetActiveMinigame();
    // A minigame result of 0 or more means the minigame handled the hint itself.
    if (minigame != nullptr && minigame->UseHint() >= 0) return kStatusOk;
    if (minigameReplay != 0) return kStatusOk;
    if (inventory != nullptr && g_Application != nullptr) {
        const MouseCursor& cursor = g_Application->GetMouseCursor();
        inventory->OnMouseMove(static_cast<float>(cursor.GetX()), static_cast<float>(cursor.GetY()));
    }
    // Clearing everything first means a branch that finds no target leaves no pointer from the
    // previous hint.
    hintOn2DObject = hintOn3DObject = hintOnItem = inventoryHint = 0;
    hintTargetName.clear();
    hintItemName.clear();
    hintFrameId = -1;
    hintTargetPosition = Vector3();
    hintTargetRadius = 0.0f;
    hintTargetScale = 1.0f;
    hintPointerTime = 0.0f;
    for (float& phase : hintTargetPhases) phase = RandomFloat(kTwoPi);
    hintItemPosition = Vector3();
    hintItemSize = 0.0f;
    for (float& phase : hintItemPhases) phase = RandomFloat(kTwoPi);

    if (FireHintStartTrigger() == 0) {
        // With no start trigger, a hosted minigame scene is closed; outside a minigame nothing
        // happens.
        if (minigame != nullptr) CloseHostedScene();
    } else if (hintType == kHintObject) {
        if (SceneObject* object = FindObject(hintArgument.c_str())) {
            hintRechargeTime = hintRechargePeriod;
            PointHintAt(object);
        }
    } else if (hintType == kHintItem) {
        InventoryObject* definition = inventory != nullptr ? inventory->FindObject(hintArgument.c_str()) : nullptr;
        InventoryItem* item = definition != nullptr ? inventory->FindItem(definition->Name.c_str()) : nullptr;
        // An item hint needs the item in the inventory with HintFlag set.
        if (item != nullptr && item->HintFlag != 0) {
            hintRechargeTime = hintRechargePeriod;
            inventoryHint = 1;
            const std::string& targetName =
                definition->SecondObjectName.empty() ? definition->FirstObjectName : definition->SecondObjectName;
            if (SceneObject* target = FindObject(targetName.c_str())) PointHintAt(target);
            hintOnItem = 1;
            hintItemSize = 50.0f;
            hintItemPosition = item->SlotCentre;
            // For the held item the pointer follows the cursor, offset 40 px right and 54 px down,
            // instead of using the slot centre.
            if (item == heldItem && g_Application != nullptr) {
                const MouseCursor& cursor = g_Application->GetMouseCursor();
                hintItemPosition = Vector3(static_cast<float>(cursor.GetX() + 40), static_cast<float>(cursor.GetY() + 54),
                                           0.0f);
            }
            hintItemName = definition->Name;
            PlayHintItemSound();
        }
    } else if (hintType == kHintOtherLevel) {
        otherLevelHint = 1;
        ShowHintText(hintArgument.empty() ? GameText(kOtherLevelText) : hintArgument.c_str());
    } else if (hintType == kHintDone) {
        SetHeroText(GameText(kDoneText));
    } else if (hintType == kHint2DDone) {
        CloseHostedScene();
    }
    // Every path through this method clears the ready flash and restarts the attention timer.
    hintFlashActive = 0;
    hintAttentionTime = 0.0f;
    return kStatusOk;
}
