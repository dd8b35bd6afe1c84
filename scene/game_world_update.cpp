// One frame of the game world: in mini-game replay the replayed mini-game and the hint button;
// otherwise the book: effects, balloons, camera, hint button and pointers, the opening of a
// requested scene, the open scene, the inventory and the held item. And the replay's start.

#include <cmath>
#include <cstring>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "gui/mouse_cursor.h"
#include "leveldata/inventory.h"
#include "leveldata/object_state.h"
#include "leveldata/scene_object.h"
#include "leveldata/scene_state.h"
#include "render/scene_frame.h"
#include "render/scene_loader.h"
#include "scene/game_world.h"
#include "scene/level.h"
#include "scene/level_minigame.h"
#include "scene/world_flow.h"

namespace {

// The pointer phases wrap at this value.
constexpr float kTwoPi = 2.0f * 3.1415927f;
constexpr float kDegrees = 3.1415927f / 180.0f;
// Seconds spent in an open level with no hint in use before the hint button flashes for attention.
constexpr float kAttentionLimit = 40.0f;
// Seconds a hint pointer lasts; the 2D/3D and item pointers share hintPointerTime.
constexpr float kPointerLimit = 6.5f;

int32_t ScreenCount() {
    return g_WorldFlow != nullptr ? g_WorldFlow->GetScreenCount() : 0;
}

Vector3 CursorPoint() {
    if (g_Application == nullptr) return Vector3();
    const MouseCursor& cursor = g_Application->GetMouseCursor();
    return Vector3(static_cast<float>(cursor.GetX()), static_cast<float>(cursor.GetY()), 0.0f);
}

void SetCursorShape(int32_t kind) {
    // Each update resets cursorKind and sets it through this at the end.
    if (g_Application != nullptr) g_Application->GetMouseCursor().SetShape(kind);
}

// The six phases of one pointer, each wrapped into 0..2 pi.
void StepPhases(float* phases, float dt) {
    // The phases turn at different rates, one of them backwards. A single wrap per frame assumes
    // one step stays under 2*pi.
    static constexpr float kSpeeds[6] = {1.2f, -0.85f, 0.6f, 0.3f, 0.6f, 0.1f};
    for (int i = 0; i < 6; ++i) {
        phases[i] += kSpeeds[i] * dt;
        if (phases[i] >= kTwoPi) phases[i] -= kTwoPi;
        if (phases[i] < 0.0f) phases[i] += kTwoPi;
    }
}

// A pulse phase advanced at its rate; a wrap draws the next rate from `base` to base + 1.
void StepPulse(float* phase, float* rate, float base, float dt) {
    *phase += *rate * dt;
    // Example: with base 0.5 each new rate is drawn between 0.5 and 1.5 cycles per second.
    if (*phase >= 1.0f) {
        *phase -= 1.0f;
        *rate = base + RandomFloat(1.0f);
    }
}

}  // namespace

int32_t GameWorld::Update(float dt) {
    // Replay and book updates are mutually exclusive; minigameReplay picks one each frame.
    return minigameReplay != 0 ? UpdateReplay(dt) : UpdateBook(dt);
}

// Callers only call this with at least one balloon, since front() is read unchecked. Only the
// front balloon advances.
void GameWorld::StepBalloons(float /*dt*/, void (GameWorld::*afterHint)()) {
    otherLevelHintTime = 0.0f;
    if (TextBalloon* front = textBalloons.front().get()) {
        // Opening and timing of a balloon come with its drawing; a balloon is shown until it is
        // closed.
        if (front->opened == 0) front->opened = 1;
        if (front->finished != 0) {
            const int32_t hint = front->hint;
            textBalloons.erase(textBalloons.begin());
            // A closed balloon marked as a hint triggers the given follow-up: the mini-game list
            // in replay, or the book-end check in the book.
            if (hint == 1) (this->*afterHint)();
        }
    }
    // While balloons were shown, moves were swallowed, so a synthetic move at the cursor restores
    // hover states once the last one closes.
    if (textBalloons.empty()) {
        const Vector3 cursor = CursorPoint();
        OnMouseMove(static_cast<int32_t>(cursor.x), static_cast<int32_t>(cursor.y), 0, 0);
    }
}

void GameWorld::StepFlash(float dt) {
    // The flash keeps running until both the active flag is off and the current cycle has ended.
    if (hintFlashActive == 0 && hintFlashPhase <= 0.0f) return;
    // While the button flashes, the attention timer is held at zero.
    hintAttentionTime = 0.0f;
    hintFlashTime -= dt;
    if (hintFlashTime < 0.0f) hintFlashActive = 0;
    const float old = hintFlashPhase;
    hintFlashPhase += dt;
    const Vector3 centre(400.0f, 300.0f, 0.0f);
    // Each time a phase cycle starts, the activation sound plays once.
    if (old <= 0.0f && hintFlashPhase > 0.0f) PlayNamedSound("guide_activate", centre);
    if (hintFlashPhase >= 1.0f) {
        // While hintFlashTime has not run out, the phase wraps into a new cycle; after that the
        // last cycle ends at 1 and the timer is reset to 5 for the next flash.
        if (hintFlashActive != 0) {
            hintFlashPhase -= 1.0f;
            if (hintFlashPhase > 0.0f) PlayNamedSound("guide_activate", centre);
        } else {
            hintFlashPhase = 0.0f;
            hintFlashTime = 5.0f;
        }
    }
}

void GameWorld::PushMinigameList() {
    PushScreen(kWorldScreenMinigameList);
}

int32_t GameWorld::PushBookEndScreen() {
    // Returns 0 without side effects until every 3D level is done.
    if (AreAll3DLevelsDone() == 0) return 0;
    bookInPlay = 0;
    int32_t comicPending = 0;
    const int32_t finished = CompleteChapter(&comicPending);
    // A result of 0 from CompleteChapter opens the loading screen; a positive result with a
    // pending comic opens the ending comics.
    if (finished == 0) return PushScreen(kLevelScreenLoading);
    if (finished > 0 && comicPending != 0) return PushEndingComics();
    return 0;
}

void GameWorld::CheckBookEnd() {
    // If no book-end screen was pushed, the chapter screen opens instead.
    if (PushBookEndScreen() == 0) PushScreen(kLevelScreenChapter);
}

int32_t GameWorld::UpdateReplay(float dt) {
    UpdateEffects(dt);
    // In replay the camera is pinned every frame at 35 degrees pitch and 180 degrees yaw, and
    // dragging, the magnifier and held items are all disabled.
    SetCameraAngles(35.0f * kDegrees, 180.0f * kDegrees);
    SetHeldItem(nullptr);
    cameraDragging = 0;
    magnifierOn = 0;
    SetCursorShape(cursorKind);
    if (replayMinigame == nullptr) return kStatusOk;
    // Failing while a screen is open leaves the mini-game frozen.
    if (ScreenCount() > 0) return kStatusFail;
    if (!textBalloons.empty()) {
        StepBalloons(dt, &GameWorld::PushMinigameList);
        // While a balloon remains, the mini-game does not advance.
        if (!textBalloons.empty()) return kStatusOk;
    }
    hintAttentionTime = 0.0f;
    StepFlash(dt);
    SceneObject* hover = nullptr;
    SceneObject* highlight = nullptr;
    replayMinigame->Update(dt, &hover, &highlight);
    // A mini-game that hides itself sends the player back to the list.
    if (replayMinigame != nullptr && replayMinigame->visible == 0) PushMinigameList();
    return kStatusOk;
}

int32_t GameWorld::UpdateBook(float dt) {
    // Restarts the 60-second sweep countdown whenever the camera moves, no level is open in 3D, or
    // a balloon or mini-game has the player busy.
    const auto restartSweep = [this] {
        sweepCountdown = 60.0f;
        sweepRunning = 0;
    };
    UpdateEffects(dt);
    // A blocking click or a running process cancels any ball drag.
    if (g_WorldFlow != nullptr && (g_WorldFlow->IsBlockOnClick() != 0 || g_WorldFlow->GetProcessCount() > 0)) {
        cameraDragging = 0;
    }
    cursorKind = 0;
    // The text log's advance comes with its drawing.
    if (heldItem != nullptr && heldItem->InTransform()) SetHeldItem(nullptr);
    if (ScreenCount() > 0) SetHeldItem(nullptr);
    // A held item carrying the hint flag highlights the first object its definition names.
    if (heldItem != nullptr && heldItem->HintFlag != 0) {
        const InventoryObject* definition = GetInventoryObject(heldItem->DefinitionIndex);
        if (definition != nullptr) {
            if (SceneObject* target = FindObject(definition->FirstObjectName.c_str())) target->HighlightRequest = 1;
        }
    }
    if (inventory != nullptr) inventory->Update(dt);
    // The inventory still updates under an open screen, but the scene does not.
    if (ScreenCount() > 0) {
        cameraDragging = 0;
        SetCursorShape(cursorKind);
        return kStatusFail;
    }
    // The chapter is marked complete on every frame once all 3D levels are done.
    if (AreAll3DLevelsDone() != 0) {
        bookInPlay = 0;
        if (g_WorldFlow != nullptr) g_WorldFlow->MarkChapterComplete();
    }
    // Scene glow rates are drawn between 0.5 and 1.5 cycles per second, book glow rates between
    // 1.5 and 2.5.
    StepPulse(&g_SceneGlowPhase, &g_SceneGlowRate, 0.5f, dt);
    StepPulse(&g_BookGlowPhase, &g_PageGlowRate, 1.5f, dt);
    // The magnifier eases toward the orbit eye's distance.
    magnifierFocusGoal = orbitDistance * GetCameraDistanceFactor();

    // During a drag, StepCameraTurn only cancels the turn; scripted turns advance only with no
    // balloons shown.
    if (cameraDragging != 0) {
        restartSweep();
        StepCameraTurn(dt);
    } else if (textBalloons.empty() && turning != 0) {
        restartSweep();
        StepCameraTurn(dt);
    }
    Level* level = GetCurrentLevel();
    if (level != nullptr && level->Status == kLevelOpen3D) {
        // An open 3D level remembers the camera angles each frame.
        level->StartPitch = pitch;
        level->StartYaw = yaw;
    } else {
        restartSweep();
    }

    if (!textBalloons.empty()) {
        cameraDragging = 0;
        magnifierOn = 0;
        StepBalloons(dt, &GameWorld::CheckBookEnd);
    }
    if (!textBalloons.empty()) {
        restartSweep();
    } else {
        level = GetCurrentLevel();
        const bool levelOpen = level != nullptr && (level->Status == kLevelOpen2D || level->Status == kLevelOpen3D);
        // The hint flash is switched off whenever no level is open.
        if (!levelOpen) hintFlashActive = 0;
        if (GetActiveMinigame() != nullptr) {
            hintAttentionTime = 0.0f;
            restartSweep();
        } else {
            // Example: with 0.05 s of recharge left and dt 0.1, the time drops below zero, is
            // clamped to 0, and because it was positive before, the hint becomes ready.
            const float old = hintRechargeTime;
            hintRechargeTime -= dt;
            if (hintRechargeTime > 0.0f) {
                hintAttentionTime = 0.0f;
            } else {
                hintRechargeTime = 0.0f;
                if (old > 0.0f) SetHintReady();
            }
        }
        StepFlash(dt);
        // Attention time accumulates only while a level is open; at 40 s the button flashes for 5
        // s if a hint is available.
        if (levelOpen) hintAttentionTime += dt;
        if (hintAttentionTime >= kAttentionLimit) {
            hintAttentionTime = 0.0f;
            hintFlashActive = 1;
            hintFlashPhase = 0.0f;
            hintFlashTime = 5.0f;
            if (IsHintAvailable() == 0) hintFlashActive = 0;
        }
        // While book 0's tutorial is unfinished, the attention flash and sweep never trigger.
        if (g_CurrentBook == 0 && g_WorldFlow != nullptr && g_WorldFlow->IsProfileTutorialUnfinished() != 0) {
            hintAttentionTime = 0.0f;
            sweepCountdown = 60.0f;
        }

        if (level != nullptr) {
            level->Update(dt);
            // A level that falls back to idle is closed, which lets requestedLevel open on the
            // next frame.
            if (level->Status == kLevelIdle2D || level->Status == kLevelIdle3D) currentLevel = -1;
        } else if (requestedLevel >= 0 && static_cast<size_t>(requestedLevel) < levels.size()) {
            // A valid requested level is opened, updated once, given fresh decorations, and gets
            // its angle limits applied to the camera.
            currentLevel = requestedLevel;
            Level& opened = *levels[static_cast<size_t>(currentLevel)];
            opened.Open();
            opened.Update(dt);
            RecreateDecorations();
            ClampCameraAngles();
        }
        // Pointers advance only when no balloon is showing.
        StepObjectPointer(dt);
        StepItemPointer(dt);
    }

    // The magnifier and held item track the cursor every frame, even under balloons.
    StepMagnifierCamera(dt);
    if (heldItem != nullptr) {
        const Vector3 cursor = CursorPoint();
        heldItem->PlaceModelAt(cursor.x, cursor.y);
    }
    SetCursorShape(cursorKind);
    return kStatusOk;
}

void GameWorld::StepObjectPointer(float dt) {
    // The clock stands still while the item pointer shows; otherwise the shared time runs and
    // switches the given pointer off at 6.5 s.
    const auto clock = [this, dt](int32_t* flag) {
        if (hintOnItem != 0) return;
        hintPointerTime += dt;
        if (hintPointerTime >= kPointerLimit) {
            hintPointerTime = kPointerLimit;
            *flag = 0;
        }
    };
    if (hintOn2DObject != 0) {
        // With an empty target name the pointer stays at its last stored position.
        if (!hintTargetName.empty()) {
            if (SceneObject* object = FindObject(hintTargetName.c_str())) {
                hintTargetScale = object->GetScale();
                object->HighlightRequest = 1;
                hintTargetPosition = object->GetPosition();
                hintTargetRadius = object->GetRadius();
            } else {
                // A named object that no longer exists ends the pointer at once.
                hintOn2DObject = 0;
            }
        }
        clock(&hintOn2DObject);
        StepPhases(hintTargetPhases, dt);
    } else if (hintOn3DObject != 0) {
        SceneObject* object = hintTargetName.empty() ? nullptr : FindObject(hintTargetName.c_str());
        if (object != nullptr) {
            hintTargetScale = object->GetScale();
            object->HighlightRequest = 1;
            hintTargetPosition = object->GetPosition();
            // Frame-tied targets take their position from the model's animation at its current
            // time; if that fails, the pointer ends, and the stored radius is not refreshed.
            if (hintFrameId >= 0) {
                const ObjectState* state = object->GetCurrentState();
                SceneFrame* scene = state != nullptr && g_Application != nullptr
                                        ? g_Application->GetSceneLoader().GetScene(state->Model)
                                        : nullptr;
                if (scene == nullptr || scene->FindPositionAtTime(hintFrameId, state->TimeChannel.Current, &object->WorldMatrix,
                                                                  &hintTargetPosition) == 0) {
                    hintOn3DObject = 0;
                }
            } else {
                hintTargetRadius = object->GetRadius();
            }
        } else if (!hintTargetName.empty()) {
            hintOn3DObject = 0;
        }
        clock(&hintOn3DObject);
        StepPhases(hintTargetPhases, dt);
    }
}

void GameWorld::StepItemPointer(float dt) {
    if (inventory == nullptr) {
        hintOnItem = 0;
        return;
    }
    if (hintOnItem == 0) return;
    // A hinted item that is not held keeps the inventory panel in its over-panel state.
    if (HoldsHintedItem() == 0) inventory->OverPanel = 1;
    const Vector3 cursor = CursorPoint();
    const auto endPointers = [this, &cursor] {
        hintOn2DObject = hintOn3DObject = hintOnItem = 0;
        inventory->OnMouseMove(cursor.x, cursor.y);
    };
    InventoryItem* item = inventory->FindItem(hintItemName.c_str());
    if (item == nullptr) {
        // Once the hinted item has left the inventory, all pointers end and hover is refreshed.
        endPointers();
        return;
    }
    StepPhases(hintItemPhases, dt);
    // A held hinted item is pointed at just below and to the right of the cursor; otherwise the
    // pointer goes to its slot.
    hintItemPosition = item == heldItem ? Vector3(cursor.x + 40.0f, cursor.y + 54.0f, 0.0f) : item->SlotCentre;
    hintPointerTime += dt;
    if (hintPointerTime >= kPointerLimit) {
        hintPointerTime = kPointerLimit;
        endPointers();
    }
}

int32_t GameWorld::PlayHintTargetSound() {
    if (minigameReplay != 0) return kStatusOk;
    if (hintOn2DObject != 0) {
        PlayNamedSound("guide", hintTargetPosition);
    } else if (hintOn3DObject != 0) {
        // A 3D target's position is projected to screen space so the sound sits where the object
        // appears.
        PlayNamedSound("guide", ProjectToScreen(hintTargetPosition));
    }
    return kStatusOk;
}

// ---- Mini-game replay -------------------------------------------------------------------------------

int32_t GameWorld::StartMinigameReplay(const char* title) {
    // A null or empty title fails without touching the current replay.
    if (title == nullptr || title[0] == '\0') return kStatusFail;
    // An existing mini-game is reused when its title matches or is empty; any other title replaces
    // it.
    if (replayMinigame != nullptr && !replayMinigame->title.empty() && replayMinigame->title != title) {
        replayMinigame.reset();
    }
    if (replayMinigame == nullptr) {
        replayMinigame = CreateMinigame(title);
        // Resources are loaded only for a newly created mini-game.
        if (replayMinigame != nullptr) replayMinigame->LoadResources();
    }
    if (replayMinigame == nullptr) return kStatusFail;
    minigameReplay = 1;
    // Each replay starts with the hint ready and the mini-game restarted before it opens.
    hintRechargeTime = 0.0f;
    replayMinigame->hintCooldown = 0.0f;
    replayMinigame->Restart();
    replayMinigame->Open();
    return kStatusOk;
}
