/*
 * Implements the world's WorldFlow interface by forwarding screen queries and pushes to the global
 * screen manager, and profile changes to the current profile of the global application. Each
 * forward checks its global first. It answers 0 when the global is missing, or -1 for a chapter
 * completion without a profile. The first instance built registers itself as g_WorldFlow and
 * unregisters only if it is still registered when destroyed.
 */
#include "game/world_flow.h"

#include "core/application.h"
#include "flow/player_profile.h"
#include "flow/screen_manager.h"
#include "minigames/minigame.h"
#include "minigames/minigame_factory.h"
#include "scene/level_minigame.h"

namespace {

// Null when there is no application; otherwise whatever GetProfile returns for the current index.
PlayerProfile* CurrentProfile() {
    return g_Application != nullptr ? g_Application->GetProfile(g_Application->GetCurrentProfileIndex()) : nullptr;
}

}  // namespace

GameWorldFlow::GameWorldFlow() {
    if (g_WorldFlow == nullptr) g_WorldFlow = this;
}

GameWorldFlow::~GameWorldFlow() {
    if (g_WorldFlow == this) g_WorldFlow = nullptr;
}

int32_t GameWorldFlow::GetScreenCount() const {
    return g_ScreenManager != nullptr ? g_ScreenManager->GetScreenCount() : 0;
}

int32_t GameWorldFlow::GetProcessCount() const {
    return g_ScreenManager != nullptr ? g_ScreenManager->GetProcessCount() : 0;
}

int32_t GameWorldFlow::IsBlockOnClick() const {
    return g_ScreenManager != nullptr ? g_ScreenManager->IsBlockOnClick() : 0;
}

int32_t GameWorldFlow::IsTutorialActive(const char* name) const {
    return g_ScreenManager != nullptr ? g_ScreenManager->IsTutorialActive(name) : 0;
}

int32_t GameWorldFlow::PushScreen(int32_t screenId) {
    return g_ScreenManager != nullptr && g_ScreenManager->PushScreen(screenId, 0) != nullptr ? 1 : 0;
}

int32_t GameWorldFlow::PushChapterScreen(int32_t tutorialFlag) {
    if (g_ScreenManager == nullptr) return 0;
    Screen* screen = g_ScreenManager->PushScreen(kScreenChapter, 0);
    // The tutorial flag is set only when the pushed screen is a ChapterScreen; the result depends
    // only on whether a screen was pushed.
    if (auto* chapter = dynamic_cast<ChapterScreen*>(screen)) chapter->tutorialPending = tutorialFlag;
    return screen != nullptr ? 1 : 0;
}

int32_t GameWorldFlow::PushEndingComics() {
    if (g_ScreenManager == nullptr) return 0;
    Screen* screen = g_ScreenManager->PushScreen(kScreenComics, 0);
    if (auto* comics = dynamic_cast<ComicsScreen*>(screen)) comics->BuildEndingComics();
    return screen != nullptr ? 1 : 0;
}

// Sets the complete flag before advancing the chapter, then reports the profile's comic-pending
// value and returns its finished flag.
int32_t GameWorldFlow::CompleteChapter(int32_t* comicPending) {
    PlayerProfile* profile = CurrentProfile();
    if (profile == nullptr) return -1;
    profile->ChapterComplete = 1;
    profile->AdvanceChapter();
    if (comicPending != nullptr) *comicPending = profile->ComicPending;
    return profile->Finished;
}

void GameWorldFlow::MarkChapterComplete() {
    if (PlayerProfile* profile = CurrentProfile()) profile->ChapterComplete = 1;
}

int32_t GameWorldFlow::IsProfileTutorialUnfinished() const {
    const PlayerProfile* profile = CurrentProfile();
    // Unfinished when a next step is pending (0 or more) or the last step reached is below 13.
    return profile != nullptr && (profile->TutorialNextStep >= 0 || profile->TutorialLastStep < 13) ? 1 : 0;
}

int32_t GameWorldFlow::HasLookAlikeProfile(const char* profileName) const {
    return ::HasLookAlikeProfile(profileName);
}

std::unique_ptr<LevelMinigame> GameWorldFlow::CreateMinigame(const char* title) {
    return ::CreateMinigame(title);
}

int32_t GameWorldFlow::IsMinigameTitle(const char* title) const {
    return FindMinigameFactoryRow(title) != nullptr ? 1 : 0;
}
