#pragma once
// What the screens do with the game world: its update and drawing, its input with an empty
// stack, the page-burn transition of the full screens, the progress copies of a profile and a
// few flags. The screen manager holds one; by default it forwards to g_GameWorld as far as the
// world offers the operation, and tests put a recorder in its place.

#include <cstdint>

namespace gfx {
class Device;
}

class ScreenWorld {
  public:
    ScreenWorld() = default;
    virtual ~ScreenWorld() = default;
    ScreenWorld(const ScreenWorld&) = delete;
    ScreenWorld& operator=(const ScreenWorld&) = delete;

    virtual int32_t Update(float step);
    virtual int32_t UpdateHud(float step);
    virtual int32_t RenderPrePass(gfx::Device* device);
    virtual int32_t Render(gfx::Device* device);
    virtual int32_t RenderOverlay(gfx::Device* device);
    virtual int32_t OnKeyDown(uint16_t key);
    virtual int32_t OnKeyUp(uint16_t key);
    virtual int32_t OnChar(uint8_t character);
    virtual int32_t OnMouseDown(int32_t x, int32_t y, int32_t flags);
    virtual int32_t OnMouseUp(int32_t x, int32_t y, int32_t flags);
    virtual int32_t OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy);
    virtual int32_t RefreshLayout();

    // The page-burn transition: running flag, drawn-since-update flag, progress 0..1.
    virtual int32_t IsTransitionRunning() const;
    virtual void SetTransitionRunning(int32_t flag);
    virtual int32_t WasTransitionDrawn() const;
    virtual void ClearTransitionDrawn();
    virtual float GetTransitionProgress() const;
    virtual void StopTransitionSound();
    virtual void StartScreenTransition();
    virtual void UpdateScreenTransition(float step);
    virtual void DrawTransitionOpening(int32_t texture, float alpha, gfx::Device* device);
    virtual void DrawTransitionClosing(int32_t texture, float alpha, gfx::Device* device);

    // Clears the magnifier flag and drops the held item.
    virtual void ClearMagnifier();
    virtual void DropHeldItem();

    // Progress copies of a profile (book file, profile name) and the progress-loaded flag.
    virtual int32_t SaveProgress(const char* bookFile, const char* profileName);
    virtual int32_t DeleteProgress(const char* bookFile, const char* profileName);
    virtual int32_t MoveProgressToOlderNames(const char* bookFile, const char* profileName);
    virtual void ClearProgressLoaded();
    virtual int32_t AreAll2DLevelsDone();
    // Stops every ambient stream, sound and music before a book loads.
    virtual void StopAllSounds();

    // Mini-game replay from the mini-game list.
    virtual int32_t IsMinigameReplay() const;
    virtual void SetMinigameReplay(int32_t flag);
    // The title of the active mini-game; null when there is none.
    virtual const char* GetActiveMinigameTitle() const;
    // Starts the mini-game of that title as a replay; kStatusFail when none could be made.
    virtual int32_t StartMinigameReplay(const char* title);
    // The hint recharge timer and the active mini-game's hint cooldown go to 0.
    virtual void ClearHintTimers();
    // The idle reminder (flash, pulse, length, idle time) and the other-scene hint (flag and
    // clock) start over.
    virtual void ResetHintReminders();
    virtual void ClearTextBalloons();

    // Loading a book: graphics released and made, the book read for the profile (null: the
    // shipped files; kStatusFail leaves the previous world), the camera put on the current
    // level's orbit (nothing without one), the working copy taken.
    virtual void ReleaseGraphics();
    virtual int32_t LoadBook(const char* bookFile, const char* profileName);
    virtual void LoadGraphics();
    virtual void OrbitCurrentLevel();
    virtual void StoreSnapshot();

    // ---- Levels of the loaded book, for the chapter cards and the comics ------------------------
    // The index of the level with exactly that name; -1 when there is none.
    virtual int32_t FindLevelIndex(const char* name) const;
    // The done and never-opened flags of the level with that name; false when there is none.
    virtual bool GetLevelFlags(const char* name, int32_t* done, int32_t* neverOpened) const;
    virtual int32_t GetCurrentLevelIndex() const;
    virtual void SetCurrentLevelIndex(int32_t index);
    virtual int32_t HasCurrentLevel() const;
    // Fires the current level's start hint, nothing else: nonzero when it sends the player to
    // another scene; 0 in a replay or for a level without one.
    virtual int32_t HintPointsToOtherLevel();
    // Fires the current level's start hint for the hint button.
    virtual void RefreshHintType();
    // The current level, if any, goes back to closed (open progress 0, not shown).
    virtual void CloseCurrentLevel();
    // Shows the current level: when it was opened before, open at once with the camera on its
    // start view and its orbit; else opened with its page effect.
    virtual void ShowCurrentLevel();
    // One step of the current level before the page burns away: the camera clamped and applied,
    // the level, the inventory and the decorations, the camera clamped again.
    virtual void StepCurrentLevel(float step);
    // The camera stops turning (the turn's values as the world starts them).
    virtual void ResetCameraTurning();
};
