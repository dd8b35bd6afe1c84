// The frame update of a level: the opening and closing transitions with the page-transition
// values, and in the open scene the hover pick, the object update and the trigger pass that
// reacts to the last click.

#include <memory>

#include "core/application.h"
#include "core/status.h"
#include "core/vector3.h"
#include "gui/mouse_cursor.h"
#include "leveldata/scene_object.h"
#include "leveldata/scene_state.h"
#include "leveldata/trigger.h"
#include "leveldata/world_services.h"
#include "platform/cp1251.h"
#include "render/camera.h"
#include "scene/level.h"
#include "scene/level_minigame.h"
#include "scene/level_services.h"
#include "scene/page_transition_effect.h"
#include "scene/scene_effect.h"

// This frame's scene glow in 0..1, set by the 3D transitions and zeroed in the open scene.
float g_SceneGlow = 0.0f;

namespace {
constexpr float kDegrees = 3.1415927f / 180.0f;

// 0 up to `from`, rising linearly to 1 at `to`, then 1.
float Ramp(float t, float from, float to) {
    // Ramp(0.4, 0.3, 0.47) = 0.1 / 0.17 ≈ 0.59.
    if (t <= from) return 0.0f;
    if (t <= to) return (t - from) / (to - from);
    return 1.0f;
}

// The scene glow over the part s (0..1) of the transition after the page: up, held, down.
float SceneGlowAt(float s) {
    // s = 0.15 gives 0.5, s = 0.5 gives 1, and s = 0.9 gives 0.5.
    if (s < 0.3f) return s / 0.3f;
    if (s <= 0.8f) return 1.0f;
    return (1.0f - s) / 0.2f;
}

void PlayAtCentre(const char* name) {
    if (g_LevelServices != nullptr) g_LevelServices->PlaySound(name, 400.0f, 300.0f, 0.0f);
}

struct Threshold {
    float value;
    const char* sound;
};
}  // namespace

// Transition rises by 0.18 per second, so a full opening takes about 5.6 seconds. Missing effects
// are made on the first frame. At 1 the level becomes open in 3D and the hint type is refreshed.
void Level::Update3DOpening(float dt) {
    LevelServices* services = g_LevelServices;
    if (services != nullptr) services->TurnMagnifierOff(1);
    Running = 1;
    if (startUpEffect == nullptr) CreateStartUpEffect();
    if (startPageEffect == nullptr) CreateStartPageEffect();
    const float p0 = Transition;
    Transition += 0.18f * dt;
    if (Transition >= 1.0f) {
        Transition = 1.0f;
        Status = kLevelOpen3D;
        Running = 1;
        if (services != nullptr) services->RefreshHintType();
    }
    const float t = Transition;
    static constexpr Threshold kSounds[] = {
        {0.05f, "chapter_open1"}, {0.3f, "chapter_open2"}, {0.37f, "chapter_open3"}, {0.65f, "chapter_open4"}};
    // p0 is the value before this frame's step, so each sound plays once, in the frame t passes
    // its threshold. A large dt that jumps several thresholds plays all of them.
    for (const Threshold& threshold : kSounds) {
        if (t > threshold.value && p0 <= threshold.value) PlayAtCentre(threshold.sound);
    }

    g_BookOpenProgress = Ramp(t, 0.3f, 0.47f);
    g_BookPagesProgress = Ramp(t, 0.47f, 0.72f);
    g_SceneUnfoldProgress = t < 0.86f ? Ramp(t, 0.65f, 0.86f) : 1.0f;
    constexpr float kPage = 0.47f;
    // Book glow rises to 1 by t = 0.235, holds until 0.2585, then falls to 0 by 0.3995. At t =
    // 0.329 it is 1 − 0.0705 / 0.141 = 0.5.
    if (t < kPage * 0.5f) {
        g_BookGlowLevel = t / (kPage * 0.5f);
    } else if (t < kPage * 0.55f) {
        g_BookGlowLevel = 1.0f;
    } else if (t < kPage * 0.85f) {
        g_BookGlowLevel = 1.0f - (t - kPage * 0.55f) / (kPage * 0.3f);
    } else {
        g_BookGlowLevel = 0.0f;
    }
    if (t <= kPage) {
        g_SceneGlow = g_BookGlowLevel * 0.6f;
    } else {
        // s maps t 0.47..1 onto 0..1. The start screen is chosen, and the camera turned toward it,
        // while s is 0.15..0.3 (t ≈ 0.55..0.63) and StartScreenChosen is 0.
        const float s = (t - kPage) / (1.0f - kPage);
        g_SceneGlow = SceneGlowAt(s);
        if (s > 0.15f && s < 0.3f && StartScreenChosen == 0) {
            ChooseStartScreen();
            if (services != nullptr) services->TurnCameraTo(StartPitch, StartYaw, 1.0f);
        }
    }
    Fade = 1.0f;
    UpdateRoots(g_SceneUnfoldProgress);
    UpdateFindListPanels(dt);
    UpdateEffects(dt);
    if (services != nullptr) services->SetCursorKind(nullptr);
}

// Transition falls by 0.3 per second, about 3.3 seconds from 1. The sounds use descending
// thresholds and play when t drops below each one.
void Level::Update3DClosing(float dt) {
    LevelServices* services = g_LevelServices;
    if (services != nullptr) services->TurnMagnifierOff(1);
    Running = 1;
    if (finishUpEffect == nullptr) CreateFinishUpEffect();
    if (finishPageEffect == nullptr) CreateFinishPageEffect();
    const float p0 = Transition;
    Transition -= 0.3f * dt;
    const float t = Transition;
    static constexpr Threshold kSounds[] = {
        {0.9f, "chapter_close1"}, {0.4f, "chapter_close2"}, {0.25f, "chapter_close3"}};
    for (const Threshold& threshold : kSounds) {
        if (t < threshold.value && p0 >= threshold.value) PlayAtCentre(threshold.sound);
    }
    if (t <= 0.0f) {
        Transition = 0.0f;
        // Only in the frame the closing ends: a later update of the ended scene pushes nothing.
        if (p0 > 0.0f) EndScene();
    }
    g_BookOpenProgress = Ramp(t, 0.15f, 0.4f);
    g_BookPagesProgress = Ramp(t, 0.4f, 0.7f);
    g_SceneUnfoldProgress = t < 0.9f ? Ramp(t, 0.6f, 0.9f) : 1.0f;
    g_BookGlowLevel = 0.0f;
    // Glow is 0 at or below t = 0.4. Above that, t 0.4..1 is mapped onto SceneGlowAt. While t is
    // in 0.4..0.7, the camera is turned each frame toward pitch 57° and yaw 165° at speed 1.5.
    g_SceneGlow = t <= 0.4f ? 0.0f : SceneGlowAt((t - 0.4f) / (1.0f - 0.4f));
    if (t > 0.4f && t <= 0.7f && services != nullptr) services->TurnCameraTo(57.0f * kDegrees, 165.0f * kDegrees, 1.5f);
    Fade = 1.0f;
    UpdateRoots(g_SceneUnfoldProgress);
    UpdateFindListPanels(dt);
    UpdateEffects(dt);
    if (services != nullptr) services->SetCursorKind(nullptr);
}

// Does nothing without services. When every 3D level is done, the book ends and the chapter is
// completed. An unfinished profile then gets the loading screen, and a finished one with a comic
// pending gets the ending comics. In every other case, including no profile (-1) or a push
// returning 0, the chapter screen is pushed.
void Level::EndScene() {
    LevelServices* services = g_LevelServices;
    if (services == nullptr) return;
    int32_t pushed = 0;
    if (services->AreAll3DLevelsDone() != 0) {
        services->EndBookInPlay();
        int32_t comicPending = 0;
        const int32_t finished = services->CompleteChapter(&comicPending);
        if (finished == 0) {
            pushed = services->PushScreen(kLevelScreenLoading);
        } else if (finished > 0 && comicPending != 0) {
            pushed = services->PushEndingComics();
        }
    }
    if (pushed == 0) services->PushScreen(kLevelScreenChapter);
}

// The 2D transition runs at 2 per second in both directions, half a second in all. The magnifier
// is turned off but the hint is left alone. Closing ends idle with Running = 0.
void Level::UpdateTransition(float dt) {
    LevelServices* services = g_LevelServices;
    if (services != nullptr) services->TurnMagnifierOff(0);
    Running = 1;
    if (Status == kLevelOpening2D) {
        UpdateRoots(1.0f);
        UpdateFindListPanels(dt);
        Transition += 2.0f * dt;
        if (Transition >= 1.0f) {
            Transition = 1.0f;
            Status = kLevelOpen2D;
            Running = 1;
            if (services != nullptr) services->RefreshHintType();
        }
        Fade = Transition;
    } else {
        Transition -= 2.0f * dt;
        if (Transition <= 0.0f) {
            Transition = 0.0f;
            Status = kLevelIdle2D;
            Running = 0;
        }
        Fade = Transition;
        UpdateRoots(1.0f);
        UpdateFindListPanels(dt);
    }
    UpdateEffects(dt);
    if (services != nullptr) services->SetCursorKind(nullptr);
}

void Level::UpdateOpen(float dt) {
    LevelServices* services = g_LevelServices;
    // While the named tutorial is active, panels, the mini-game, object updates and the trigger
    // pass are frozen. Picking and the cursor still run.
    const bool hold = services != nullptr && services->IsTutorialActive("Туториал14"_cp1251.c_str()) != 0;
    g_BookGlowLevel = 0.0f;
    g_SceneGlow = 0.0f;
    g_BookOpenProgress = g_BookPagesProgress = g_SceneUnfoldProgress = 1.0f;
    FirstVisit = 0;
    Transition = 0.0f;
    Fade = 1.0f;
    Running = 1;
    if (!hold) UpdateFindListPanels(dt);

    // An active mini-game replaces picking and the object update, and fills the hover pointers
    // itself.
    if (LevelMinigame* minigame = GetActiveMinigame()) {
        if (!hold) minigame->Update(dt, &HoverObject, &HoverHighlightObject);
        if (services != nullptr) services->TurnMagnifierOff(0);
    } else {
        if (g_Application != nullptr) {
            const MouseCursor& cursor = g_Application->GetMouseCursor();
            Vector3 direction;
            Vector3 origin;
            if (g_Application->GetCamera().ComputePickRay(cursor.GetX(), cursor.GetY(), &direction, &origin) >= 0) {
                direction = NormalizeVector(direction);
                float distance = -1.0f;
                // A 2D point pick leaves distance at -1, so a 2D hit sends -1 as the focus
                // distance. The distance is sent only on a hit.
                const SceneObject* hit =
                    Is3D != 0 ? PickByRay(origin, direction, &distance, &HoverObject, &HoverHighlightObject)
                              : PickByPoint(cursor.GetX(), cursor.GetY(), &HoverObject, &HoverHighlightObject);
                if (hit != nullptr && services != nullptr) services->SetFocusDistance(distance);
            }
        }
        if (!hold) {
            for (const auto& object : Objects) {
                // Only objects without a parent are updated here. Any busy one marks the level
                // busy for this frame.
                if (object->Parent != nullptr) continue;
                object->Update(dt, g_Application != nullptr ? &g_Application->GetIdentityMatrix() : nullptr);
                if (object->IsBusy() != 0) Busy = 1;
            }
        }
        UpdateEffectList(effects, dt);
    }

    // While an object is busy the pass waits, and the click with it.
    if (Busy == 0) {
        // Tested before the pass, because the pass may use the held item. OnHintedItemUsed runs
        // only when the hint matched beforehand.
        const bool matched = services != nullptr && services->IsHintedItemHeld() != 0;
        if (!hold) RunTriggerPass();
        if (matched) services->OnHintedItemUsed();
    }

    const char* cursorKind = nullptr;
    const bool holding = g_WorldServices != nullptr && g_WorldServices->GetHeldItem() != nullptr;
    if (!holding) {
        // The highlight object's cursor overrides the hover object's. A held item or a visible
        // text balloon leaves no cursor kind.
        if (HoverObject != nullptr) cursorKind = HoverObject->GetHoverCursor();
        if (HoverHighlightObject != nullptr) cursorKind = HoverHighlightObject->GetHoverCursor();
        if (services != nullptr && services->HasTextBalloons() != 0) cursorKind = nullptr;
    }
    UpdateEffectList(elements, dt);
    if (services != nullptr) services->SetCursorKind(cursorKind);
}

int32_t Level::Update(float dt) {
    // Busy and the hover pointers are cleared each frame before dispatch, so they reflect only
    // this frame. Unknown statuses do nothing.
    Busy = 0;
    HoverObject = HoverHighlightObject = nullptr;
    switch (Status) {
        case kLevelIdle2D:
        case kLevelIdle3D:
            Running = 0;
            Fade = 0.0f;
            Transition = 0.0f;
            break;
        case kLevelOpening2D:
        case kLevelClosing2D:
            UpdateTransition(dt);
            break;
        case kLevelOpening3D:
            Update3DOpening(dt);
            break;
        case kLevelClosing3D:
            Update3DClosing(dt);
            break;
        case kLevelOpen2D:
        case kLevelOpen3D:
            UpdateOpen(dt);
            break;
        default:
            break;
    }
    return kStatusOk;
}

int32_t Level::RunTriggerPass() {
    // Every trigger fires first. Pending enables on triggers and events are applied only after
    // that. The click pointers are then cleared, so each click reaches a single pass.
    for (size_t i = 0; i < Triggers.size(); ++i) Triggers[i]->Fire(nullptr);
    for (const auto* list : {&Triggers, &Events}) {
        for (const auto& trigger : *list) {
            if (trigger->PendingEnable != 0) {
                trigger->PendingEnable = 0;
                trigger->Enabled = 1;
            }
        }
    }
    ClickObject = ClickHighlightObject = nullptr;
    return kStatusOk;
}
