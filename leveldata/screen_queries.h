#pragma once
// What the game code below the screens asks of the screen manager: how many screens are shown,
// whether a screen is on the stack and in which phase, whether the loading is done, whether the
// comics play the final sequence, and the tutorial processes and click block the scripts use. The screen manager
// implements it and registers itself; it also registers itself as the application's screen
// renderer, through which that code draws 2D.

#include <cstdint>

class SpriteRenderer;

// Screen ids the frame and the ambient sounds look for.
enum ScreenId : int32_t {
    kScreenMainMenu = 1,
    kScreenLoading = 3,
    kScreenComics = 4,
    kScreenChapter = 6,
    kScreenMinigameList = 11,
    kScreenLowDetail = 13,
    kScreenAfterLoading = 29,
};

class ScreenQueries {
  public:
    ScreenQueries() = default;
    virtual ~ScreenQueries() = default;
    ScreenQueries(const ScreenQueries&) = delete;
    ScreenQueries& operator=(const ScreenQueries&) = delete;

    // The number of screens on the stack.
    virtual int32_t GetScreenCount() const = 0;
    // 1 when a screen with the id is on the stack.
    virtual int32_t HasScreen(int32_t id) const = 0;
    // The phase of the topmost screen with the id (0 fading in, 1 shown, 2 fading out); -1 when
    // there is none.
    virtual int32_t GetScreenPhase(int32_t id) const = 0;
    // 1 when the topmost loading screen has run its steps and opened the next screen.
    virtual int32_t IsLoadingDone() const = 0;
    // 1 when the topmost comics screen plays the final sequence.
    virtual int32_t IsComicsEndingSequence() const = 0;

    // Tutorial processes by name: 1 when an unfinished one is listed (Active: the same), and
    // when it also has its done flag set (Done); 0 for a null or empty name.
    virtual int32_t HasTutorial(const char* name) const = 0;
    virtual int32_t IsTutorialDone(const char* name) const = 0;
    virtual int32_t IsTutorialActive(const char* name) const = 0;
    // Starts the tutorial process of that name; kStatusFail when it finishes at once.
    virtual int32_t OpenTutorial(const char* name) = 0;
    // Sets the done flag of the first unfinished process of that name; kStatusFail when none.
    virtual int32_t CloseTutorial(const char* name) = 0;
    // While set and no process runs, mouse releases no longer reach the world.
    virtual void SetBlockOnClick(int32_t flag) = 0;
};

// The screen manager's queries; null while there is no screen manager.
extern ScreenQueries* g_ScreenQueries;

// The application's screen renderer (the screen manager); null without an application or one.
SpriteRenderer* GetScreenRenderer();
