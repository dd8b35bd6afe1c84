#pragma once
// What a level asks of the layers above it: the game world's camera, hint, focus and cursor
// fields, the screen manager's screens and tutorial, the current profile at a book's end, and the
// mini-game factory. The game world and the game's assembly implement and register them; without
// a registration the level gets neutral answers.

#include <cstdint>
#include <memory>

class Level;
class LevelMinigame;

class LevelServices {
  public:
    LevelServices() = default;
    virtual ~LevelServices() = default;
    LevelServices(const LevelServices&) = delete;
    LevelServices& operator=(const LevelServices&) = delete;

    // ---- Game world ---------------------------------------------------------------------------
    // 1 when the level is the world's current level.
    virtual int32_t IsCurrentLevel(const Level* level) const = 0;
    virtual int32_t SetCameraOrbit(float distance, float x, float y, float z) = 0;
    virtual int32_t SetCameraAngles(float pitch, float yaw) = 0;
    virtual int32_t SetCameraToScreen(int32_t screen) = 0;
    virtual int32_t TurnCameraTo(float pitch, float yaw, float speed) = 0;
    virtual int32_t RefreshHintType() = 0;
    virtual int32_t SetFocusDistance(float distance) = 0;
    virtual int32_t ResetFocusDistance() = 0;
    // The cursor kind by its name; null for none.
    virtual int32_t SetCursorKind(const char* name) = 0;
    // The world's magnifierOn = 0; with `andHint` also hintAttentionTime and hintFlashActive = 0.
    virtual void TurnMagnifierOff(int32_t andHint) = 0;
    // 1 while the world shows a text balloon.
    virtual int32_t HasTextBalloons() const = 0;
    // Before the trigger pass of the open update: 1 when the hint points at the held item.
    virtual int32_t IsHintedItemHeld() const = 0;
    // After that pass, when the hinted item was held before it: when the item pointer is still
    // shown and nothing is held any more (the item has been used), the three pointers end and
    // the inventory's hover is refreshed at the cursor.
    virtual void OnHintedItemUsed() = 0;
    virtual int32_t AreAll3DLevelsDone() const = 0;
    // The world's bookInPlay = 0.
    virtual void EndBookInPlay() = 0;

    // ---- Flow ---------------------------------------------------------------------------------
    virtual int32_t IsTutorialActive(const char* name) const = 0;
    // At a book's end, for the current profile: ChapterComplete = 1 and AdvanceChapter. Returns
    // -1 without a profile, else the profile's Finished flag; `comicPending` gets ComicPending.
    virtual int32_t CompleteChapter(int32_t* comicPending) = 0;
    // Pushes the screen; 1 when a screen was pushed.
    virtual int32_t PushScreen(int32_t screenId) = 0;
    // Pushes the comics screen with the ending comics; 1 when pushed.
    virtual int32_t PushEndingComics() = 0;
    // Plays the named sound at the screen point.
    virtual int32_t PlaySound(const char* name, float x, float y, float z) = 0;

    // ---- Mini-games ---------------------------------------------------------------------------
    // A new mini-game of the class the title names; null when none can be made.
    virtual std::unique_ptr<LevelMinigame> CreateMinigame(const char* title) = 0;
    // 1 when the title is a row of the factory's table (compared byte for byte); any other
    // title makes the test mini-game.
    virtual int32_t IsMinigameTitle(const char* title) const = 0;
};

// Registered by the game's assembly (and by tests); null: neutral answers, no mini-games.
extern LevelServices* g_LevelServices;

// Screen ids the level pushes at a scene's end.
inline constexpr int32_t kLevelScreenLoading = 3;
inline constexpr int32_t kLevelScreenComics = 4;
inline constexpr int32_t kLevelScreenChapter = 6;
