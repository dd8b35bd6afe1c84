#pragma once
// The object of the running game: the loaded book, its levels, the inventory and the two
// cameras. This is the part the application frame reads and calls; the world itself comes
// with the scenes and the game world.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/vector3.h"
#include "scene/hud.h"
#include "leveldata/scene_state.h"
#include "leveldata/world_services.h"

namespace gfx {
class Device;
}
class LevelMinigame;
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
class TextLine;
class TransitionCell;

class GameWorld : public WorldServices {
  public:
    GameWorld();
    virtual ~GameWorld();
    GameWorld(const GameWorld&) = delete;
    GameWorld& operator=(const GameWorld&) = delete;

    // Recomputes the main camera from its angles, distance and look-at point (once a frame).
    int32_t UpdateCamera();
    void GetCameraEye(Vector3* out) const;
    void GetCameraLookAt(Vector3* out) const;
    // (0, 0, 1).
    void GetCameraUp(Vector3* out) const;
    // The fixed camera of the magnifier pass: the look-at query gives the point the view
    // callback uses as the eye, and the eye query the point it looks at.
    void GetFixedCameraEye(Vector3* out) const;
    void GetFixedCameraLookAt(Vector3* out) const;
    void GetFixedCameraUp(Vector3* out) const;
    // In replay mode the replayed mini-game; otherwise the current level's first visible one;
    // null when none.
    LevelMinigame* GetActiveMinigame() const;
    Level* GetCurrentLevel() const;
    // Nonzero while a mini-game started from the mini-game list is played.
    int32_t IsMinigameReplay() const { return minigameReplay; }
    // The scene object at that index of the current level; null without a level or out of range.
    SceneObject* GetObjectByIndex(int32_t index) const;
    // Queues the penalty cursor at the mouse position while the click penalty runs.
    int32_t DrawClickPenalty(float alpha, gfx::Device* device);
    // Lays out the inventory, the held item and the levels again after a display change.
    int32_t RefreshLayout();

    // ---- Services of the scene objects -------------------------------------------------------
    // Fires the current level's event of that name with the source object; kStatusFail when
    // the level has no such event (or there is no level).
    int32_t FireEvent(const char* eventName, SceneObject* source) override;
    // The hero's or an NPC's balloon, and the line in the current level's text log; nothing for
    // a null text.
    int32_t SetHeroText(const char* text) override;
    int32_t SetNpcText(int32_t portrait, const char* text) override;
    // Plays the catalogue sound at a screen point, or at a scene point projected to the screen.
    int32_t PlaySoundAtPoint(int32_t soundId, float x, float y, float z) override;
    int32_t PlaySoundAtPoint3D(int32_t soundId, float x, float y, float z) override;
    // The effect (3D object) or element (2D object) a state names on entering, made by name
    // and added to the current level when one is made; kStatusFail without a current level or
    // for a null name or object.
    int32_t CreateObjectEffect(const char* effectName, SceneObject* object) override;
    int32_t CreateObjectElement(const char* elementName, SceneObject* object) override;
    // The current level's decorations of one object (kStatusFail without a current level), or
    // of the whole level made anew (0, nothing without a level).
    int32_t CreateObjectDecorations(SceneObject* object) override;
    int32_t RecreateDecorations();

    // ---- World effects (the sparkles of flights and mini-games) -------------------------------
    // A shrinking, additive sparkle of the sparkle animation at the point, 10 pixels in size.
    int32_t AddFlightSparkle(float x, float y, float z) override;
    // Takes the effect over; its index, -1 for null.
    int32_t AddEffect(std::unique_ptr<SceneEffect> effect);
    // Updates each effect in list order and deletes each one that is dead right after its update.
    void UpdateEffects(float dt);
    // Draw (1.0, device) on each effect in list order.
    void DrawEffects(gfx::Device* device);
    const std::vector<std::unique_ptr<SceneEffect>>& Effects() const { return effects; }
    void ClearEffects();

    // The inventory object definition at the index; null without an inventory or out of range.
    InventoryObject* GetInventoryObject(int32_t index) const override;
    // By name, or its index; null or -1 without an inventory.
    InventoryObject* FindInventoryObject(const char* name) const;
    int32_t FindInventoryObjectIndex(const char* name) const override;
    // The inventory's slot centre, or (-1000, -1000, 0) without an inventory.
    Vector3 GetInventorySlotPosition(int32_t slot) const;
    // Inventory::SetItemObject; nothing without an inventory.
    int32_t SetInventoryItemObject(InventoryItem* item, const char* name) override;
    // Null: nothing is held; else the carried item of that name (none when not carried).
    void SetHeldItem(const char* name) override;
    Inventory* GetInventory() const override { return inventory.get(); }
    InventoryItem* GetHeldItem() const override { return heldItem; }
    // The current level's scene object of that name, or of an alias: "NEXT_TARGET_OBJECT|" (or
    // "NEXT_TARGET_OBJECT_3D|") list name, optionally "|" and an object name: the list's next
    // searchable object after it; "MMOVE_OBJ", "MMOVE_OBJ_HL", "MDOWN_OBJ", "MDOWN_OBJ_HL": the
    // objects of the hover and button-down records. Null without a level.
    SceneObject* FindObject(const char* name) const override;
    int32_t HasCurrentLevel() const override { return GetCurrentLevel() != nullptr ? 1 : 0; }
    // The active mini-game's Visible flag; -1 when none.
    int32_t GetActiveMinigameVisible() const override;

    // The levels of the loaded book and the index of the current one (-1 none). Until books
    // load these are filled by hand.
    std::vector<std::unique_ptr<Level>> levels;
    int32_t currentLevel = -1;
    int32_t minigameReplay = 0;
    // The mini-game played in replay mode.
    std::unique_ptr<LevelMinigame> replayMinigame;

    // The item on the mouse pointer (one of the inventory's), or none.
    InventoryItem* heldItem = nullptr;
    // None before a book is loaded.
    std::unique_ptr<Inventory> inventory;
    int32_t bookLoaded = 0;
    // While set, the frame renders the world into the magnifier texture first.
    int32_t magnifierShown = 0;
    // While set, the penalty cursor replaces the drawn cursor.
    int32_t clickPenaltyActive = 0;
    // Updates that still re-lay out the world after a reload.
    int32_t layoutCountdown = 0;

    // ---- Levels of the book ---------------------------------------------------------------------
    int32_t GetLevelCount() const override { return static_cast<int32_t>(levels.size()); }
    ScriptLevel* GetLevel(int32_t index) const override;
    ScriptLevel* FindLevel(const char* name) const override;

    // ---- Services of the scripts ----------------------------------------------------------------
    // The current level's triggers and events.
    Trigger* FindTrigger(const char* name) const override;
    Trigger* FindEvent(const char* name) const override;
    TargetObject* FindTargetObject(const char* name) const override;
    ScriptMinigame* FindMinigame(const char* name) const override;
    // The hint type and argument; null or empty leaves none.
    void SetHintType(const char* type) override;
    void SetHintArgument(const char* argument) override;
    // Re-evaluates the hint for the HUD: fires the scene's hint start trigger.
    int32_t RefreshHintType() override;
    int32_t ChangeLevel(const char* name) override;
    int32_t GetLevelScreenCount() const override;
    int32_t GetLevelScreenAngles(int32_t index, float* pitch, float* yaw) const override;
    int32_t RotateCameraTo(float pitch, float yaw) override;
    int32_t SetCurrentLevelDone() override;
    int32_t CloseCurrentLevel() override;
    Vector3 ProjectToScreen(const Vector3& point) const override { return point; }
    // Forgives a third of the miss-click records: those at even positions, oldest first.
    void ClearMissClicks() override;
    void ResetIdleReminder() override {
        idleTime = 0.0f;
        idleReminder = 0;
    }
    void ClearHintPointers() override { hintOn2DObject = hintOn3DObject = hintOnItem = 0; }
    void GetHintRecharge(float* remaining, float* period) const override;

    float idleTime = 0.0f;
    int32_t idleReminder = 0;
    // The name of the scene requested next; empty for none.
    std::string requestedLevel;
    int32_t currentLevelDone = 0;
    int32_t currentLevelClosing = 0;

  private:
    Vector3 cameraEye{0.0f, -10.0f, 5.0f};
    Vector3 cameraLookAt{0.0f, 0.0f, 0.0f};
    Vector3 fixedCameraPoint{0.0f, 0.0f, 0.0f};
    Vector3 fixedCameraBehind{0.0f, -2.5f, 1.25f};
    std::vector<std::unique_ptr<SceneEffect>> effects;

  public:
    // The current level's placing of a newly activated find list; nothing without a level.
    int32_t PlaceTargetObjectPanel(TargetObject* list) override;

    // ---- Drawing --------------------------------------------------------------------------------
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
    // The camera's angles, read by the rotation ball.
    float pitch = 0.0f;
    float yaw = 0.0f;
    // The world's GUI panels (top-level indices of the GUI manager).
    std::vector<int32_t> panelIds;

    // ---- HUD ----------------------------------------------------------------------------------
    // 1 when the point lies on an opaque pixel of the HUD frame.
    int32_t FindHudElementAt(int32_t x, int32_t y, int32_t includeTop);
    // The tutorial code of what lies under the point.
    int32_t GetHudElementUnderCursor(int32_t x, int32_t y, int32_t button);
    int32_t UpdateHud(float dt);
    // The miss-click rule for a left click on the scene; may start the click penalty.
    int32_t RecordMissClick(int32_t x, int32_t y);
    std::vector<std::unique_ptr<HudMarker>> hudMarkers = MakeHudMarkers();
    int32_t idlePromptArmed = 1;
    float idlePromptTime = 0.0f;
    int32_t penaltyNoticePending = 1;
    float clickPenaltyTime = 0.0f;
    std::vector<MissClick> missClicks = [] {
        std::vector<MissClick> records;
        records.reserve(100);
        return records;
    }();
    float sweepCountdown = kSweepPause;
    int32_t sweepRunning = 0;
    float sweepTime = 0.0f;
    float sweepIntensity = 0.0f;
    float hintCheckTime = 0.0f;

    // ---- Hints --------------------------------------------------------------------------------
    int32_t UseHint();
    const char* GetHintType() const { return hintType.empty() ? nullptr : hintType.c_str(); }
    const char* GetHintArgument() const { return hintArgument.empty() ? nullptr : hintArgument.c_str(); }
    int32_t IsHintAvailable();
    int32_t HintPointsToOtherLevel();
    int32_t ShowOtherLevelHint();
    int32_t SetHintReady();
    int32_t SetHintRechargeProgress(float remaining, float total);
    // The sound "guide" at the hinted object (a 3D point projected to the screen).
    int32_t PlayHintTargetSound();
    int32_t PlayHintItemSound() { return 0; }
    // "" for none.
    std::string hintType;
    std::string hintArgument;
    float hintRechargeTime = 0.0f;
    float hintRechargePeriod = 30.0f;
    int32_t hintFlashActive = 0;
    float hintFlashPhase = 0.0f;
    float hintFlashTime = 5.0f;
    float hintAttentionTime = 0.0f;
    int32_t otherLevelHint = 0;
    float otherLevelHintTime = 0.0f;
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
    float hintTargetPhases[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    Vector3 hintItemPosition;
    float hintItemSize = 0.0f;
    float hintItemPhases[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

    // ---- Text balloons ------------------------------------------------------------------------
    // Show: a balloon; Set: a balloon and a line in the current level's text log. Nothing for
    // a null text.
    int32_t ShowHeroText(const char* text);
    int32_t ShowNpcText(int32_t portrait, const char* text);
    int32_t ShowHintText(const char* text);
    // Appended to the queue; kStatusFail when a queued balloon has the same non-empty text.
    int32_t AddHeroBalloon(const char* text);
    int32_t AddHintBalloon(const char* text);
    int32_t AddNpcBalloon(int32_t portrait, const char* text);
    int32_t ClearTextBalloons();
    int32_t HasTextBalloons() const { return textBalloons.empty() ? 0 : 1; }
    // Oldest first; only the front one is shown.
    std::vector<std::unique_ptr<TextLine>> textBalloons;

    // ---- Screen transitions -------------------------------------------------------------------
    int32_t StartScreenTransition();
    int32_t UpdateScreenTransition(float dt);
    // kStatusFail when a buffer cannot be locked.
    int32_t DrawTransitionOpening(int32_t texture, float alpha, gfx::Device* device);
    int32_t DrawTransitionClosing(int32_t texture, float alpha, gfx::Device* device);
    int32_t StopTransitionSound();
    int32_t GetGridColumns() const { return transitionColumns; }
    int32_t GetGridRows() const { return transitionRows; }
    // Column-major: the cell of column c and row r is at c x rows + r.
    std::vector<std::unique_ptr<TransitionCell>> transitionCells;
    int32_t transitionColumns = 56;
    int32_t transitionRows = 42;
    int32_t transitionIndexBuffer = -1;
    float transitionRamp = 0.0f;
    float transitionSeedClock = 0.0f;
    float transitionFlicker = 0.0f;
    float transitionCornerClock = 0.0f;
    int32_t transitionSoundVoice = -1;
    int32_t transitionDrawn = 0;
    int32_t transitionActive = 0;
    float transitionProgress = 0.0f;
    int32_t lensIndexBuffer = -1;
    int32_t screenVertexBuffer = -1;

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
};

// The process's game world; null before it is built and after it is destroyed.
extern GameWorld* g_GameWorld;
// The current book index, 0..6.
extern int32_t g_CurrentBook;
