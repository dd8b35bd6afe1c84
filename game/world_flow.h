#pragma once
// The game world's view of the game flow: the screen manager's stack, processes and click block,
// the screens the world opens, the current profile and the mini-game factory.

#include "scene/world_flow.h"

class GameWorldFlow : public WorldFlow {
  public:
    // Registers itself while no other is registered.
    GameWorldFlow();
    ~GameWorldFlow() override;

    int32_t GetScreenCount() const override;
    int32_t GetProcessCount() const override;
    int32_t IsBlockOnClick() const override;
    int32_t IsTutorialActive(const char* name) const override;
    int32_t PushScreen(int32_t screenId) override;
    int32_t PushChapterScreen(int32_t tutorialFlag) override;
    int32_t PushEndingComics() override;
    int32_t CompleteChapter(int32_t* comicPending) override;
    void MarkChapterComplete() override;
    int32_t IsProfileTutorialUnfinished() const override;
    int32_t HasLookAlikeProfile(const char* profileName) const override;
    // The mini-game factory's: its objects, and whether a title is a row of its table.
    std::unique_ptr<LevelMinigame> CreateMinigame(const char* title) override;
    int32_t IsMinigameTitle(const char* title) const override;
};
