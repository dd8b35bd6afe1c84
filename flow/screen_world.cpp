/*
 * Forwards each screen-facing operation of ScreenWorld to the global g_GameWorld, so the screens
 * drive the world's update, drawing, input, page-burn transition, progress files, mini-game
 * replay, hints and level state through one object. Each method checks g_GameWorld first and,
 * without a world, does nothing or returns a neutral value: 0 for most queries, -1 for level
 * indices, null for the mini-game title and kStatusFail for SaveProgress, StartMinigameReplay and
 * LoadBook. A few methods reach past the world: StopAllSounds also stops the ambient manager and
 * the application's sound system, and StepCurrentLevel applies the application's camera. The
 * object keeps no state of its own.
 */
#include "flow/screen_world.h"

#include "core/application.h"
#include "scene/ambient_sound_manager.h"
#include "core/status.h"
#include "scene/game_world.h"
#include "scene/level.h"
#include "scene/level_minigame.h"
#include "leveldata/inventory.h"
#include "render/camera.h"
#include "sound/sound_system.h"

// The world keeps running beneath the screens through these; what the world does not offer
// yet does nothing.

int32_t ScreenWorld::Update(float step) {
    // The world's status is passed back unchanged; with no world the update is skipped and 0 is
    // returned.
    return g_GameWorld != nullptr ? g_GameWorld->Update(step) : 0;
}

int32_t ScreenWorld::UpdateHud(float step) {
    return g_GameWorld != nullptr ? g_GameWorld->UpdateHud(step) : 0;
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

int32_t ScreenWorld::OnKeyDown(uint16_t key) {
    return g_GameWorld != nullptr ? g_GameWorld->OnKeyDown(key) : 0;
}

int32_t ScreenWorld::OnKeyUp(uint16_t /*key*/) {
    return 0;
}

int32_t ScreenWorld::OnChar(uint8_t /*character*/) {
    return 0;
}

int32_t ScreenWorld::OnMouseDown(int32_t x, int32_t y, int32_t button) {
    return g_GameWorld != nullptr ? g_GameWorld->OnMouseDown(x, y, button) : 0;
}

int32_t ScreenWorld::OnMouseUp(int32_t x, int32_t y, int32_t button) {
    return g_GameWorld != nullptr ? g_GameWorld->OnMouseUp(x, y, button) : 0;
}

int32_t ScreenWorld::OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy) {
    return g_GameWorld != nullptr ? g_GameWorld->OnMouseMove(x, y, dx, dy) : 0;
}

int32_t ScreenWorld::RefreshLayout() {
    return g_GameWorld != nullptr ? g_GameWorld->RefreshLayout() : 0;
}

int32_t ScreenWorld::IsTransitionRunning() const {
    // Reads the world's transitionActive field directly, so a value written by
    // SetTransitionRunning is seen on the next call.
    return g_GameWorld != nullptr ? g_GameWorld->transitionActive : 0;
}

void ScreenWorld::SetTransitionRunning(int32_t flag) {
    if (g_GameWorld != nullptr) g_GameWorld->transitionActive = flag;
}

int32_t ScreenWorld::WasTransitionDrawn() const {
    // Within this class only ClearTransitionDrawn resets the world's transitionDrawn field.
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
    if (g_GameWorld != nullptr) g_GameWorld->magnifierOn = 0;
}

void ScreenWorld::DropHeldItem() {
    // Dropping the held item means setting it to null through the world.
    if (g_GameWorld != nullptr) g_GameWorld->SetHeldItem(nullptr);
}

int32_t ScreenWorld::SaveProgress(const char* bookFile, const char* profileName) {
    // DeleteProgress and MoveProgressToOlderNames return 0 without a world, but a save without a
    // world reports kStatusFail.
    return g_GameWorld != nullptr ? g_GameWorld->SaveProgress(bookFile, profileName) : kStatusFail;
}

int32_t ScreenWorld::DeleteProgress(const char* bookFile, const char* profileName) {
    return g_GameWorld != nullptr ? g_GameWorld->DeleteProgress(bookFile, profileName) : 0;
}

int32_t ScreenWorld::MoveProgressToOlderNames(const char* bookFile, const char* profileName) {
    return g_GameWorld != nullptr ? g_GameWorld->MoveProgressToOlderNames(bookFile, profileName) : 0;
}

void ScreenWorld::ClearProgressLoaded() {
    // The progress-loaded flag is the world's bookInPlay field.
    if (g_GameWorld != nullptr) g_GameWorld->bookInPlay = 0;
}

int32_t ScreenWorld::AreAll2DLevelsDone() {
    return g_GameWorld != nullptr ? g_GameWorld->AreAll3DLevelsDone() : 0;
}

void ScreenWorld::StopAllSounds() {
    // The ambient manager is reached through its own global, so ambient streams stop even when
    // there is no application; sounds and music stop only when both the application and its sound
    // system exist.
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
    if (g_GameWorld != nullptr) g_GameWorld->SetMinigameReplay(flag);
}

const char* ScreenWorld::GetActiveMinigameTitle() const {
    // Null when there is no world or no active mini-game; otherwise the pointer points into the
    // mini-game's title string and is valid only while that string lives unchanged.
    const LevelMinigame* minigame = g_GameWorld != nullptr ? g_GameWorld->GetActiveMinigame() : nullptr;
    return minigame != nullptr ? minigame->title.c_str() : nullptr;
}

int32_t ScreenWorld::StartMinigameReplay(const char* title) {
    return g_GameWorld != nullptr ? g_GameWorld->StartMinigameReplay(title) : kStatusFail;
}

void ScreenWorld::ClearHintTimers() {
    if (g_GameWorld == nullptr) return;
    g_GameWorld->hintRechargeTime = 0.0f;
    // The world's recharge time always goes to 0 when a world exists; the cooldown goes to 0 only
    // when a mini-game is active.
    if (LevelMinigame* minigame = g_GameWorld->GetActiveMinigame()) minigame->hintCooldown = 0.0f;
}

void ScreenWorld::ResetHintReminders() {
    if (g_GameWorld != nullptr) g_GameWorld->ResetHintReminders();
}

void ScreenWorld::ClearTextBalloons() {
    if (g_GameWorld != nullptr) g_GameWorld->ClearTextBalloons();
}

void ScreenWorld::ReleaseGraphics() {
    if (g_GameWorld != nullptr) g_GameWorld->ReleaseGraphics();
}

int32_t ScreenWorld::LoadBook(const char* bookFile, const char* profileName) {
    return g_GameWorld != nullptr ? g_GameWorld->LoadBook(bookFile, profileName) : kStatusFail;
}

void ScreenWorld::LoadGraphics() {
    if (g_GameWorld != nullptr) g_GameWorld->LoadGraphics();
}

void ScreenWorld::OrbitCurrentLevel() {
    // Uses the current level's stored distance and centre; with no world or no current level the
    // camera is left as it was.
    const Level* level = g_GameWorld != nullptr ? g_GameWorld->GetCurrentLevel() : nullptr;
    if (level == nullptr) return;
    g_GameWorld->SetCameraOrbit(level->CameraDistance, level->CameraCentre.x, level->CameraCentre.y,
                                level->CameraCentre.z);
}

void ScreenWorld::StoreSnapshot() {
    if (g_GameWorld != nullptr) g_GameWorld->StoreSnapshot();
}

int32_t ScreenWorld::FindLevelIndex(const char* name) const {
    if (g_GameWorld == nullptr || name == nullptr) return -1;
    // Linear scan in vector order: the first level whose Name equals name wins and null entries
    // are skipped. Example: levels named A, B, C and the name B give 1.
    for (size_t i = 0; i < g_GameWorld->levels.size(); ++i) {
        const Level* level = g_GameWorld->levels[i].get();
        if (level != nullptr && level->Name == name) return static_cast<int32_t>(i);
    }
    return -1;
}

bool ScreenWorld::GetLevelFlags(const char* name, int32_t* done, int32_t* neverOpened) const {
    // Goes through FindLevelIndex, so a null world, a null name or no match returns false and
    // leaves both outputs unwritten; a found index never belongs to a null entry, so the
    // dereference below needs no check.
    const int32_t index = FindLevelIndex(name);
    if (index < 0) return false;
    const Level& level = *g_GameWorld->levels[static_cast<size_t>(index)];
    *done = level.Done;
    *neverOpened = level.FirstVisit;
    return true;
}

int32_t ScreenWorld::GetCurrentLevelIndex() const {
    // -1 without a world, the same value FindLevelIndex gives for no match.
    return g_GameWorld != nullptr ? g_GameWorld->currentLevel : -1;
}

void ScreenWorld::SetCurrentLevelIndex(int32_t index) {
    if (g_GameWorld != nullptr) g_GameWorld->currentLevel = index;
}

int32_t ScreenWorld::HasCurrentLevel() const {
    // 1 only when a world exists and reports a current level.
    return g_GameWorld != nullptr && g_GameWorld->GetCurrentLevel() != nullptr ? 1 : 0;
}

int32_t ScreenWorld::HintPointsToOtherLevel() {
    return g_GameWorld != nullptr ? g_GameWorld->HintPointsToOtherLevel() : 0;
}

void ScreenWorld::RefreshHintType() {
    if (g_GameWorld != nullptr) g_GameWorld->RefreshHintType();
}

void ScreenWorld::CloseCurrentLevel() {
    Level* level = g_GameWorld != nullptr ? g_GameWorld->GetCurrentLevel() : nullptr;
    if (level == nullptr) return;
    level->Transition = 0.0f;
    // Closed as status 4, then numbered for the level's kind.
    level->Status = kLevelIdle3D;
    level->Running = 0;
    // Called after the status has been set to the common closed value, so the level's kind decides
    // the final number.
    level->UpdateStatusForKind();
}

void ScreenWorld::ShowCurrentLevel() {
    Level* level = g_GameWorld != nullptr ? g_GameWorld->GetCurrentLevel() : nullptr;
    if (level == nullptr) return;
    // A level never visited takes its own Open path and skips every step below; a visited one is
    // shown fully open at once.
    if (level->FirstVisit != 0) {
        level->Open();
        return;
    }
    level->Transition = 1.0f;
    level->Status = kLevelOpen3D;
    level->Running = 1;
    level->UpdateStatusForKind();
    // The start screen is chosen only once; later shows keep the one already chosen.
    if (level->StartScreenChosen == 0) level->ChooseStartScreen();
    // Back in the view it was left in, around its own centre.
    g_GameWorld->SetCameraAngles(level->StartPitch, level->StartYaw);
    g_GameWorld->SetCameraOrbit(level->CameraDistance, level->CameraCentre.x, level->CameraCentre.y,
                                level->CameraCentre.z);
}

void ScreenWorld::StepCurrentLevel(float step) {
    if (g_GameWorld == nullptr) return;
    // The angles are clamped before the camera is applied, so this frame's view uses in-range
    // values. They are clamped again at the end because the level, inventory and decoration steps
    // run in between.
    g_GameWorld->ClampCameraAngles();
    // The camera is applied with the application's clock and device only when an application
    // exists; the world steps below run either way.
    if (g_Application != nullptr) g_Application->GetCamera().Apply(g_Application->GetTime(), g_Application->GetDevice());
    Level* level = g_GameWorld->GetCurrentLevel();
    if (level != nullptr) level->Update(step);
    // The inventory steps only when the world has one.
    if (Inventory* inventory = g_GameWorld->GetInventory()) inventory->Update(step);
    g_GameWorld->RecreateDecorations();
    g_GameWorld->ClampCameraAngles();
}

void ScreenWorld::ResetCameraTurning() {
    if (g_GameWorld != nullptr) g_GameWorld->ResetCameraTurning();
}
