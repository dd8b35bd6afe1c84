/*
 * Forwards mini-game requests to the global game world g_GameWorld. Every function first checks
 * that g_GameWorld exists and otherwise does nothing or returns 0, false or null. The hint's
 * recharge state lives in the world's hintRechargeTime and hintRechargePeriod, which DrawHud reads
 * through these getters.
 */
#include "minigames/minigame_world.h"

#include "scene/game_world.h"
#include "scene/level.h"
#include "scene/level_minigame.h"
#include "scene/scene_effect.h"

namespace minigame_world {

void UseHint() {
    if (g_GameWorld != nullptr) g_GameWorld->UseHint();
}

void SetHintReady() {
    if (g_GameWorld != nullptr) g_GameWorld->SetHintReady();
}

void SetHintRechargeProgress(float remaining, float total) {
    if (g_GameWorld == nullptr) return;
    const float own = g_GameWorld->hintRechargePeriod;
    // Rescales the caller's progress onto the world's own period. Example: 3 remaining of 6, with
    // a period of 20, gives 10. A total at or below 0.00001 gives the full period.
    g_GameWorld->hintRechargeTime = total > 0.00001f ? remaining * own / total : own;
}

float HintRechargeTimer() {
    return g_GameWorld != nullptr ? g_GameWorld->hintRechargeTime : 0.0f;
}

float HintRechargeDuration() {
    return g_GameWorld != nullptr ? g_GameWorld->hintRechargePeriod : 0.0f;
}

float HintFlashPhase() {
    return g_GameWorld != nullptr ? g_GameWorld->hintFlashPhase : 0.0f;
}

void CountHintRechargeDown(float dt) {
    if (g_GameWorld == nullptr) return;
    const float before = g_GameWorld->hintRechargeTime;
    g_GameWorld->hintRechargeTime -= dt;
    // While time remains, the attention timer is held at zero. On the step that crosses zero the
    // timer is clamped to 0, and SetHintReady fires only if the timer was positive before, so it
    // fires once.
    if (g_GameWorld->hintRechargeTime > 0.0f) {
        g_GameWorld->hintAttentionTime = 0.0f;
    } else {
        g_GameWorld->hintRechargeTime = 0.0f;
        if (before > 0.0f) SetHintReady();
    }
}

void ClearHintPointers() {
    if (g_GameWorld != nullptr) g_GameWorld->ClearHintPointers();
}

void ShowHeroText(const char* text) {
    if (g_GameWorld != nullptr && text != nullptr) g_GameWorld->ShowHeroText(text);
}

void ShowNpcText(int32_t portrait, const char* text) {
    if (g_GameWorld != nullptr && text != nullptr) g_GameWorld->SetNpcText(portrait, text);
}

void AddEffect(std::unique_ptr<SceneEffect> effect) {
    if (g_GameWorld != nullptr) g_GameWorld->AddEffect(std::move(effect));
}

bool IsReplay() {
    return g_GameWorld != nullptr && g_GameWorld->IsMinigameReplay() != 0;
}

Level* FindLevel(const char* name) {
    if (g_GameWorld == nullptr || name == nullptr) return nullptr;
    return g_GameWorld->FindBookLevel(name);
}

}  // namespace minigame_world
