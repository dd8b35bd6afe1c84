#include "flow/screen_world.h"

#include "core/application.h"
#include "scene/ambient_sound_manager.h"
#include "core/status.h"
#include "scene/game_world.h"
#include "scene/level_minigame.h"
#include "sound/sound_system.h"

// The world keeps running beneath the screens through these; what the world does not offer
// yet does nothing.

int32_t ScreenWorld::Update(float /*step*/) {
    return 0;
}

int32_t ScreenWorld::UpdateHud(float /*step*/) {
    return 0;
}

int32_t ScreenWorld::RenderPrePass(gfx::Device* device) {
    return g_GameWorld != nullptr ? g_GameWorld->RenderPrePass(device) : 0;
}

int32_t ScreenWorld::Render(gfx::Device* device) {
    return g_GameWorld != nullptr ? g_GameWorld->Render(device) : 0;
}

int32_t ScreenWorld::RenderOverlay(gfx::Device* device) {
    return g_GameWorld != nullptr ? g_GameWorld->RenderOverlay(device) : 0;
}

int32_t ScreenWorld::OnKeyDown(uint16_t /*key*/) {
    return 0;
}

int32_t ScreenWorld::OnKeyUp(uint16_t /*key*/) {
    return 0;
}

int32_t ScreenWorld::OnChar(uint8_t /*character*/) {
    return 0;
}

int32_t ScreenWorld::OnMouseDown(int32_t /*x*/, int32_t /*y*/, int32_t /*flags*/) {
    return 0;
}

int32_t ScreenWorld::OnMouseUp(int32_t /*x*/, int32_t /*y*/, int32_t /*flags*/) {
    return 0;
}

int32_t ScreenWorld::OnMouseMove(int32_t /*x*/, int32_t /*y*/, int32_t /*dx*/, int32_t /*dy*/) {
    return 0;
}

int32_t ScreenWorld::RefreshLayout() {
    return g_GameWorld != nullptr ? g_GameWorld->RefreshLayout() : 0;
}

int32_t ScreenWorld::IsTransitionRunning() const {
    return g_GameWorld != nullptr ? g_GameWorld->transitionActive : 0;
}

void ScreenWorld::SetTransitionRunning(int32_t flag) {
    if (g_GameWorld != nullptr) g_GameWorld->transitionActive = flag;
}

int32_t ScreenWorld::WasTransitionDrawn() const {
    return g_GameWorld != nullptr ? g_GameWorld->transitionDrawn : 0;
}

void ScreenWorld::ClearTransitionDrawn() {
    if (g_GameWorld != nullptr) g_GameWorld->transitionDrawn = 0;
}

float ScreenWorld::GetTransitionProgress() const {
    return g_GameWorld != nullptr ? g_GameWorld->transitionProgress : 0.0f;
}

void ScreenWorld::StopTransitionSound() {
    if (g_GameWorld != nullptr) g_GameWorld->StopTransitionSound();
}

void ScreenWorld::StartScreenTransition() {
    if (g_GameWorld != nullptr) g_GameWorld->StartScreenTransition();
}

void ScreenWorld::UpdateScreenTransition(float step) {
    if (g_GameWorld != nullptr) g_GameWorld->UpdateScreenTransition(step);
}

void ScreenWorld::DrawTransitionOpening(int32_t texture, float alpha, gfx::Device* device) {
    if (g_GameWorld != nullptr) g_GameWorld->DrawTransitionOpening(texture, alpha, device);
}

void ScreenWorld::DrawTransitionClosing(int32_t texture, float alpha, gfx::Device* device) {
    if (g_GameWorld != nullptr) g_GameWorld->DrawTransitionClosing(texture, alpha, device);
}

void ScreenWorld::ClearMagnifier() {
    if (g_GameWorld != nullptr) g_GameWorld->magnifierShown = 0;
}

void ScreenWorld::DropHeldItem() {
    if (g_GameWorld != nullptr) g_GameWorld->SetHeldItem(nullptr);
}

int32_t ScreenWorld::SaveProgress(const char* /*bookFile*/, const char* /*profileName*/) {
    return 0;
}

int32_t ScreenWorld::DeleteProgress(const char* /*bookFile*/, const char* /*profileName*/) {
    return 0;
}

void ScreenWorld::ClearProgressLoaded() {}

int32_t ScreenWorld::AreAll2DLevelsDone() {
    return 0;
}

void ScreenWorld::StopAllSounds() {
    if (g_AmbientSoundManager != nullptr) g_AmbientSoundManager->StopAll();
    if (g_Application == nullptr) return;
    if (SoundSystem* sounds = g_Application->GetSoundSystem()) {
        sounds->StopAllSounds();
        sounds->StopAllMusic();
    }
}

int32_t ScreenWorld::IsMinigameReplay() const {
    return g_GameWorld != nullptr ? g_GameWorld->IsMinigameReplay() : 0;
}

void ScreenWorld::SetMinigameReplay(int32_t flag) {
    if (g_GameWorld != nullptr) g_GameWorld->minigameReplay = flag;
}

const char* ScreenWorld::GetActiveMinigameTitle() const {
    const LevelMinigame* minigame = g_GameWorld != nullptr ? g_GameWorld->GetActiveMinigame() : nullptr;
    return minigame != nullptr ? minigame->Title.c_str() : nullptr;
}

int32_t ScreenWorld::StartMinigameReplay(const char* /*title*/) {
    return kStatusFail;
}

void ScreenWorld::ClearHintTimers() {
    if (g_GameWorld == nullptr) return;
    g_GameWorld->hintRechargeTime = 0.0f;
    if (LevelMinigame* minigame = g_GameWorld->GetActiveMinigame()) minigame->HintCooldown = 0.0f;
}

void ScreenWorld::ResetHintReminders() {
    if (g_GameWorld != nullptr) g_GameWorld->ResetIdleReminder();
}

void ScreenWorld::ClearTextBalloons() {
    if (g_GameWorld != nullptr) g_GameWorld->ClearTextBalloons();
}
