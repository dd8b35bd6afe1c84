#pragma once
// What the game world asks of the game flow above it: the screen stack, its tutorial processes
// and click block, the screens the world opens, the current profile at a book's end, and the
// mini-game factory. The game's assembly implements it and registers it; without one the world
// sees no screens, opens none and makes no mini-games.

#include <cstdint>
#include <memory>

class LevelMinigame;

class WorldFlow {
  public:
    WorldFlow() = default;
    virtual ~WorldFlow() = default;
    WorldFlow(const WorldFlow&) = delete;
    WorldFlow& operator=(const WorldFlow&) = delete;

    // ---- Screen manager -----------------------------------------------------------------------
    virtual int32_t GetScreenCount() const = 0;
    // Running tutorial processes.
    virtual int32_t GetProcessCount() const = 0;
    virtual int32_t IsBlockOnClick() const = 0;
    virtual int32_t IsTutorialActive(const char* name) const = 0;
    // Pushes the screen of the id; 1 when one was made.
    virtual int32_t PushScreen(int32_t screenId) = 0;
    // Pushes the chapter screen with its tutorial flag; 1 when it was made.
    virtual int32_t PushChapterScreen(int32_t tutorialFlag) = 0;
    // Pushes the comics screen with the ending comics; 1 when it was made.
    virtual int32_t PushEndingComics() = 0;

    // ---- Current profile ----------------------------------------------------------------------
    // ChapterComplete = 1 and AdvanceChapter. -1 without a profile, else its Finished flag;
    // `comicPending` gets its ComicPending.
    virtual int32_t CompleteChapter(int32_t* comicPending) = 0;
    // ChapterComplete = 1 only; nothing without a profile.
    virtual void MarkChapterComplete() = 0;
    // 1 when there is a profile whose TutorialNextStep is 0 or more or whose TutorialLastStep
    // is below 13.
    virtual int32_t IsProfileTutorialUnfinished() const = 0;

    // ---- Mini-games ---------------------------------------------------------------------------
    // A new mini-game of the class the title names; null when none can be made.
    virtual std::unique_ptr<LevelMinigame> CreateMinigame(const char* title) = 0;
};

// Registered by the game's assembly (and by tests); null: no screens, no mini-games.
extern WorldFlow* g_WorldFlow;

// Screen ids the world opens.
inline constexpr int32_t kWorldScreenPause = 7;
inline constexpr int32_t kWorldScreenTutorialMenu = 9;
inline constexpr int32_t kWorldScreenMinigameList = 11;
