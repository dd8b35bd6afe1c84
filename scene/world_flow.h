#pragma once
// What the game world asks of the game flow above it: the screen stack, its tutorial processes
// and click block, the screens the world opens, the current profile at a book's end, the
// profiles whose names differ only in letter case, and the mini-game factory. The game's
// assembly implements it and registers it; without one the world sees no screens, opens none,
// makes no mini-games and knows no profiles alike but for letter case.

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
    // 1 when another profile's name differs from this one only in letter case, so that their
    // progress copies would be one file to the file layer under the names that keep letters.
    virtual int32_t HasLookAlikeProfile(const char* profileName) const = 0;

    // ---- Mini-games ---------------------------------------------------------------------------
    // A new mini-game of the class the title names; null when none can be made.
    virtual std::unique_ptr<LevelMinigame> CreateMinigame(const char* title) = 0;
    // 1 when the title is a row of the factory's table (compared byte for byte); any other
    // title makes the test mini-game.
    virtual int32_t IsMinigameTitle(const char* title) const = 0;
};

// Registered by the game's assembly (and by tests); null: no screens, no mini-games.
extern WorldFlow* g_WorldFlow;

// Screen ids the world opens.
inline constexpr int32_t kWorldScreenPause = 7;
inline constexpr int32_t kWorldScreenTutorialMenu = 9;
inline constexpr int32_t kWorldScreenMinigameList = 11;
