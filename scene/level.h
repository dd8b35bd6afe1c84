#pragma once
// One scene of a book: its scene objects with their states, its events and triggers, find lists,
// views, the mini-games its scripts name, its decoration effects and page effects, camera limits
// and the status of its opening and closing. A 3D level is picked by a ray from the camera and
// uses the statuses 4..7; a 2D level (the scenes the chest mini-games show) is picked by image
// opacity and uses 0..3.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/vector3.h"
#include "leveldata/script_level.h"

class SceneObject;
class SceneEffect;
class LevelMinigame;
class LevelScreen;
class TargetObject;
class Trigger;
class StartUpEffect;
class StartPageEffect;
class FinishUpEffect;
class FinishPageEffect;
class LevelLogEntry;

namespace gfx {
class Device;
}

// Idle, opening, open, closing: 0..3 for a 2D level, 4..7 for a 3D level.
enum LevelStatus : int32_t {
    kLevelIdle2D = 0,
    kLevelOpening2D = 1,
    kLevelOpen2D = 2,
    kLevelClosing2D = 3,
    kLevelIdle3D = 4,
    kLevelOpening3D = 5,
    kLevelOpen3D = 6,
    kLevelClosing3D = 7,
};

// Glow of the scene during both page transitions; written by Level::Update.
extern float g_SceneGlow;

// Drawing: the ambient colours of the level passes.
inline constexpr uint32_t g_DefaultAmbient = 0x22222222u;
inline constexpr uint32_t g_SceneAmbientBase = 0x60606060u;
inline constexpr uint32_t g_SceneAmbientGlow = 0xDDDDDDDDu;

// The name a level without one is saved and loaded under (Windows-1251).
extern const char* const kUnnamedLevel;

class Level : public ScriptLevel {
  public:
    // A non-empty name is copied.
    explicit Level(const char* name = nullptr);
    ~Level() override;

    // ---- Construction and copy ----------------------------------------------------------------
    // Back to the constructed content; the file path stays.
    int32_t Clear();
    // A deep copy without effects, elements, page effects, current screen and object pointers;
    // the copied objects are not linked.
    std::unique_ptr<Level> Clone() const;

    // ---- Status -------------------------------------------------------------------------------
    int32_t Open();
    int32_t Close();
    int32_t UpdateStatusForKind();
    int32_t IsIdle() const { return Status == kLevelIdle2D || Status == kLevelIdle3D ? 1 : 0; }
    int32_t IsOpen() const { return Status == kLevelOpen3D || Status == kLevelOpen2D ? 1 : 0; }
    int32_t ChooseStartScreen();
    // The first screen within 0.00001 of both angles; -1 when none.
    int32_t FindScreenIndex(float pitch, float yaw) const;

    // ---- Look-ups -----------------------------------------------------------------------------
    // By name or alias: "NEXT_TARGET_OBJECT|list[|object]", "NEXT_TARGET_OBJECT_3D|...",
    // "MMOVE_OBJ", "MMOVE_OBJ_HL", "MDOWN_OBJ", "MDOWN_OBJ_HL", an object's name, then the scene
    // objects of the mini-games. Null for a null or empty name or none.
    SceneObject* FindObject(const char* name) const override;
    // Bisection over the name order; -1 when absent.
    int32_t FindObjectIndex(const char* name) const;
    // Null when out of range.
    SceneObject* GetObject(int32_t index) const;
    TargetObject* FindTargetObject(const char* name) const override;
    Trigger* FindTrigger(const char* name) const override;
    Trigger* FindEvent(const char* name) const override;
    LevelMinigame* FindMinigame(const char* title) const;
    // The first visible mini-game; null when none.
    LevelMinigame* GetActiveMinigame() const;
    const std::string& GetName() const override { return Name; }
    const std::vector<std::unique_ptr<SceneObject>>& GetObjects() const override { return Objects; }
    const std::vector<std::unique_ptr<TargetObject>>& GetTargetObjects() const override { return TargetObjects; }
    const std::vector<std::unique_ptr<Trigger>>& GetTriggers() const override { return Triggers; }
    const std::vector<std::unique_ptr<Trigger>>& GetEvents() const override { return Events; }

    // ---- Lists --------------------------------------------------------------------------------
    // Take the effect (element) over; its index, -1 for null.
    int32_t AddEffect(std::unique_ptr<SceneEffect> effect);
    int32_t AddElement(std::unique_ptr<SceneEffect> element);
    // At the index (negative: 0; past the end: appended); the index used, -1 for null.
    int32_t InsertEffect(std::unique_ptr<SceneEffect> effect, int32_t index);
    int32_t InsertElement(std::unique_ptr<SceneEffect> element, int32_t index);
    int32_t RemoveObject(const SceneObject* object);
    int32_t RemoveEvent(const Trigger* event);
    int32_t RemoveTrigger(const Trigger* trigger);
    int32_t RemoveFindList(const TargetObject* list);
    int32_t ClearObjects();
    int32_t ClearEvents();
    int32_t ClearTriggers();
    int32_t ClearFindLists();
    // Update (dt) on each effect, then each element, in list order; one that is dead after its
    // update is deleted at once and the next takes its index.
    void UpdateEffects(float dt);
    // Empties the 1000 depth buckets, computes each effect's depth and puts the effects with a
    // depth above 0 below `farDistance` into buckets sorted by ascending depth. Returns the
    // effects in blended drawing order (far to near, ties in reverse list order), in a list the
    // level keeps and refills, so that a frame allocates nothing.
    const std::vector<SceneEffect*>& SortEffectsByDepth(float farDistance);
    const std::vector<std::unique_ptr<SceneEffect>>& Effects() const { return effects; }
    const std::vector<std::unique_ptr<SceneEffect>>& Elements() const { return elements; }

    // ---- Post-load passes ---------------------------------------------------------------------
    int32_t SortEvents();
    int32_t SortTriggers();
    int32_t SortFindLists();
    // 3D: sorts the objects; 2D: rebuilds the name index.
    int32_t SortObjects();
    int32_t SortObjectStates();
    // Parents and children from the parent names; a link that would close a cycle is not made
    // (the object stays a root). Then the roots' transforms.
    int32_t LinkObjectHierarchy();
    // One mini-game per title the actions of the triggers, then the events, name, in order of
    // first mention.
    int32_t CreateMinigames();

    // ---- Find-list panels ---------------------------------------------------------------------
    int32_t LayoutFindListPanels();
    // Gives a newly activated find list the slot after the highest slot of the active lists and
    // places it at the end of a centred row of the active panels, above the screen. Null does
    // nothing.
    int32_t PlaceTargetObjectPanel(TargetObject* list);
    int32_t RelayoutFindListPanels();
    int32_t UpdateFindListPanels(float dt);

    // ---- Graphics -----------------------------------------------------------------------------
    int32_t LoadGraphics();
    int32_t ReleaseGraphics();
    int32_t ReloadGraphics();
    int32_t RefreshLayout();

    // ---- Decorations and page effects ---------------------------------------------------------
    // Appends the decorations of the object: a see-through effect when its current model is
    // [NM]-tagged, then the effects the decoration table gives the level's title in the current
    // book for the anchors of that model. The list is not cleared first. Null does nothing; 0.
    int32_t CreateObjectDecorations(SceneObject* object);
    // Deletes every effect of the list (those scripts attached too) and creates the decorations
    // of every object in list order; 0.
    int32_t RecreateDecorations();
    // Each replaces the level's page effect of that kind with a new one at the first object whose
    // current state has fold kind 6 and starts it; none without such an object.
    int32_t CreateStartUpEffect();
    int32_t CreateStartPageEffect();
    int32_t CreateFinishUpEffect();
    int32_t CreateFinishPageEffect();
    // The first object in list order whose current state has fold kind 6; -1 when none.
    int32_t FindBookObjectIndex() const;

    // ---- File ---------------------------------------------------------------------------------
    // Writes the level to the profile's copy (a temporary file renamed over it), or to the level's
    // own path when there is no profile or the copy cannot be created. 0, or kStatusFail when
    // nothing could be written (the old file then stays).
    int32_t Save(const char* profileName);
    // Reads the profile's copy, else the level's own file. kStatusFail (level unchanged) when
    // neither opens; otherwise 0, keeping what the file held whole.
    int32_t Load(const char* profileName);
    // The reading itself, from the file's bytes; `fromCopy` picks the status rule. 0.
    int32_t LoadFrom(const uint8_t* data, size_t size, bool fromCopy);
    // The writing itself; false once a write failed.
    bool SaveTo(FILE* file);

    // ---- Input and picking --------------------------------------------------------------------
    int32_t OnMouseMove(int32_t x, int32_t y);
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button);
    int32_t OnMouseUp(int32_t x, int32_t y, int32_t button);
    SceneObject* PickByRay(const Vector3& origin, const Vector3& direction, float* distance, SceneObject** hover,
                           SceneObject** highlight);
    SceneObject* PickByPoint(int32_t x, int32_t y, SceneObject** hover, SceneObject** highlight);
    int32_t GetTutorialTargetAt(int32_t x, int32_t y, int32_t button);

    // ---- Update -------------------------------------------------------------------------------
    int32_t Update(float dt);
    int32_t RunTriggerPass();
    int32_t CloseLog();

    // ---- Fields -------------------------------------------------------------------------------
    int32_t StartScreenChosen = 0;
    float StartYaw = 0.0f;
    float StartPitch = 0.0f;
    int32_t LogCloseHoveredBefore = 0;
    int32_t LogCloseHovered = 0;
    int32_t LogScroll = 0;
    int32_t LogHighlight = -1;
    int32_t LogOpen = 0;
    float LogSlide = 0.0f;
    int32_t FirstVisit = 1;
    // The page transitions, driven by the level itself while it opens and closes.
    std::unique_ptr<FinishPageEffect> finishPageEffect;
    std::unique_ptr<FinishUpEffect> finishUpEffect;
    std::unique_ptr<StartPageEffect> startPageEffect;
    std::unique_ptr<StartUpEffect> startUpEffect;
    float CameraDistance = 10.0f;
    Vector3 CameraCentre;
    int32_t CurrentScreen = -1;
    std::vector<std::unique_ptr<LevelScreen>> Screens;
    std::vector<std::unique_ptr<LevelMinigame>> Minigames;
    // Not owned: the hover and click targets ("MMOVE_OBJ", "MMOVE_OBJ_HL", "MDOWN_OBJ",
    // "MDOWN_OBJ_HL").
    SceneObject* HoverObject = nullptr;
    SceneObject* HoverHighlightObject = nullptr;
    SceneObject* ClickObject = nullptr;
    SceneObject* ClickHighlightObject = nullptr;
    int32_t Done = 0;
    int32_t Running = 0;
    int32_t Busy = 0;
    // The scene title (Windows-1251); "" for none.
    std::string Name;
    std::string SceneFile;
    int32_t SceneHandle = -1;
    std::string SecondSceneFile;
    int32_t SecondSceneHandle = -1;
    std::string SpareText;
    // "data\" + name + ".lvl" once saved or loaded; "" before.
    std::string FilePath;
    float YawMin = 0.0f;
    float YawMax = 0.0f;
    float PitchMin = 0.0f;
    float PitchMax = 0.0f;
    int32_t Status = kLevelIdle3D;
    float Fade = 0.0f;
    float Transition = 0.0f;
    // The EventList and the TriggerList, sorted by name.
    std::vector<std::unique_ptr<Trigger>> Events;
    std::vector<std::unique_ptr<Trigger>> Triggers;
    int32_t Is3D = 1;
    // 2D: indices into Objects in name order (rebuilt by the look-ups when its size is off).
    mutable std::vector<uint32_t> ObjectIndex;
    // 3D: sorted by name; 2D: in drawing order.
    std::vector<std::unique_ptr<SceneObject>> Objects;
    std::vector<std::unique_ptr<TargetObject>> TargetObjects;

  private:
    void NullObjectPointers();
    void ResetCameraLimits();
    // Rebuilds the 2D name index when its size differs from the object count.
    void RefreshObjectIndex() const;
    int32_t PickAt(int32_t x, int32_t y);
    void UpdateTransition(float dt);
    void Update3DOpening(float dt);
    void Update3DClosing(float dt);
    void UpdateOpen(float dt);
    void EndScene();
    void UpdateRoots(float unfold);
    // Update (dt) on each entry; one dead after its update is deleted at once.
    static void UpdateEffectList(std::vector<std::unique_ptr<SceneEffect>>& list, float dt);

    std::vector<std::unique_ptr<SceneEffect>> effects;
    std::vector<std::unique_ptr<SceneEffect>> elements;
    // 1000 buckets made once, for the depth sort of the effects.
    std::vector<std::vector<SceneEffect*>> depthBuckets;
    std::vector<SceneEffect*> blendedOrder;

  public:
    // ---- Drawing ------------------------------------------------------------------------------
    // The level's 3D pass: scenes, objects, effects far to near, hint pointer, page transition,
    // lens, active mini-game and (for the world's current level) the text log. Alpha is Fade
    // when useFade is set. kStatusFail for a null device; nothing while not running.
    int32_t Render(gfx::Device* device, int32_t useFade);
    // The same order into the magnifier's render target, without transition, lens, mini-game
    // and log.
    int32_t RenderPrePass(gfx::Device* device);
    int32_t DrawFindLists(gfx::Device* device);
    int32_t DrawFindListLabels(gfx::Device* device);
    int32_t DrawElements(gfx::Device* device);

    // ---- Text log -----------------------------------------------------------------------------
    // A spoken line: a repeated text moves its entry to the end; the view follows the end.
    int32_t AddTextToLog(int32_t speaker, const char* text);
    int32_t OpenLog();
    // Shows the entry's text again in a balloon while the log is open.
    int32_t SelectLogEntry(int32_t index);
    int32_t UpdateTextLog(float dt);
    // The panel's share of the mouse handling; 1 when it takes the event.
    int32_t OnLogMouseMove(int32_t x, int32_t y);
    int32_t OnLogMouseDown(int32_t x, int32_t y, int32_t button);
    // 1 when the point lies on an opaque pixel of the panel image.
    int32_t IsOverLogPanel(int32_t x, int32_t y) const;
    // Oldest first.
    std::vector<std::unique_ptr<LevelLogEntry>> Log;

  private:
    void DrawScenes(gfx::Device* device, float colourFactor, bool prePass);
    void DrawBlendedEffects(gfx::Device* device, float alpha);
    void DrawBlendedPass(gfx::Device* device, float effectAlpha, int32_t lightCount, float alpha, bool prePass);
    void DrawPageTransition(gfx::Device* device, float alpha);
    void DrawTextLog(gfx::Device* device, float alpha);
    // Is this level the world's current one.
    bool IsCurrent() const;
};
