#pragma once
// The object of the running game: the loaded book with its levels and inventory, the working
// copy, the frame update and the input routing, the services scripts, levels and mini-games ask
// of it, the world camera with the magnifier's camera, the progress files and the mini-game
// replay.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/vector3.h"
#include "leveldata/scene_state.h"
#include "leveldata/world_services.h"
#include "scene/hud_marker.h"
#include "scene/level_services.h"
#include "scene/screen_transition.h"
#include "scene/text_balloons.h"

namespace gfx {
class Device;
}
class FileReader;
class LevelMinigame;
class LevelScreen;
class Level;
class SceneObject;
class SceneEffect;
class Inventory;
class InventoryItem;
class InventoryObject;
class TargetObject;
class ScriptLevel;
class ScriptMinigame;
class Trigger;

// A scene click remembered for the click penalty: where, and the seconds it still counts.
struct MissClick {
    float x = 0.0f;
    float y = 0.0f;
    float life = 0.0f;
};

// The book file of the book index 0..6 ("nemo.tsf" ... "holmes.tsf"); null for any other index.
const char* BookFileName(int32_t index);

// What a book file holds before the levels are made of it: each entry's level path (empty for
// an entry of length 0 or less), the two level indices as written and the inventory flag. The
// reader is left at the inventory record.
struct BookRecord {
    std::vector<std::string> paths;
    int32_t requestedLevel = -1;
    int32_t currentLevel = -1;
    int32_t hasInventory = 0;
};
// False when the data ended early (what was read whole is kept; missing indices stay -1 and
// the flag 0).
bool ReadBookRecord(FileReader& reader, BookRecord* record);
// A level path from a book file that may name a file: not empty, not absolute, no ":", no ".."
// component, and a file-name part other than "", "." and "..".
bool IsSafeLevelPath(const std::string& path);

class GameWorld : public WorldServices, public LevelServices {
  public:
    GameWorld() : GameWorld(true) {}
    ~GameWorld() override;
    GameWorld(const GameWorld&) = delete;
    GameWorld& operator=(const GameWorld&) = delete;

    // ---- Book reset and level list ------------------------------------------------------------
    int32_t Clear();
    // Bisection over the name-sorted levels; -1 for a null or empty name or none.
    int32_t FindLevelIndex(const char* name) const;
    // Bubble sort by name keeping requestedLevel and currentLevel on their levels.
    int32_t SortLevels();
    Level* GetCurrentLevel() const;
    int32_t RemoveLevel(Level* level);
    int32_t DeleteLevels();

    // ---- Look-ups in the open scene -------------------------------------------------------------
    // The scene object at that index of the current level; null without a level or out of range.
    SceneObject* GetObjectByIndex(int32_t index) const;
    int32_t FindObjectIndex(const char* name) const;
    // In replay mode the replayed mini-game; otherwise the current level's first visible one;
    // null when none.
    LevelMinigame* GetActiveMinigame() const;
    // The index of the current level's screen the camera looks along (the turn's target while
    // turning); -1 when none.
    int32_t GetCurrentScreenIndex() const;
    const char* GetCurrentLevelName() const;

    // ---- Held item and world effects --------------------------------------------------------------
    // Null: nothing is held; else the carried item of that name (none when not carried); a name
    // without an inventory changes nothing.
    void SetHeldItem(const char* name) override;
    // Takes the effect over; its index, -1 for null.
    int32_t AddEffect(std::unique_ptr<SceneEffect> effect);
    int32_t InsertEffect(std::unique_ptr<SceneEffect> effect, int32_t index);
    // Updates each effect in list order and deletes each one that is dead right after its update.
    void UpdateEffects(float dt);
    // Draw (1.0, device) on each effect in list order.
    void DrawEffects(gfx::Device* device);
    const std::vector<std::unique_ptr<SceneEffect>>& Effects() const { return effects; }
    void ClearEffects();

    // ---- Graphics and working copy ----------------------------------------------------------------
    int32_t LoadGraphics();
    int32_t ReleaseGraphics();
    int32_t ReloadGraphics();
    // Lays out the inventory, the held item and the levels again after a display change.
    int32_t RefreshLayout();
    // Replaces the working copy by a deep copy of the book as it stands.
    int32_t StoreSnapshot();
    // Copies the working copy back; nothing without one.
    int32_t RestoreSnapshot();

    // ---- Progress files -------------------------------------------------------------------------
    // Reads the book (the profile's copy when there is one) into a cleared world; kStatusFail,
    // the world unchanged, for a null name or no file.
    int32_t LoadBook(const char* bookFile, const char* profileName);
    // The book as read from the bytes of a book file: clears, makes the levels, takes the
    // indices and the inventory, then FinishBookLoad; bookInPlay = 1.
    int32_t LoadBookFrom(const uint8_t* data, size_t size, const char* profileName);
    // Writes the levels' copies and the book's copy; kStatusFail when no book is in play, with
    // "UseCurrentPack" set, for a null name, or when any file failed (the others are written).
    int32_t SaveProgress(const char* bookFile, const char* profileName);
    // Deletes the profile's copies of the book and of its levels from the per-user folder; 0.
    int32_t DeleteProgress(const char* bookFile, const char* profileName);
    // Renames the profile's copies of the book and of its levels from the names that keep its
    // letters to the older names, before a profile alike but for letter case is made; 0.
    int32_t MoveProgressToOlderNames(const char* bookFile, const char* profileName);
    int32_t FinishBookLoad();
    int32_t AreAll3DLevelsDone() const override;
    // The book file's bytes: the level paths, the indices and the inventory record; false once a
    // write failed.
    bool WriteBook(FILE* file) const;

    // ---- Frame update ---------------------------------------------------------------------------
    // 0, or kStatusFail when a screen is open (the update then stops early).
    int32_t Update(float dt);
    int32_t PlayHintTargetSound();
    int32_t PlayHintItemSound() { return 0; }

    // ---- Input ----------------------------------------------------------------------------------
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button);
    int32_t OnMouseUp(int32_t x, int32_t y, int32_t button);
    int32_t OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy);
    int32_t OnKeyDown(uint16_t key);
    int32_t OnKeyUp(uint16_t /*key*/) { return 0; }
    int32_t OnChar(uint8_t /*character*/) { return 0; }
    // Ends the shown hint pointer when a left press lands on it.
    int32_t CheckHintTargetClick(int32_t x, int32_t y, int32_t button);

    // ---- Camera ---------------------------------------------------------------------------------
    // Recomputes viewDirection and eye from the angles, the orbit and the distance factor.
    int32_t UpdateCamera();
    int32_t SetCameraAngles(float newPitch, float newYaw) override;
    int32_t RotateCameraTo(float newPitch, float newYaw) override;
    int32_t TurnCameraTo(float newPitch, float newYaw, float speed) override;
    int32_t ClampCameraAngles();
    int32_t SetCameraOrbit(float distance, float x, float y, float z) override;
    // Null screen: kStatusFail; apply 0: nothing; else the screen's angles, clamped.
    int32_t SetCameraToScreen(const LevelScreen* screen, int32_t apply);
    // The current level's screen of that index.
    int32_t SetCameraToScreen(int32_t screen) override;
    // 0.955 - 0.045 x (height - 600) / 168; 0.955 without an application.
    float GetCameraDistanceFactor() const;
    Vector3 GetCameraEye() const { return eye; }
    Vector3 GetCameraDirection() const { return viewDirection; }
    Vector3 GetCameraLookAt() const;
    Vector3 GetCameraUp() const { return Vector3(0.0f, 0.0f, 1.0f); }
    Vector3 GetMagnifierCameraEye() const;
    Vector3 GetMagnifierCameraDirection() const { return magnifierDirection; }
    Vector3 GetMagnifierCameraTarget() const { return magnifierTarget; }
    Vector3 GetMagnifierCameraUp() const;
    // The turn step and the magnifier camera step of the frame update.
    void StepCameraTurn(float dt);
    void StepMagnifierCamera(float dt);
    // The drag rule: 50 pixels turn by 30 degrees.
    void DragCamera(int32_t dx, int32_t dy);
    // The turn as the comics screen leaves it before entering a scene: not turning, turn speed
    // 5.0, rate and target angles 0.
    void ResetCameraTurning();

    // ---- Mini-game replay -----------------------------------------------------------------------
    int32_t IsMinigameReplay() const { return minigameReplay; }
    int32_t StartMinigameReplay(const char* title);
    void SetMinigameReplay(int32_t flag) { minigameReplay = flag; }

    // ---- Services of the scene objects and scripts --------------------------------------------------
    int32_t FireEvent(const char* eventName, SceneObject* source) override;
    // The hero's or an NPC's balloon, and the line in the current level's text log; nothing for
    // a null text.
    int32_t SetHeroText(const char* text) override;
    int32_t SetNpcText(int32_t portrait, const char* text) override;
    void ClearTextBalloons() { textBalloons.clear(); }
    int32_t PlaySoundAtPoint(int32_t soundId, float x, float y, float z) override;
    int32_t PlaySoundAtPoint3D(int32_t soundId, float x, float y, float z) override;
    int32_t PlaySoundByNameAtPoint(const char* name, float x, float y, float z);
    int32_t PlaySoundByNameAtPoint3D(const char* name, float x, float y, float z);
    // The effect (3D object) or element (2D object) a state names on entering, made by name
    // and added to the current level when one is made; kStatusFail without a current level or
    // for a null name or object.
    int32_t CreateObjectEffect(const char* effectName, SceneObject* object) override;
    int32_t CreateObjectElement(const char* elementName, SceneObject* object) override;
    // The current level's decorations of one object (kStatusFail without a current level), or
    // of the whole level made anew (0, nothing without a level).
    int32_t CreateObjectDecorations(SceneObject* object) override;
    int32_t RecreateDecorations();
    // A shrinking, additive sparkle of the sparkle animation at the point, 10 pixels in size.
    int32_t AddFlightSparkle(float x, float y, float z) override;
    InventoryObject* GetInventoryObject(int32_t index) const override;
    InventoryObject* FindInventoryObject(const char* name) const;
    InventoryItem* FindInventoryItem(const char* name) const;
    int32_t FindInventoryObjectIndex(const char* name) const override;
    // The inventory's slot centre, or (-1000, -1000, 0) without an inventory.
    Vector3 GetInventorySlotPosition(int32_t slot) const;
    int32_t SetInventoryItemObject(InventoryItem* item, const char* name) override;
    Inventory* GetInventory() const override { return inventory.get(); }
    InventoryItem* GetHeldItem() const override { return heldItem; }
    SceneObject* FindObject(const char* name) const override;
    int32_t HasCurrentLevel() const override { return GetCurrentLevel() != nullptr ? 1 : 0; }
    int32_t GetActiveMinigameVisible() const override;
    int32_t PlaceTargetObjectPanel(TargetObject* list) override;
    int32_t GetLevelCount() const override { return static_cast<int32_t>(levels.size()); }
    ScriptLevel* GetLevel(int32_t index) const override;
    ScriptLevel* FindLevel(const char* name) const override;
    Level* FindBookLevel(const char* name) const;
    Trigger* FindTrigger(const char* name) const override;
    Trigger* FindEvent(const char* name) const override;
    TargetObject* FindTargetObject(const char* name) const override;
    ScriptMinigame* FindMinigame(const char* name) const override;
    void SetHintType(const char* type) override { hintType = type != nullptr ? type : ""; }
    void SetHintArgument(const char* argument) override { hintArgument = argument != nullptr ? argument : ""; }
    // Re-evaluates the hint for the HUD: fires the scene's hint start trigger.
    int32_t RefreshHintType() override;
    int32_t ChangeLevel(const char* name) override;
    int32_t GetLevelScreenCount() const override;
    int32_t GetLevelScreenAngles(int32_t index, float* pitch, float* yaw) const override;
    int32_t SetCurrentLevelDone() override;
    int32_t CloseCurrentLevel() override;
    Vector3 ProjectToScreen(const Vector3& point) const override;
    // Forgives a third of the miss-click records: those at even positions, oldest first.
    void ClearMissClicks() override;
    // A pulse under way runs out without sound; no other follows.
    void ResetIdleReminder() override {
        hintAttentionTime = 0.0f;
        hintFlashActive = 0;
    }
    void ClearHintPointers() override { hintOn2DObject = hintOn3DObject = hintOnItem = 0; }
    void GetHintRecharge(float* remaining, float* period) const override;

    // ---- Services of the levels -----------------------------------------------------------------
    int32_t IsCurrentLevel(const Level* level) const override;
    int32_t SetFocusDistance(float distance) override;
    int32_t ResetFocusDistance() override;
    // Kind 0 unless no item is held and the name is "MOUSE_GEAR" (1) or "MOUSE_QUESTION" (2).
    int32_t SetCursorKind(const char* name) override;
    void TurnMagnifierOff(int32_t andHint) override;
    int32_t HasTextBalloons() const override { return textBalloons.empty() ? 0 : 1; }
    int32_t IsHintedItemHeld() const override;
    void OnHintedItemUsed() override;
    void EndBookInPlay() override { bookInPlay = 0; }
    int32_t IsTutorialActive(const char* name) const override;
    int32_t CompleteChapter(int32_t* comicPending) override;
    int32_t PushScreen(int32_t screenId) override;
    int32_t PushEndingComics() override;
    int32_t PlaySound(const char* name, float x, float y, float z) override;
    std::unique_ptr<LevelMinigame> CreateMinigame(const char* title) override;
    int32_t IsMinigameTitle(const char* title) const override;

    // ---- The HUD, hints, click penalty and transition as the update and input call them -----------
    // 1 when the point lies on a HUD image; `opaqueOnly` 1 tests the image's pixels.
    int32_t FindHudElementAt(int32_t x, int32_t y, int32_t opaqueOnly);
    // 1 when the point hits the HUD layout entry; its centre in `centre`.
    int32_t HitHudButton(int32_t entry, int32_t x, int32_t y, Vector3* centre);
    // The rectangle of the current level's view button i.
    int32_t HitViewButton(int32_t index, int32_t x, int32_t y, Vector3* centre);
    int32_t UseHint();
    int32_t SetHintReady();
    int32_t IsHintAvailable();
    // The miss-click rule of a scene click.
    void RecordMissClick(int32_t x, int32_t y);
    void StopTransitionSound();
    void StartScreenTransition();
    void ClearTransitionCells();
    // Draws the penalty cursor at the mouse position while the click penalty runs.
    int32_t DrawClickPenalty(float alpha, gfx::Device* device);

    // ---- Drawing ----------------------------------------------------------------------------------
    // The passes the screen manager calls: the level into the magnifier's target, the 3D pass
    // with the HUD, and the queued 2D overlay. kStatusFail without a device.
    int32_t RenderPrePass(gfx::Device* device);
    int32_t Render(gfx::Device* device);
    int32_t RenderOverlay(gfx::Device* device);
    // The pointer around the hinted carried item (factor: the pop-up progress).
    int32_t DrawItemPointer(float factor, gfx::Device* device);
    // The rings around the hinted scene object, drawn by the level passes.
    int32_t DrawHintPointer(float alpha, gfx::Device* device);
    // The lens at the cursor; kStatusFail for a null device or a failed lock.
    int32_t DrawMagnifier(float alpha, gfx::Device* device);
    // Creates the lens index buffer, the screen vertex buffer and the grid index buffer when
    // their handles are negative.
    int32_t CreateScreenBuffers();
    // The tutorial code of what lies under the point.
    int32_t GetHudElementUnderCursor(int32_t x, int32_t y, int32_t button);
    int32_t UpdateHud(float dt);
    const char* GetHintType() const { return hintType.empty() ? nullptr : hintType.c_str(); }
    const char* GetHintArgument() const { return hintArgument.empty() ? nullptr : hintArgument.c_str(); }
    int32_t HintPointsToOtherLevel();
    int32_t ShowOtherLevelHint();
    // The idle reminder (flash flag, its pulse, its 5-second length, the idle time) and the
    // other-scene hint (flag and its clock) start over, as a screen leaves for a scene or a replay.
    void ResetHintReminders();
    int32_t SetHintRechargeProgress(float remaining, float total);
    // Show: a balloon only (Set also logs the line). Nothing for a null text.
    int32_t ShowHeroText(const char* text);
    int32_t ShowNpcText(int32_t portrait, const char* text);
    int32_t ShowHintText(const char* text);
    // Appended to the queue; kStatusFail when a queued balloon has the same non-empty text.
    int32_t AddHeroBalloon(const char* text);
    int32_t AddHintBalloon(const char* text);
    int32_t AddNpcBalloon(int32_t portrait, const char* text);
    int32_t UpdateScreenTransition(float dt);
    // kStatusFail when a buffer cannot be locked.
    int32_t DrawTransitionOpening(int32_t texture, float alpha, gfx::Device* device);
    int32_t DrawTransitionClosing(int32_t texture, float alpha, gfx::Device* device);
    int32_t GetGridColumns() const { return transitionColumns; }
    int32_t GetGridRows() const { return transitionRows; }
    // Column-major: the cell of column c and row r is at c x rows + r.
    std::vector<std::unique_ptr<TransitionCell>> transitionCells;

  private:
    int32_t DrawTransition(bool opening, int32_t texture, float alpha, gfx::Device* device);
    void DrawHud(Level& level, gfx::Device* device);
    void DrawReplay(gfx::Device* device);
    void DrawRotationBall(gfx::Device* device);
    void DrawViewButtons(const Level& level, gfx::Device* device);
    void DrawHintButton(gfx::Device* device);
    void PointHintAt(SceneObject* object);
    int32_t FireHintStartTrigger();
    void CloseHostedScene();

  public:

    // ---- Fields ---------------------------------------------------------------------------------
    std::vector<std::unique_ptr<HudMarker>> hudMarkers;
    std::vector<int32_t> panelIds;
    float magnifierFocusGoal = 0.0f;
    float magnifierFocus = 0.0f;
    float orbitDistance = 10.0f;
    Vector3 orbitCentre;
    Vector3 magnifierDirection{0.0f, 0.0f, 1.0f};
    Vector3 magnifierSide{-1.0f, 0.0f, 0.0f};
    Vector3 magnifierTarget;
    float targetPitch = 0.0f;
    float targetYaw = 0.0f;
    int32_t turning = 0;
    Vector3 turnRate;
    float turnSpeed = 0.0f;
    float pitch = 0.0f;
    float yaw = 0.0f;
    Vector3 viewDirection;
    Vector3 eye;
    int32_t cameraDragging = 0;
    // "" for none.
    std::string hintType;
    std::string hintArgument;
    int32_t transitionColumns = 56;
    int32_t transitionRows = 42;
    int32_t transitionVertexBuffer = -1;
    int32_t transitionIndexBuffer = -1;
    float transitionRamp = 0.0f;
    float transitionSeedClock = 0.0f;
    float transitionFlicker = 0.0f;
    float transitionCornerClock = 0.0f;
    int32_t minigameReplay = 0;
    std::unique_ptr<LevelMinigame> replayMinigame;
    int32_t idlePromptArmed = 1;
    float idlePromptTime = 0.0f;
    int32_t penaltyNoticePending = 1;
    int32_t clickPenaltyActive = 0;
    float clickPenaltyTime = 0.0f;
    std::vector<MissClick> missClicks;
    float sweepCountdown = 60.0f;
    int32_t sweepRunning = 0;
    float sweepTime = 0.0f;
    float sweepIntensity = 0.0f;
    // 0 normal, 1 gear, 2 question.
    int32_t cursorKind = 0;
    float hintRechargeTime = 0.0f;
    float hintRechargePeriod = 30.0f;
    int32_t hintFlashActive = 0;
    float hintFlashPhase = 0.0f;
    float hintFlashTime = 5.0f;
    float hintAttentionTime = 0.0f;
    float hintCheckTime = 0.0f;
    int32_t otherLevelHint = 0;
    float otherLevelHintTime = 0.0f;
    int32_t transitionSoundVoice = -1;
    int32_t transitionDrawn = 0;
    int32_t transitionActive = 0;
    float transitionProgress = 0.0f;
    int32_t hintOn2DObject = 0;
    int32_t hintOn3DObject = 0;
    int32_t hintOnItem = 0;
    int32_t inventoryHint = 0;
    std::string hintTargetName;
    std::string hintItemName;
    int32_t hintFrameId = -1;
    Vector3 hintTargetPosition;
    float hintTargetScale = 1.0f;
    float hintTargetRadius = 0.0f;
    float hintPointerTime = 0.0f;
    float hintTargetPhases[6] = {0, 0, 0, 0, 0, 0};
    Vector3 hintItemPosition;
    float hintItemSize = 0.0f;
    float hintItemPhases[6] = {0, 0, 0, 0, 0, 0};
    int32_t magnifierOn = 0;
    int32_t lensIndexBuffer = -1;
    int32_t screenVertexBuffer = -1;
    // Oldest first; only the front one is shown.
    std::vector<std::unique_ptr<TextLine>> textBalloons;
    // One of the inventory's items, or none.
    InventoryItem* heldItem = nullptr;
    int32_t requestedLevel = -1;
    int32_t currentLevel = -1;
    int32_t bookInPlay = 0;
    std::unique_ptr<Inventory> inventory;
    // Sorted by name.
    std::vector<std::unique_ptr<Level>> levels;
    // Updates that still re-lay out the world after a reload.
    int32_t pendingRelayouts = 0;
    std::unique_ptr<GameWorld> workingCopy;

  private:
    // A working copy does not register itself as the world or its services.
    explicit GameWorld(bool registers);
    // The camera and pointer values of the constructor and of Clear.
    void ResetCamera();
    void DrawPointerPhases();
    // The copy of StoreSnapshot's steps 3..12 from `from` into this world.
    void CopyPlayState(const GameWorld& from);
    // Mode steps of the update.
    int32_t UpdateReplay(float dt);
    int32_t UpdateBook(float dt);
    // Runs the balloon step; `afterHint` runs when a hint balloon ended.
    void StepBalloons(float dt, void (GameWorld::*afterHint)());
    void StepFlash(float dt);
    void StepObjectPointer(float dt);
    void StepItemPointer(float dt);
    void PushMinigameList();
    // At a book's end: the profile advances and the loading or ending comics screen opens; 1
    // when a screen was pushed.
    int32_t PushBookEndScreen();
    // The book-end screen, else the chapter screen.
    void CheckBookEnd();
    // Starts a turn to the clamped angles; false when they are already reached (the turn is
    // then over). `length` gets the angular distance.
    bool BeginTurn(float newPitch, float newYaw, float* length);
    // The menu of the menu button and Escape: the tutorial menu or the pause menu.
    int32_t MenuChoice() const;
    // 1 when an item is held whose definition is named hintItemName.
    int32_t HoldsHintedItem() const;
    void LightMarker(size_t index);
    int32_t ReplayMouseDown(int32_t x, int32_t y, int32_t button);
    int32_t LeftMouseDown(int32_t x, int32_t y);
    int32_t HoverButton(size_t marker, int32_t hit, const Vector3& centre);
    void PlayNamedSound(const char* name, const Vector3& at);

    std::vector<std::unique_ptr<SceneEffect>> effects;
};

// The process's game world; null before it is built and after it is destroyed.
extern GameWorld* g_GameWorld;
// The current book index, 0..6.
extern int32_t g_CurrentBook;
// The scene glow's pulse phase and both pulses' phases per second (the page glow's phase is
// g_BookGlowPhase).
extern float g_SceneGlowPhase;
extern float g_SceneGlowRate;
extern float g_PageGlowRate;
