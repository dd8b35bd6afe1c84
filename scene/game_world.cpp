/*
 * Holds one book's play state: an owned list of levels kept sorted by name, the current and
 * requested level as indices into it, world effects, text balloons, the inventory, HUD markers,
 * and the camera, hint, click-penalty and screen-transition fields. A registering instance fills
 * the empty global service slots, which routes scene objects, levels and scripts here. Most
 * look-ups forward to the current level or the inventory and return null, -1 or a fail status when
 * either is missing. StoreSnapshot and RestoreSnapshot keep a deep, unregistered clone in
 * workingCopy. LoadGraphics and ReleaseGraphics create and release buffer contents, while Clear
 * deletes the buffer slots.
 */
#include "scene/screen_transition.h"
#include "scene/text_balloons.h"
#include "scene/game_world.h"

#include <cstring>
#include <string_view>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "gui/control.h"
#include "gui/gui_manager.h"
#include "gui/mouse_cursor.h"
#include "leveldata/inventory.h"
#include "leveldata/scene_object.h"
#include "leveldata/target_object.h"
#include "leveldata/trigger.h"
#include "leveldata/well_known_assets.h"
#include "platform/cp1251.h"
#include "render/camera.h"
#include "render/index_buffer.h"
#include "render/vertex_buffer.h"
#include "scene/level.h"
#include "scene/level_minigame.h"
#include "scene/level_screen.h"
#include "scene/scene_effect.h"
#include "scene/sparkle_effect.h"
#include "scene/world_flow.h"

int32_t g_CurrentBook = 0;
// Every flow service near the end of the file returns a neutral value while this is null.
WorldFlow* g_WorldFlow = nullptr;
float g_SceneGlowPhase = 0.0f;
float g_SceneGlowRate = 1.0f;
float g_PageGlowRate = 2.0f;

namespace {

// Converts degrees to radians for the default camera angles of 40 and 130 degrees.
constexpr float kDegrees = 3.1415927f / 180.0f;
constexpr float kTwoPi = 2.0f * 3.1415927f;

// One HUD marker, passed to HudMarker in field order as text, offset (x, y, 0), alignX and a
// trailing -1.
struct MarkerSpec {
    int32_t text;
    float x;
    float y;
    int32_t alignX;
};
constexpr MarkerSpec kMarkers[] = {
    {15, 50.0f, -15.0f, -1}, {16, 0.0f, -15.0f, 1}, {17, 0.0f, -15.0f, 1}, {18, 0.0f, -15.0f, 1},
    {19, 46.0f, -15.0f, -1}, {30, 0.0f, -50.0f, 0}, {30, 0.0f, -50.0f, 0}, {30, 0.0f, -50.0f, 0},
    {30, 0.0f, -50.0f, 0},   {30, 0.0f, -50.0f, 0}, {30, 0.0f, -50.0f, 0},
};

// The top-level index of the game panel; -1 when it is not registered.
int32_t GamePanelIndex() {
    // A linear search by control name; the first match wins.
    if (g_Application == nullptr) return -1;
    GuiManager& gui = g_Application->GetGuiManager();
    for (int32_t i = 0; i < gui.GetControlCount(); ++i) {
        const Control* control = gui.GetControl(i);
        if (control != nullptr && control->GetName() == "GamePanel01") return i;
    }
    return -1;
}

}  // namespace

// ---- Lifetime -------------------------------------------------------------------------------------

GameWorld::GameWorld(bool registers) {
    // One HudMarker is made for each of the 11 kMarkers entries; the 15 reserved slots leave room
    // for more.
    hudMarkers.reserve(15);
    for (const MarkerSpec& spec : kMarkers) {
        hudMarkers.push_back(std::make_unique<HudMarker>(spec.text, Vector3(spec.x, spec.y, 0.0f), spec.alignX, -1));
    }
    panelIds.reserve(10);
    missClicks.reserve(100);
    effects.reserve(100);
    textBalloons.reserve(10);
    levels.reserve(10);
    ResetCamera();
    DrawPointerPhases();
    transitionSeedClock = RandomFloat(1.0f);
    transitionFlicker = RandomFloat(1.0f);
    inventory = std::make_unique<Inventory>();
    // A world claims only empty global slots, so the first registering world keeps them. Snapshot
    // copies pass false and cannot replace the live world.
    if (!registers) return;
    if (g_GameWorld == nullptr) g_GameWorld = this;
    if (g_WorldServices == nullptr) g_WorldServices = this;
    if (g_LevelServices == nullptr) g_LevelServices = this;
}

GameWorld::~GameWorld() {
    // Clear runs while the globals may still point here. Each slot is then emptied only if it
    // still points at this world.
    Clear();
    hudMarkers.clear();
    if (g_LevelServices == this) g_LevelServices = nullptr;
    if (g_WorldServices == this) g_WorldServices = nullptr;
    if (g_GameWorld == this) g_GameWorld = nullptr;
}

void GameWorld::ResetCamera() {
    orbitDistance = 10.0f;
    orbitCentre = Vector3();
    // Both the focus and its goal start at the orbit distance of 10 scaled by
    // GetCameraDistanceFactor, so the focus has nothing to ease towards.
    magnifierFocusGoal = magnifierFocus = orbitDistance * GetCameraDistanceFactor();
    magnifierDirection = Vector3(0.0f, 0.0f, 1.0f);
    magnifierSide = Vector3(-1.0f, 0.0f, 0.0f);
    magnifierTarget = Vector3();
    targetPitch = targetYaw = 0.0f;
    turning = 0;
    turnRate = Vector3();
    turnSpeed = 0.0f;
    pitch = 40.0f * kDegrees;
    yaw = 130.0f * kDegrees;
    // Derives the view from the pitch and yaw just set.
    UpdateCamera();
}

void GameWorld::DrawPointerPhases() {
    // Each hint pointer gets its own random starting phase, so pointers do not pulse in step.
    for (float& phase : hintTargetPhases) phase = RandomFloat(kTwoPi);
    for (float& phase : hintItemPhases) phase = RandomFloat(kTwoPi);
}

// Returns the world to an empty book: all hint, penalty, sweep and transition state goes back to
// its defaults. The inventory, levels, effects and balloons are dropped, so the inventory stays
// null until it is set again.
int32_t GameWorld::Clear() {
    minigameReplay = 0;
    replayMinigame.reset();
    transitionDrawn = 0;
    bookInPlay = 0;
    ClearTransitionCells();

    idlePromptArmed = 1;
    idlePromptTime = 0.0f;
    penaltyNoticePending = 1;
    clickPenaltyActive = 0;
    clickPenaltyTime = 0.0f;
    missClicks.clear();
    missClicks.reserve(100);
    sweepCountdown = 60.0f;
    sweepRunning = 0;
    sweepTime = sweepIntensity = 0.0f;
    cursorKind = 0;
    hintRechargeTime = 0.0f;
    hintRechargePeriod = 30.0f;
    hintFlashActive = 0;
    hintFlashPhase = 0.0f;
    hintFlashTime = 5.0f;
    hintAttentionTime = hintCheckTime = 0.0f;
    otherLevelHint = 0;
    otherLevelHintTime = 0.0f;

    StopTransitionSound();
    transitionActive = 0;
    transitionProgress = 0.0f;
    transitionRamp = 0.0f;
    transitionSeedClock = RandomFloat(1.0f);
    transitionFlicker = RandomFloat(1.0f);
    transitionCornerClock = 0.0f;
    transitionColumns = 56;
    transitionRows = 42;

    hintOn2DObject = hintOn3DObject = hintOnItem = inventoryHint = 0;
    hintTargetName.clear();
    hintItemName.clear();
    hintTargetScale = 1.0f;
    hintFrameId = -1;
    hintTargetPosition = hintItemPosition = Vector3();
    hintTargetRadius = hintItemSize = 0.0f;
    hintPointerTime = 0.0f;
    DrawPointerPhases();

    hintType.clear();
    hintArgument.clear();
    cameraDragging = 0;
    panelIds.clear();
    ResetCamera();

    // The forgotten buffers are deleted, so that book loads do not pile up slots; LoadGraphics
    // makes new ones.
    const bool holdsBuffers =
        screenVertexBuffer >= 0 || lensIndexBuffer >= 0 || transitionVertexBuffer >= 0 || transitionIndexBuffer >= 0;
    // Without an application the handles are only forgotten, not deleted.
    if (g_Application != nullptr && holdsBuffers) {
        VertexBufferManager& vertices = g_Application->GetVertexBufferManager();
        IndexBufferPool& indices = g_Application->GetIndexBufferPool();
        vertices.DeleteBuffer(screenVertexBuffer);
        indices.DeleteBuffer(lensIndexBuffer);
        vertices.DeleteBuffer(transitionVertexBuffer);
        indices.DeleteBuffer(transitionIndexBuffer);
    }
    // The handles are reset even when nothing was deleted, so LoadGraphics sees -1 and creates
    // fresh buffers.
    transitionVertexBuffer = transitionIndexBuffer = -1;
    magnifierOn = 0;
    lensIndexBuffer = screenVertexBuffer = -1;
    heldItem = nullptr;
    requestedLevel = currentLevel = -1;

    inventory.reset();
    workingCopy.reset();
    levels.clear();
    effects.clear();
    textBalloons.clear();
    return kStatusOk;
}

// ---- Level list -----------------------------------------------------------------------------------

int32_t GameWorld::FindLevelIndex(const char* name) const {
    // A binary search that depends on SortLevels having ordered levels by strcmp. A null or
    // unnamed level at any probed point ends the search with -1.
    if (name == nullptr || name[0] == '\0' || levels.empty()) return -1;
    const int32_t size = static_cast<int32_t>(levels.size());
    int32_t low = 0;
    int32_t high = size - 1;
    int32_t middle = (low + high) / 2;
    for (;;) {
        const Level* level = levels[static_cast<size_t>(middle)].get();
        if (level == nullptr || level->Name.empty()) return -1;
        const int compare = std::strcmp(name, level->Name.c_str());
        if (compare == 0) return middle;
        const int32_t old = middle;
        // When the bounds are adjacent, the moving bound snaps onto the other one, so middle can
        // still advance. With names A, B, C and a search for C, middle goes from 1 to 2 and
        // matches.
        if (compare > 0) {
            low = middle;
            if (high - low <= 1 && low - high <= 1) low = high;
        } else {
            high = middle;
            if (high - low <= 1 && low - high <= 1) high = low;
        }
        middle = (low + high) / 2;
        // An unchanged middle means the range has shrunk to one probed entry. A search for AB
        // among A, B, C moves middle from 1 to 0, then stays at 0, and returns -1.
        if (middle == old || middle < 0 || middle >= size) return -1;
    }
}

int32_t GameWorld::SortLevels() {
    const size_t size = levels.size();
    if (size < 2) return kStatusOk;
    // A bubble sort with size - 1 passes. Any pair that has a null or unnamed level is left in
    // place.
    for (size_t pass = 0; pass + 1 < size; ++pass) {
        for (size_t i = 0; i + 1 < size; ++i) {
            const Level* a = levels[i].get();
            const Level* b = levels[i + 1].get();
            if (a == nullptr || b == nullptr || a->Name.empty() || b->Name.empty()) continue;
            if (std::strcmp(a->Name.c_str(), b->Name.c_str()) <= 0) continue;
            std::swap(levels[i], levels[i + 1]);
            const auto first = static_cast<int32_t>(i);
            // The two level indices follow their levels across each swap. If currentLevel is 0 at
            // B and B swaps with A at 1, currentLevel becomes 1.
            for (int32_t* index : {&requestedLevel, &currentLevel}) {
                if (*index == first) {
                    *index = first + 1;
                } else if (*index == first + 1) {
                    *index = first;
                }
            }
        }
    }
    return kStatusOk;
}

Level* GameWorld::GetCurrentLevel() const {
    if (currentLevel < 0 || static_cast<size_t>(currentLevel) >= levels.size()) return nullptr;
    return levels[static_cast<size_t>(currentLevel)].get();
}

int32_t GameWorld::RemoveLevel(Level* level) {
    // Only the first matching entry is erased. A level that is not in the list leaves everything
    // unchanged.
    for (size_t i = 0; i < levels.size(); ++i) {
        if (levels[i].get() != level) continue;
        const auto removed = static_cast<int32_t>(i);
        levels.erase(levels.begin() + static_cast<std::ptrdiff_t>(i));
        // An index that pointed at the removed level becomes -1, and indices past it shift down by
        // one to stay on the same level.
        for (int32_t* index : {&requestedLevel, &currentLevel}) {
            if (*index == removed) {
                *index = -1;
            } else if (*index > removed) {
                --*index;
            }
        }
        break;
    }
    return kStatusOk;
}

int32_t GameWorld::DeleteLevels() {
    // Both indices are cleared together, because GetCurrentLevel checks only the bounds and would
    // otherwise index an empty list.
    levels.clear();
    requestedLevel = currentLevel = -1;
    return kStatusOk;
}

// ---- Look-ups ---------------------------------------------------------------------------------

SceneObject* GameWorld::GetObjectByIndex(int32_t index) const {
    const Level* level = GetCurrentLevel();
    return level != nullptr ? level->GetObject(index) : nullptr;
}

int32_t GameWorld::FindObjectIndex(const char* name) const {
    const Level* level = GetCurrentLevel();
    return level != nullptr ? level->FindObjectIndex(name) : -1;
}

LevelMinigame* GameWorld::GetActiveMinigame() const {
    // During a minigame replay, the replay copy replaces the current level's minigame, even when
    // it is null.
    if (minigameReplay != 0) return replayMinigame.get();
    const Level* level = GetCurrentLevel();
    return level != nullptr ? level->GetActiveMinigame() : nullptr;
}

int32_t GameWorld::GetActiveMinigameVisible() const {
    const LevelMinigame* minigame = GetActiveMinigame();
    // -1 means there is no active minigame at all, as opposed to a hidden one.
    return minigame != nullptr ? minigame->visible : -1;
}

int32_t GameWorld::GetCurrentScreenIndex() const {
    const Level* level = GetCurrentLevel();
    if (level == nullptr) return -1;
    // While the camera turns, the target angles are used, so the answer is the screen the camera
    // is heading to, not the one it is passing.
    return turning != 0 ? level->FindScreenIndex(targetPitch, targetYaw) : level->FindScreenIndex(pitch, yaw);
}

const char* GameWorld::GetCurrentLevelName() const {
    const Level* level = GetCurrentLevel();
    return level != nullptr ? level->Name.c_str() : nullptr;
}

SceneObject* GameWorld::FindObject(const char* name) const {
    const Level* level = GetCurrentLevel();
    return level != nullptr ? level->FindObject(name) : nullptr;
}

ScriptLevel* GameWorld::GetLevel(int32_t index) const {
    if (index < 0 || index >= GetLevelCount()) return nullptr;
    return levels[static_cast<size_t>(index)].get();
}

ScriptLevel* GameWorld::FindLevel(const char* name) const {
    return FindBookLevel(name);
}

Level* GameWorld::FindBookLevel(const char* name) const {
    const int32_t index = FindLevelIndex(name);
    return index >= 0 ? levels[static_cast<size_t>(index)].get() : nullptr;
}

Trigger* GameWorld::FindTrigger(const char* name) const {
    const Level* level = GetCurrentLevel();
    return level != nullptr ? level->FindTrigger(name) : nullptr;
}

Trigger* GameWorld::FindEvent(const char* name) const {
    const Level* level = GetCurrentLevel();
    return level != nullptr ? level->FindEvent(name) : nullptr;
}

TargetObject* GameWorld::FindTargetObject(const char* name) const {
    const Level* level = GetCurrentLevel();
    return level != nullptr ? level->FindTargetObject(name) : nullptr;
}

ScriptMinigame* GameWorld::FindMinigame(const char* name) const {
    if (name == nullptr || name[0] == '\0') return nullptr;
    // The reserved name ACTIVE_MINIGAME resolves to the replay or current-level minigame instead
    // of a lookup by name.
    if (std::strcmp(name, "ACTIVE_MINIGAME") == 0) return GetActiveMinigame();
    const Level* level = GetCurrentLevel();
    return level != nullptr ? level->FindMinigame(name) : nullptr;
}

// ---- Held item and effects ----------------------------------------------------------------------

void GameWorld::SetHeldItem(const char* name) {
    // Null drops the held item. With no inventory, a name leaves the current held item untouched.
    if (name == nullptr) {
        heldItem = nullptr;
    } else if (inventory != nullptr) {
        heldItem = inventory->FindItem(name);
    }
}

int32_t GameWorld::AddEffect(std::unique_ptr<SceneEffect> effect) {
    if (effect == nullptr) return -1;
    effects.push_back(std::move(effect));
    // Returns the new effect's position in the list, or -1 when nothing was added.
    return static_cast<int32_t>(effects.size()) - 1;
}

int32_t GameWorld::InsertEffect(std::unique_ptr<SceneEffect> effect, int32_t index) {
    if (effect == nullptr) return -1;
    if (index < 0) index = 0;
    // Negative positions clamp to the front, and positions at or past the end append. The result
    // is the position actually used.
    if (static_cast<size_t>(index) >= effects.size()) return AddEffect(std::move(effect));
    effects.insert(effects.begin() + index, std::move(effect));
    return index;
}

void GameWorld::UpdateEffects(float dt) {
    // The size is re-read on every pass, so effects appended during an Update are also updated in
    // this call. The index advances only when the effect is kept.
    for (size_t i = 0; i < effects.size();) {
        effects[i]->Update(dt);
        // The check follows Update, so an effect that dies during this frame is erased in the same
        // frame and is never drawn dead.
        if (effects[i]->Dead != 0) {
            effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void GameWorld::DrawEffects(gfx::Device* device) {
    for (const auto& effect : effects) effect->Draw(1.0f, device);
}

void GameWorld::ClearEffects() {
    effects.clear();
}

int32_t GameWorld::AddFlightSparkle(float x, float y, float z) {
    auto sparkle = std::make_unique<SparkleEffect>(x, y, z, 10.0f, 1);
    sparkle->Animation = g_SparkleAnimation;
    sparkle->AlphaBlended = 0;
    // LifeRate falls between 1 and 1.25 and SizeScale between 0.55 and 1.25; the size rate keeps
    // its default magnitude with the sign flipped.
    sparkle->LifeRate = 1.0f + RandomFloat(0.25f);
    sparkle->SizeScaleRate = -sparkle->SizeScaleRate;
    sparkle->SizeScale = 0.55f + RandomFloat(0.7f);
    return AddEffect(std::move(sparkle));
}

// ---- Graphics -------------------------------------------------------------------------------------

int32_t GameWorld::LoadGraphics() {
    // Panel ids are collected again on each load, because the GUI may have been rebuilt since the
    // last one.
    panelIds.clear();
    const int32_t gamePanel = GamePanelIndex();
    if (gamePanel >= 0) panelIds.push_back(gamePanel);
    if (g_Application != nullptr) {
        for (const int32_t id : panelIds) {
            if (Control* panel = g_Application->GetGuiManager().GetControl(id)) panel->SetVisible(1);
        }
    }
    if (replayMinigame != nullptr) replayMinigame->LoadResources();

    if (g_Application != nullptr) {
        VertexBufferManager& vertices = g_Application->GetVertexBufferManager();
        // Two triangles per grid cell: the default 56 x 42 grid gives 110 x 41 = 4510 triangles
        // over 2352 vertices.
        const int32_t gridTriangles = (2 * transitionColumns - 2) * (transitionRows - 1);
        if (transitionVertexBuffer < 0) transitionVertexBuffer = vertices.CreateBuffer(0, 2, 0, -1, nullptr);
        if (VertexBuffer* grid = vertices.GetVertexBuffer(transitionVertexBuffer)) {
            grid->SetUsedCount(gridTriangles);
            // The vertex count only grows, so a buffer sized for a larger grid is reused as is.
            if (grid->GetVertexCount() < transitionColumns * transitionRows) {
                grid->SetVertexCount(transitionColumns * transitionRows);
            }
            grid->SetLayout(2);
        }
        CreateScreenBuffers();
    }

    for (const auto& level : levels) level->LoadGraphics();
    if (inventory != nullptr) inventory->LoadGraphics();
    RecreateDecorations();
    // A running transition is restarted so that it draws from the fresh buffers.
    if (transitionActive != 0) StartScreenTransition();
    return kStatusOk;
}

// The reverse of LoadGraphics: panels are hidden, buffer contents are released but their slots are
// kept for the next load, and levels and the inventory drop their graphics.
int32_t GameWorld::ReleaseGraphics() {
    if (g_Application != nullptr) {
        for (const int32_t id : panelIds) {
            if (Control* panel = g_Application->GetGuiManager().GetControl(id)) panel->SetVisible(0);
        }
    }
    panelIds.clear();
    if (replayMinigame != nullptr) replayMinigame->ReleaseResources();
    if (g_Application != nullptr) {
        VertexBufferManager& vertices = g_Application->GetVertexBufferManager();
        IndexBufferPool& indices = g_Application->GetIndexBufferPool();
        if (VertexBuffer* lens = vertices.GetVertexBuffer(screenVertexBuffer)) lens->Release();
        if (IndexBuffer* lens = indices.GetIndexBuffer(lensIndexBuffer)) lens->Release();
        if (VertexBuffer* grid = vertices.GetVertexBuffer(transitionVertexBuffer)) grid->Release();
        if (IndexBuffer* grid = indices.GetIndexBuffer(transitionIndexBuffer)) grid->Release();
    }
    for (const auto& level : levels) level->ReleaseGraphics();
    if (inventory != nullptr) inventory->ReleaseGraphics();
    return kStatusOk;
}

int32_t GameWorld::ReloadGraphics() {
    ReleaseGraphics();
    return LoadGraphics();
}

int32_t GameWorld::RefreshLayout() {
    if (inventory != nullptr) inventory->RefreshLayout();
    // The held item's model is placed again at the cursor, because its screen position depends on
    // the layout.
    if (heldItem != nullptr && g_Application != nullptr) {
        const MouseCursor& cursor = g_Application->GetMouseCursor();
        heldItem->PlaceModelAt(static_cast<float>(cursor.GetX()), static_cast<float>(cursor.GetY()));
    }
    for (const auto& level : levels) level->RefreshLayout();
    if (transitionActive != 0) StartScreenTransition();
    return kStatusOk;
}

// ---- Working copy ---------------------------------------------------------------------------------

void GameWorld::CopyPlayState(const GameWorld& from) {
    // Copies only the scalar play, hint, camera and level-index state. Levels, inventory, effects,
    // balloons, bookInPlay and the held item are handled by the callers, since the held item
    // points into one world's own inventory.
    minigameReplay = from.minigameReplay;
    hintOn2DObject = from.hintOn2DObject;
    hintOn3DObject = from.hintOn3DObject;
    hintOnItem = from.hintOnItem;
    inventoryHint = from.inventoryHint;
    hintTargetName = from.hintTargetName;
    hintItemName = from.hintItemName;
    idlePromptArmed = from.idlePromptArmed;
    idlePromptTime = from.idlePromptTime;
    penaltyNoticePending = from.penaltyNoticePending;
    clickPenaltyActive = from.clickPenaltyActive;
    clickPenaltyTime = from.clickPenaltyTime;
    missClicks = from.missClicks;
    sweepCountdown = from.sweepCountdown;
    sweepRunning = from.sweepRunning;
    sweepTime = from.sweepTime;
    sweepIntensity = from.sweepIntensity;
    cursorKind = from.cursorKind;
    hintRechargeTime = from.hintRechargeTime;
    hintRechargePeriod = from.hintRechargePeriod;
    hintFlashActive = from.hintFlashActive;
    hintFlashPhase = from.hintFlashPhase;
    hintFlashTime = from.hintFlashTime;
    hintAttentionTime = from.hintAttentionTime;
    hintCheckTime = from.hintCheckTime;
    otherLevelHint = from.otherLevelHint;
    otherLevelHintTime = from.otherLevelHintTime;
    hintTargetScale = from.hintTargetScale;
    hintFrameId = from.hintFrameId;
    hintTargetPosition = from.hintTargetPosition;
    hintTargetRadius = from.hintTargetRadius;
    hintPointerTime = from.hintPointerTime;
    std::memcpy(hintTargetPhases, from.hintTargetPhases, sizeof(hintTargetPhases));
    hintItemPosition = from.hintItemPosition;
    hintItemSize = from.hintItemSize;
    std::memcpy(hintItemPhases, from.hintItemPhases, sizeof(hintItemPhases));
    // The hint strings go through their setters, not plain assignment.
    SetHintType(from.hintType.c_str());
    SetHintArgument(from.hintArgument.c_str());
    orbitCentre = from.orbitCentre;
    magnifierFocusGoal = from.magnifierFocusGoal;
    magnifierFocus = from.magnifierFocus;
    orbitDistance = from.orbitDistance;
    magnifierDirection = from.magnifierDirection;
    magnifierSide = from.magnifierSide;
    magnifierTarget = from.magnifierTarget;
    targetPitch = from.targetPitch;
    targetYaw = from.targetYaw;
    turning = from.turning;
    turnRate = from.turnRate;
    turnSpeed = from.turnSpeed;
    pitch = from.pitch;
    yaw = from.yaw;
    viewDirection = from.viewDirection;
    eye = from.eye;
    magnifierOn = from.magnifierOn;
    requestedLevel = from.requestedLevel;
    currentLevel = from.currentLevel;
}

int32_t GameWorld::StoreSnapshot() {
    workingCopy.reset();
    // An unregistered world, so the copy cannot take over the global service slots.
    std::unique_ptr<GameWorld> copy(new GameWorld(false));
    if (replayMinigame != nullptr) copy->replayMinigame = replayMinigame->Clone();
    copy->CopyPlayState(*this);
    // This replaces the inventory that the copy's constructor made.
    copy->inventory = inventory != nullptr ? inventory->Clone() : nullptr;
    for (const auto& level : levels) copy->levels.push_back(level->Clone());
    for (const auto& balloon : textBalloons) copy->textBalloons.push_back(balloon->Clone());
    copy->bookInPlay = bookInPlay;
    workingCopy = std::move(copy);
    return kStatusOk;
}

int32_t GameWorld::RestoreSnapshot() {
    if (workingCopy == nullptr) return kStatusOk;
    const GameWorld& copy = *workingCopy;
    // Without a saved replay minigame, the current one is kept.
    if (copy.replayMinigame != nullptr) replayMinigame = copy.replayMinigame->Clone();
    CopyPlayState(copy);
    // The held item is dropped before the inventory is replaced, because it points into the old
    // inventory.
    SetHeldItem(nullptr);
    inventory = copy.inventory != nullptr ? copy.inventory->Clone() : nullptr;
    levels.clear();
    effects.clear();
    textBalloons.clear();
    for (const auto& level : copy.levels) {
        // The snapshot is cloned again instead of moved, so it stays in place for later restores.
        // Each clone then relinks its own object hierarchy.
        levels.push_back(level->Clone());
        levels.back()->LinkObjectHierarchy();
    }
    for (const auto& balloon : copy.textBalloons) textBalloons.push_back(balloon->Clone());
    // Effects are not part of the snapshot, so the current level's decorations are rebuilt in
    // their place.
    RecreateDecorations();
    bookInPlay = copy.bookInPlay;
    return kStatusOk;
}

// ---- Services of the scene objects and scripts ------------------------------------------------------

int32_t GameWorld::FireEvent(const char* eventName, SceneObject* source) {
    // Events are looked up in the current level only; with no level, the result is fail.
    Trigger* event = FindEvent(eventName);
    if (event == nullptr) return kStatusFail;
    event->Fire(source);
    return kStatusOk;
}

int32_t GameWorld::PlaySoundAtPoint(int32_t soundId, float x, float y, float z) {
    if (g_Application == nullptr) return -1;
    return g_Application->PlaySound(soundId, Vector3(x, y, z), -1, -1, 0);
}

int32_t GameWorld::PlaySoundAtPoint3D(int32_t soundId, float x, float y, float z) {
    // The world point is projected to screen coordinates, and the sound is played at those.
    const Vector3 screen = ProjectToScreen(Vector3(x, y, z));
    return PlaySoundAtPoint(soundId, screen.x, screen.y, screen.z);
}

int32_t GameWorld::PlaySoundByNameAtPoint(const char* name, float x, float y, float z) {
    const int32_t id = g_Application != nullptr ? g_Application->FindSound(name) : -1;
    if (id < 0) return kStatusFail;
    PlaySoundAtPoint(id, x, y, z);
    return kStatusOk;
}

int32_t GameWorld::PlaySoundByNameAtPoint3D(const char* name, float x, float y, float z) {
    const int32_t id = g_Application != nullptr ? g_Application->FindSound(name) : -1;
    if (id < 0) return kStatusFail;
    PlaySoundAtPoint3D(id, x, y, z);
    return kStatusOk;
}

Vector3 GameWorld::ProjectToScreen(const Vector3& point) const {
    // Without an application, the point lands far off screen at (-1000, -1000).
    if (g_Application == nullptr) return Vector3(-1000.0f, -1000.0f, 0.0f);
    Vector3 screen;
    g_Application->GetCamera().ProjectToScreen(&screen, point.x, point.y, point.z, g_Application->GetWidth(),
                                               g_Application->GetHeight(), 0);
    return screen;
}

int32_t GameWorld::CreateObjectEffect(const char* effectName, SceneObject* object) {
    Level* level = GetCurrentLevel();
    if (level == nullptr || effectName == nullptr || object == nullptr) return kStatusFail;
    // The new effect is bound to the object's index within the current level.
    level->AddEffect(CreateEffectByName(effectName, level->FindObjectIndex(object->Name.c_str())));
    return kStatusOk;
}

int32_t GameWorld::CreateObjectElement(const char* elementName, SceneObject* object) {
    Level* level = GetCurrentLevel();
    if (level == nullptr || elementName == nullptr || object == nullptr) return kStatusFail;
    // The object is only checked for null; the element is not tied to it.
    level->AddElement(CreateElementByName(elementName));
    return kStatusOk;
}

int32_t GameWorld::CreateObjectDecorations(SceneObject* object) {
    Level* level = GetCurrentLevel();
    if (level == nullptr) return kStatusFail;
    return level->CreateObjectDecorations(object);
}

int32_t GameWorld::RecreateDecorations() {
    Level* level = GetCurrentLevel();
    if (level != nullptr) level->RecreateDecorations();
    return kStatusOk;
}

int32_t GameWorld::PlaceTargetObjectPanel(TargetObject* list) {
    Level* level = GetCurrentLevel();
    if (level == nullptr) return kStatusOk;
    return level->PlaceTargetObjectPanel(list);
}

InventoryObject* GameWorld::GetInventoryObject(int32_t index) const {
    return inventory != nullptr ? inventory->GetObject(index) : nullptr;
}

InventoryObject* GameWorld::FindInventoryObject(const char* name) const {
    return inventory != nullptr ? inventory->FindObject(name) : nullptr;
}

InventoryItem* GameWorld::FindInventoryItem(const char* name) const {
    return inventory != nullptr ? inventory->FindItem(name) : nullptr;
}

int32_t GameWorld::FindInventoryObjectIndex(const char* name) const {
    return inventory != nullptr ? inventory->FindObjectIndex(name) : -1;
}

Vector3 GameWorld::GetInventorySlotPosition(int32_t slot) const {
    return inventory != nullptr ? inventory->GetSlotPosition(slot) : Vector3(-1000.0f, -1000.0f, 0.0f);
}

int32_t GameWorld::SetInventoryItemObject(InventoryItem* item, const char* name) {
    return inventory != nullptr ? inventory->SetItemObject(item, name) : kStatusOk;
}

int32_t GameWorld::ChangeLevel(const char* name) {
    const int32_t index = FindLevelIndex(name);
    // Unknown names, a level already requested and the current level are all ignored, and the
    // result is still ok.
    if (index < 0 || index == requestedLevel || index == currentLevel) return kStatusOk;
    requestedLevel = index;
    // The current level is closed and the requested one is reset to idle 2D with zero fade and
    // transition; currentLevel is not changed here.
    if (Level* current = GetCurrentLevel()) current->Close();
    if (static_cast<size_t>(requestedLevel) < levels.size()) {
        Level& requested = *levels[static_cast<size_t>(requestedLevel)];
        requested.Status = kLevelIdle2D;
        requested.UpdateStatusForKind();
        requested.Fade = 0.0f;
        requested.Transition = 0.0f;
    }
    return kStatusOk;
}

int32_t GameWorld::GetLevelScreenCount() const {
    const Level* level = GetCurrentLevel();
    return level != nullptr ? static_cast<int32_t>(level->Screens.size()) : 0;
}

int32_t GameWorld::GetLevelScreenAngles(int32_t index, float* screenPitch, float* screenYaw) const {
    const Level* level = GetCurrentLevel();
    // Either output pointer may be null, and then it is skipped.
    if (level == nullptr || index < 0 || static_cast<size_t>(index) >= level->Screens.size()) return kStatusFail;
    const LevelScreen& screen = *level->Screens[static_cast<size_t>(index)];
    if (screenPitch != nullptr) *screenPitch = screen.Pitch;
    if (screenYaw != nullptr) *screenYaw = screen.Yaw;
    return kStatusOk;
}

int32_t GameWorld::SetCurrentLevelDone() {
    if (Level* level = GetCurrentLevel()) level->Done = 1;
    return kStatusOk;
}

int32_t GameWorld::CloseCurrentLevel() {
    // The request is cleared first, so closing leaves no pending level.
    requestedLevel = -1;
    if (Level* level = GetCurrentLevel()) level->Close();
    return kStatusOk;
}

void GameWorld::GetHintRecharge(float* remaining, float* period) const {
    if (remaining != nullptr) *remaining = hintRechargeTime;
    if (period != nullptr) *period = hintRechargePeriod;
}

// ---- Services of the levels -------------------------------------------------------------------------

int32_t GameWorld::IsCurrentLevel(const Level* level) const {
    return level != nullptr && level == GetCurrentLevel() ? 1 : 0;
}

int32_t GameWorld::SetFocusDistance(float distance) {
    magnifierFocusGoal = distance;
    return kStatusOk;
}

int32_t GameWorld::ResetFocusDistance() {
    magnifierFocusGoal = orbitDistance * GetCameraDistanceFactor();
    return kStatusOk;
}

int32_t GameWorld::SetCursorKind(const char* name) {
    cursorKind = 0;
    // A held item or an empty name leaves the default kind 0. MOUSE_GEAR gives 1, MOUSE_QUESTION
    // gives 2, and any other name gives 0.
    if (heldItem != nullptr || name == nullptr || name[0] == '\0') return kStatusOk;
    if (std::strcmp(name, "MOUSE_GEAR") == 0) {
        cursorKind = 1;
    } else if (std::strcmp(name, "MOUSE_QUESTION") == 0) {
        cursorKind = 2;
    }
    return kStatusOk;
}

void GameWorld::TurnMagnifierOff(int32_t andHint) {
    magnifierOn = 0;
    if (andHint != 0) {
        // The hint is also stopped, which resets the attention timer and ends the flash.
        hintAttentionTime = 0.0f;
        hintFlashActive = 0;
    }
}

int32_t GameWorld::HoldsHintedItem() const {
    if (heldItem == nullptr) return 0;
    // The held item matches when the name of its inventory definition equals the hinted item name.
    const InventoryObject* definition = GetInventoryObject(heldItem->DefinitionIndex);
    return definition != nullptr && definition->Name == hintItemName ? 1 : 0;
}

int32_t GameWorld::IsHintedItemHeld() const {
    return hintOnItem != 0 && HoldsHintedItem() != 0 ? 1 : 0;
}

void GameWorld::OnHintedItemUsed() {
    // Only once the item has left the hand: holding it is not using it.
    if (hintOnItem == 0 || heldItem != nullptr) return;
    ClearHintPointers();
    // The inventory's hover state is refreshed at the current cursor position once the pointers
    // are gone.
    if (inventory != nullptr && g_Application != nullptr) {
        const MouseCursor& cursor = g_Application->GetMouseCursor();
        inventory->OnMouseMove(static_cast<float>(cursor.GetX()), static_cast<float>(cursor.GetY()));
    }
}

int32_t GameWorld::IsTutorialActive(const char* name) const {
    return g_WorldFlow != nullptr ? g_WorldFlow->IsTutorialActive(name) : 0;
}

int32_t GameWorld::CompleteChapter(int32_t* comicPending) {
    // The output is zeroed first, so a caller with no flow still reads 0 next to the -1 result.
    if (comicPending != nullptr) *comicPending = 0;
    return g_WorldFlow != nullptr ? g_WorldFlow->CompleteChapter(comicPending) : -1;
}

int32_t GameWorld::PushScreen(int32_t screenId) {
    return g_WorldFlow != nullptr ? g_WorldFlow->PushScreen(screenId) : 0;
}

int32_t GameWorld::PushEndingComics() {
    return g_WorldFlow != nullptr ? g_WorldFlow->PushEndingComics() : 0;
}

int32_t GameWorld::PlaySound(const char* name, float x, float y, float z) {
    PlayNamedSound(name, Vector3(x, y, z));
    return kStatusOk;
}

void GameWorld::PlayNamedSound(const char* name, const Vector3& at) {
    if (name == nullptr) return;
    // The well-known sounds by their resolved ids, others through the catalogue.
    int32_t id = -1;
    // A well-known name uses its pre-resolved id. A negative resolved id falls through to the
    // catalogue search below.
    for (size_t i = 0; i < kWellKnownSoundNames.size(); ++i) {
        if (std::strcmp(kWellKnownSoundNames[i], name) == 0) {
            id = g_SoundIds[i];
            break;
        }
    }
    if (id < 0 && g_Application != nullptr) {
        id = g_Application->FindSound(name);
        // Catalogue ids past the sound entry count are rejected, and nothing is played.
        if (id >= g_Application->GetSoundEntryCount()) id = -1;
    }
    if (id >= 0) PlaySoundAtPoint(id, at.x, at.y, at.z);
}

std::unique_ptr<LevelMinigame> GameWorld::CreateMinigame(const char* title) {
    return g_WorldFlow != nullptr ? g_WorldFlow->CreateMinigame(title) : nullptr;
}

int32_t GameWorld::IsMinigameTitle(const char* title) const {
    return g_WorldFlow != nullptr ? g_WorldFlow->IsMinigameTitle(title) : 0;
}
